#!/usr/bin/env python3
"""Whole-process figures of kestro1 beside cal and calcurse, plus the in-process sheet figure.

Every program runs on a pseudo-terminal of 80 x 25 cells that this script reads itself, so the
times are those of bytes reaching a terminal, without a multiplexer in between. Prints one table:
figure, target, KESTRO1, the other tool, ratio (KESTRO1 / other; below 1 means KESTRO1 is faster
or smaller).

    python3 bench/run_bench.py --kestro1 BUILD/kestro1 --sheet-bench BUILD/bench/kestro1_sheet_bench
"""

import argparse
import fcntl
import json
import math
import os
import platform
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLS = 25, 80
QUIET = 0.030           # a burst of output is over after this long without a byte
KEY_TIMEOUT = 1.0       # no answer to a key within this long counts as a missing sample
ESC, ENTER, SPACE = b"\x1b", b"\r", b" "
UP, DOWN, RIGHT, LEFT = "A", "B", "C", "D"  # cursor keys, sent as the terminal's mode asks


# --- A program on a pseudo-terminal ------------------------------------------------------------

class PtyProgram:
    """A child process whose controlling terminal is a pty of ROWS x COLS that we read."""

    def __init__(self, argv, cwd, env):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        slave_name = os.ttyname(slave)
        self.started = time.perf_counter()
        # setsid and then opening the slave makes it the child's controlling terminal.
        self.pid = self._spawn_in(argv, cwd, env, slave_name)
        os.close(slave)
        self.output = bytearray()
        self.last_byte = self.started
        self.status = None

    @staticmethod
    def _spawn_in(argv, cwd, env, slave_name):
        # posix_spawn has no working-directory argument; this script runs on one thread.
        old = os.getcwd()
        os.chdir(cwd)
        try:
            return os.posix_spawn(
                argv[0], argv, env, setsid=True,
                file_actions=[(os.POSIX_SPAWN_CLOSE, 0),
                              (os.POSIX_SPAWN_OPEN, 0, slave_name, os.O_RDWR, 0),
                              (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)])
        finally:
            os.chdir(old)

    def read_some(self, timeout):
        """Reads what arrives within `timeout`; returns the bytes (empty on timeout or end)."""
        ready, _, _ = select.select([self.master], [], [], max(0.0, timeout))
        if not ready:
            return b""
        try:
            data = os.read(self.master, 65536)
        except OSError:  # EIO: the child closed the terminal
            return b""
        if data:
            self.last_byte = time.perf_counter()
            self.output += data
        return data

    def read_until(self, needle, timeout):
        """Reads until `needle` has arrived; returns False on timeout."""
        deadline = time.perf_counter() + timeout
        while needle not in self.output:
            left = deadline - time.perf_counter()
            if left <= 0 or (not self.read_some(left) and self.exited()):
                return needle in self.output
        return True

    def read_until_quiet(self, quiet=QUIET, timeout=5.0):
        """Reads until no byte came for `quiet` seconds; returns the number of bytes read."""
        count = 0
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            data = self.read_some(quiet)
            if not data:
                break
            count += len(data)
        return count

    def send(self, data):
        """Writes bytes, or a cursor key ("A".."D") as xterm sends it in the cursor mode in force."""
        if isinstance(data, str):
            # After ESC [ ? 1 h (application cursor keys, set by ncurses' keypad mode) xterm sends
            # ESC O A for Up, otherwise ESC [ A.
            application = self.output.rfind(b"\x1b[?1h") > self.output.rfind(b"\x1b[?1l")
            data = (b"\x1bO" if application else b"\x1b[") + data.encode()
        os.write(self.master, data)

    def exited(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
        return self.status is not None

    def wait_exit(self, timeout=5.0):
        deadline = time.perf_counter() + timeout
        while not self.exited():
            if time.perf_counter() > deadline:
                self.kill()
                return False
            self.read_some(0.01)
        return True

    def kill(self):
        if not self.exited():
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
            self.status = -9

    def close(self):
        self.kill()
        os.close(self.master)


# --- What the kernel counts for a process ------------------------------------------------------

def task_dirs(pid):
    base = f"/proc/{pid}/task"
    return [f"{base}/{t}" for t in os.listdir(base)]


def cpu_seconds(pid):
    """CPU time of all threads, from schedstat (nanoseconds) where the kernel has it."""
    total = 0.0
    for task in task_dirs(pid):
        try:
            with open(f"{task}/schedstat") as f:
                total += int(f.read().split()[0]) / 1e9
        except (OSError, ValueError, IndexError):
            with open(f"{task}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return total


def status_field(path, name):
    with open(path) as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def wakeups(pid):
    """Voluntary and involuntary context switches of all threads, as a pair."""
    tasks = task_dirs(pid)
    return (sum(status_field(f"{t}/status", "voluntary_ctxt_switches") for t in tasks),
            sum(status_field(f"{t}/status", "nonvoluntary_ctxt_switches") for t in tasks))


def peak_rss_mib(pid):
    return status_field(f"/proc/{pid}/status", "VmHWM") / 1024.0


# --- Measurements ------------------------------------------------------------------------------

def child_env(home):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
           "TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
    return env


def tick_phases(prog, seconds):
    """Where in the wall-clock second an idle program writes on its own (its clock ticks)."""
    phases = []
    deadline = time.perf_counter() + seconds
    while time.perf_counter() < deadline:
        if prog.read_some(deadline - time.perf_counter()):
            phases.append(time.time() % 1.0)
            prog.read_until_quiet()
    return phases


def wait_clear_of_ticks(phases, budget):
    """Sleeps until the next `budget` seconds hold none of the program's own ticks (at most 1.5 s,
    for a program that writes all through the second)."""
    give_up = time.perf_counter() + 1.5
    while phases and time.perf_counter() < give_up:
        now = time.time() % 1.0
        if all((p - now) % 1.0 > budget and (now - p) % 1.0 > 0.05 for p in phases):
            return
        time.sleep(0.005)


def key_responses(prog, keys, count, phases):
    """Times from writing a key to the last byte of the page it brings; seconds each."""
    samples, missing = [], 0
    for i in range(count):
        prog.read_until_quiet()
        wait_clear_of_ticks(phases, 0.12)
        key = keys[i % len(keys)]
        sent = time.perf_counter()
        prog.send(key)
        if not prog.read_some(KEY_TIMEOUT):
            missing += 1
            continue
        prog.read_until_quiet()
        samples.append(prog.last_byte - sent)
    return samples, missing


def drawn_cells(output):
    """The number of characters drawn in terminal output, its control sequences left out."""
    text = re.sub(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x1b[=>78DEHMNOZc]|[\x00-\x1f]",
                  b"", bytes(output))
    return len(text.decode("utf-8", "replace"))


def idle_figures(prog, seconds):
    """CPU seconds and wake-ups per minute, bytes and drawn cells per second, while the program
    waits. The pty is read only every quarter second, so the harness's reads do not contend
    with the program's writes and add wake-ups of their own."""
    prog.read_until_quiet()
    mark = len(prog.output)
    cpu0, wake0 = cpu_seconds(prog.pid), wakeups(prog.pid)
    start = time.perf_counter()
    deadline = start + seconds
    while time.perf_counter() < deadline:
        time.sleep(min(0.25, max(0.0, deadline - time.perf_counter())))
        while prog.read_some(0):
            pass
    elapsed = time.perf_counter() - start
    cpu, wake1 = cpu_seconds(prog.pid) - cpu0, wakeups(prog.pid)
    voluntary, involuntary = wake1[0] - wake0[0], wake1[1] - wake0[1]
    idle_output = prog.output[mark:]
    # One tick as it reaches the terminal, to show what the idle bytes are.
    mark = len(prog.output)
    if prog.read_some(2.0):
        prog.read_until_quiet()
    return {"cpu_per_min": cpu * 60 / elapsed,
            "wakeups_per_min": (voluntary + involuntary) * 60 / elapsed,
            "voluntary_per_min": voluntary * 60 / elapsed,
            "bytes_per_s": len(idle_output) / elapsed,
            "cells_per_s": drawn_cells(idle_output) / elapsed,
            "tick": bytes(prog.output[mark:])}


def percentile(samples, p):
    ordered = sorted(samples)
    if not ordered:
        return float("nan")
    k = max(0, min(len(ordered) - 1, math.ceil(p / 100 * len(ordered)) - 1))  # nearest rank
    return ordered[k]


def measure_kestro1(binary, args, work):
    """Start time, key responses, idle figures and peak memory of the calendar screen."""
    starts = []
    for _ in range(args.starts):
        prog = PtyProgram([binary], work, child_env(work))
        if not prog.read_until(b"ESC=QUIT", 5.0):
            prog.close()
            sys.exit("kestro1 did not draw its calendar page (no ' ESC=QUIT ' within 5 s)")
        prog.read_until_quiet()
        starts.append(prog.last_byte - prog.started)
        prog.send(ESC)
        prog.wait_exit()
        prog.close()

    prog = PtyProgram([binary], work, child_env(work))
    prog.read_until(b"ESC=QUIT", 5.0)
    prog.read_until_quiet()
    phases = tick_phases(prog, 3.0)
    space, space_missing = key_responses(prog, [SPACE], args.keys, phases)
    up, up_missing = key_responses(prog, [UP], args.keys, phases)
    idle = idle_figures(prog, args.idle)
    rss = peak_rss_mib(prog.pid)
    prog.send(ESC)
    prog.wait_exit()
    prog.close()
    return {"start": statistics.median(starts), "space": space, "space_missing": space_missing,
            "up": up, "up_missing": up_missing, "rss": rss, **idle}


def measure_kestro1_file_mode(binary, work, years_dir):
    """`kestro1 F` as a whole process: exec, the path prompt answered with Enter, sheet written."""
    times = []
    for _ in range(20):
        target = os.path.join(years_dir, "RUVAVADU.TXT")
        if os.path.exists(target):
            os.remove(target)
        prog = PtyProgram([binary, "F"], years_dir, child_env(work))
        if not prog.read_until(b"Enter Path/File Name:", 5.0):
            prog.close()
            return float("nan")
        prog.send(ENTER)  # typed ahead if the editor is not reading yet, as on a real terminal
        prog.wait_exit()
        times.append(time.perf_counter() - prog.started)
        prog.close()
        if not os.path.exists(target):
            return float("nan")
    return statistics.median(times)


def measure_calcurse(args, work):
    """Key responses, idle figures and peak memory of calcurse on its calendar view."""
    data = os.path.join(work, "calcurse")
    os.makedirs(data, exist_ok=True)
    prog = PtyProgram([shutil.which("calcurse"), "-D", data], work, child_env(work))
    prog.read_until_quiet(quiet=0.3, timeout=10.0)
    phases = tick_phases(prog, 3.0)
    right, right_missing = key_responses(prog, [RIGHT, LEFT], args.keys, phases)
    up, up_missing = key_responses(prog, [UP, DOWN], args.keys, phases)
    idle = idle_figures(prog, args.idle)
    rss = peak_rss_mib(prog.pid)
    prog.send(b"q")
    prog.read_until_quiet()
    prog.send(b"y")  # calcurse asks before it quits
    if not prog.wait_exit(2.0):
        prog.kill()
    prog.close()
    return {"space": right, "space_missing": right_missing, "up": up, "up_missing": up_missing,
            "rss": rss, **idle}


def measure_cal(args, work):
    """cal -y YEAR: every year 1901-2099 written to a file, and its start on the terminal."""
    cal = shutil.which("cal")
    out_dir = os.path.join(work, "cal-years")
    os.makedirs(out_dir, exist_ok=True)
    begin = time.perf_counter()
    for year in range(1901, 2100):
        with open(os.path.join(out_dir, f"{year}.txt"), "wb") as out:
            subprocess.run([cal, "-y", str(year)], stdout=out, check=True, env=child_env(work))
    per_sheet = (time.perf_counter() - begin) / 199
    starts = []
    for _ in range(args.starts):
        prog = PtyProgram([cal, "-y", "2026"], work, child_env(work))
        prog.wait_exit()
        prog.read_until_quiet(quiet=0.005)
        starts.append(prog.last_byte - prog.started)
        prog.close()
    return {"sheet": per_sheet, "start": statistics.median(starts)}


def measure_sheet_bench(binary, work):
    """The in-process sheet figures from Google Benchmark, seconds per sheet by benchmark name."""
    result = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.5"],
                            capture_output=True, text=True, check=True, cwd=work)
    figures = {}
    for bench in json.loads(result.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench.get("time_unit", "ns")]
        sheets = bench.get("sheets", 1.0)
        figures[bench["name"]] = bench["real_time"] * scale / sheets
    return figures


# --- The table ---------------------------------------------------------------------------------

def machine_line():
    model = platform.processor() or "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} CPUs, Linux {platform.release()}"


def fmt_time(seconds):
    if seconds != seconds:  # NaN
        return "n/a"
    if seconds < 1e-3:
        return f"{seconds * 1e6:.1f} µs"
    if seconds < 1.0:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds:.3f} s"


def row(figure, target, ours, theirs, fmt, met, other_name):
    known = theirs not in (None, 0) and theirs == theirs and ours == ours  # NaN != NaN
    ratio = f"{ours / theirs:.2f}" if known else "n/a"
    return (figure, target, fmt(ours) + ("" if met is None else (" ✓" if met else " ✗ missed")),
            "n/a" if theirs is None else f"{fmt(theirs)} ({other_name})", ratio)


def print_table(k, kf, c, cc, sheets):
    def num(unit):
        return lambda v: f"{v:.1f} {unit}".strip()

    def cpu(v):
        return f"{v:.3f} s"

    def mib(v):
        return f"{v:.1f} MiB"

    s, u = k["space"], k["up"]
    cs, cu = cc["space"], cc["up"]
    sheet_file = sheets.get("BM_SheetToFile", float("nan"))
    sheet_layout = sheets.get("BM_SheetToStandardOutput", float("nan"))
    rows = [
        row("idle: CPU time per minute", "< 0.1 s", k["cpu_per_min"], cc["cpu_per_min"], cpu,
            k["cpu_per_min"] < 0.1, "calcurse"),
        row("idle: wake-ups per minute (all context switches)", "≤ ~60", k["wakeups_per_min"],
            cc["wakeups_per_min"], num(""), k["wakeups_per_min"] <= 66, "calcurse"),
        row("idle: of these voluntary (the program's own)", "", k["voluntary_per_min"],
            cc["voluntary_per_min"], num(""), None, "calcurse"),
        row("idle: bytes to the terminal per second", "", k["bytes_per_s"], cc["bytes_per_s"],
            num("B"), None, "calcurse"),
        row("idle: cells drawn per second", "changed clock digits only (≤ 1.3)",
            k["cells_per_s"], cc["cells_per_s"], lambda v: f"{v:.2f}", k["cells_per_s"] <= 1.3,
            "calcurse"),
        row("response to Space, median", "< 2 ms", statistics.median(s), statistics.median(cs),
            fmt_time, statistics.median(s) < 2e-3, "calcurse →/←"),
        row("response to Space, p99", "< 10 ms", percentile(s, 99), percentile(cs, 99), fmt_time,
            percentile(s, 99) < 10e-3, "calcurse →/←"),
        row("response to Up, median", "< 2 ms", statistics.median(u), statistics.median(cu),
            fmt_time, statistics.median(u) < 2e-3, "calcurse ↑/↓"),
        row("response to Up, p99", "< 10 ms", percentile(u, 99), percentile(cu, 99), fmt_time,
            percentile(u, 99) < 10e-3, "calcurse ↑/↓"),
        row("start: exec to first complete page", "< 20 ms", k["start"], c["start"], fmt_time,
            k["start"] < 20e-3, "cal -y"),
        row("memory: peak resident size", "< 8 MiB", k["rss"], cc["rss"], mib, k["rss"] < 8,
            "calcurse"),
        row("year sheet to a file, per sheet (in-process)", "< 20 µs", sheet_file, None, fmt_time,
            sheet_file < 20e-6, ""),
        row("year sheet, prompt and layout only (in-process)", "", sheet_layout, None, fmt_time,
            None, ""),
        row("year sheet as a whole process (exec to file)", "", kf, c["sheet"], fmt_time, None,
            "cal -y"),
    ]
    header = ("figure", "target", "KESTRO1", "other tool", "ratio")
    print(f"Measured {time.strftime('%Y-%m-%d')} on {machine_line()}")
    print(f"({args_note}; response over {len(s)} keys each, ratio = KESTRO1 / other)")
    print()
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    print(f"\none idle second on the terminal: KESTRO1 {k['tick']!r}, calcurse {cc['tick']!r}")
    missing = k["space_missing"] + k["up_missing"]
    if missing or cc["space_missing"] + cc["up_missing"]:
        print(f"\nkeys without an answer within {KEY_TIMEOUT} s: KESTRO1 {missing}, "
              f"calcurse {cc['space_missing'] + cc['up_missing']}")


args_note = ""


def main():
    global args_note
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestro1", required=True)
    parser.add_argument("--sheet-bench", required=True)
    parser.add_argument("--keys", type=int, default=200, help="keys per response figure")
    parser.add_argument("--idle", type=float, default=30.0, help="idle seconds per program")
    parser.add_argument("--starts", type=int, default=20, help="starts per start figure")
    args = parser.parse_args()

    missing = [tool for tool, package in (("cal", "ncal"), ("calcurse", "calcurse"))
               if not shutil.which(tool)]
    if missing:
        sys.exit("make bench compares against cal and calcurse; missing: " + ", ".join(missing)
                 + "\n  Debian: apt-get install ncal calcurse")
    for path in (args.kestro1, args.sheet_bench):
        if not os.access(path, os.X_OK):
            sys.exit(f"not built: {path}")
    args_note = f"idle {args.idle:g} s per program, median of {args.starts} starts"

    binary = os.path.abspath(args.kestro1)
    with tempfile.TemporaryDirectory(prefix="kestro1-bench-") as work:
        years = os.path.join(work, "years")
        os.makedirs(years)
        print("in-process year sheets ...", file=sys.stderr)
        sheets = measure_sheet_bench(os.path.abspath(args.sheet_bench), work)
        print("kestro1 on the terminal ...", file=sys.stderr)
        k = measure_kestro1(binary, args, work)
        kf = measure_kestro1_file_mode(binary, work, years)
        print("cal -y ...", file=sys.stderr)
        c = measure_cal(args, work)
        print("calcurse on the terminal ...", file=sys.stderr)
        cc = measure_calcurse(args, work)
    print_table(k, kf, c, cc, sheets)


if __name__ == "__main__":
    main()
