#!/usr/bin/env python3
"""Whole-process figures of kestro1 beside cal and calcurse, plus the in-process sheet figure.

Every program runs on a pseudo-terminal of 80 x 25 cells that this script reads itself, so the
times are those of bytes reaching a terminal, without a multiplexer in between. Prints one table:
each figure with its goal, KESTRO1, the other tool measured in the same run, and the ratio
(KESTRO1 / other; below 1 means KESTRO1 is faster, smaller or quieter).

    python3 bench/run_bench.py --kestro1 BUILD/kestro1 --sheet-bench BUILD/bench/kestro1_sheet_bench \
        --idle-floor BUILD/bench/kestro1_idle_floor

Two floors stand beside the figures that the machine bounds: /bin/true as a whole process (the
cost of starting any program here) and kestro1_idle_floor, idle (one wake-up a second and two
bytes written, nothing else).

Counts come from the kernel and from valgrind, not from the clock: writes are the `syscw` of
/proc/PID/io, wake-ups the voluntary context switches of /proc/PID/status, system calls per idle
tick from `strace -c` attached for a few seconds, instructions from callgrind (once per program).
"""

import argparse
import fcntl
import glob
import json
import math
import os
import platform
import re
import select
import shutil
import signal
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
APP_CURSOR_ON, APP_CURSOR_OFF = b"\x1b[?1h", b"\x1b[?1l"
CURSOR_QUERY = b"\x1b[6n"  # kestro1 asks where the cursor went after a frame character


# --- A program on a pseudo-terminal ------------------------------------------------------------

class PtyProgram:
    """A child process whose controlling terminal is a pty of ROWS x COLS that we read.

    The output is kept whole (for the start figures), but nothing on the timed path scans it:
    the cursor-key mode is followed as the bytes arrive, so the bytes of a cursor key are known
    before its clock starts."""

    def __init__(self, argv, cwd, env, stdout_path=None):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        slave_name = os.ttyname(slave)
        self.started = time.perf_counter()
        # setsid and then opening the slave makes it the child's controlling terminal.
        self.pid = self._spawn_in(argv, cwd, env, slave_name, stdout_path)
        os.close(slave)
        self.output = bytearray()
        self.application_cursor = False
        self.last_byte = self.started
        self.status = None
        self.rusage = None
        self.ended = None

    @staticmethod
    def _spawn_in(argv, cwd, env, slave_name, stdout_path):
        actions = [(os.POSIX_SPAWN_CLOSE, 0),
                   (os.POSIX_SPAWN_OPEN, 0, slave_name, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 2)]
        if stdout_path is None:
            actions.append((os.POSIX_SPAWN_DUP2, 0, 1))
        else:
            actions.append((os.POSIX_SPAWN_OPEN, 1, stdout_path,
                            os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
        # posix_spawn has no working-directory argument; this script runs on one thread.
        old = os.getcwd()
        os.chdir(cwd)
        try:
            return os.posix_spawn(argv[0], argv, env, setsid=True, file_actions=actions)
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
            # Only the new bytes (and a few before them, for a sequence split between reads).
            seen = bytes(self.output[-4:]) + data
            # A query (split between reads, or not) answered once, as a terminal does: the cursor
            # after one cell.
            if CURSOR_QUERY in bytes(self.output[-3:]) + data:
                os.write(self.master, b"\x1b[1;2R")
            on, off = seen.rfind(APP_CURSOR_ON), seen.rfind(APP_CURSOR_OFF)
            if on != off:
                self.application_cursor = on > off
            self.output += data
        return data

    def read_until(self, needle, timeout, since=0):
        """Reads until `needle` has arrived (after offset `since`); returns False on timeout."""
        deadline = time.perf_counter() + timeout
        while self.output.find(needle, since) < 0:
            left = deadline - time.perf_counter()
            if left <= 0 or (not self.read_some(left) and self.exited()):
                return self.output.find(needle, since) >= 0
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

    def key_bytes(self, key):
        """The bytes of a key: a cursor key ("A".."D") as xterm sends it in the mode in force
        (ESC O A after ESC [ ? 1 h, application cursor keys; else ESC [ A), others as given."""
        if isinstance(key, str):
            return (b"\x1bO" if self.application_cursor else b"\x1b[") + key.encode()
        return key

    def send(self, data):
        os.write(self.master, self.key_bytes(data))

    def exited(self):
        if self.status is None:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.ended = time.perf_counter()
                self.status, self.rusage = status, usage
        return self.status is not None

    def wait_exit(self, timeout=5.0):
        deadline = time.perf_counter() + timeout
        while not self.exited():
            if time.perf_counter() > deadline:
                self.kill()
                return False
            self.read_some(0.01)
        return True

    def wait_exit_blocking(self):
        """Waits for the end in wait4 itself, so the end is timed to the reaping; the output
        stays in the pty's buffer meanwhile (every program here writes far less than it holds)."""
        _, status, usage = os.wait4(self.pid, 0)
        self.ended = time.perf_counter()
        self.status, self.rusage = status, usage
        self.read_until_quiet(quiet=0.002, timeout=1.0)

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


def switches(pid):
    """Voluntary and involuntary context switches of all threads, as a pair."""
    tasks = task_dirs(pid)
    return (sum(status_field(f"{t}/status", "voluntary_ctxt_switches") for t in tasks),
            sum(status_field(f"{t}/status", "nonvoluntary_ctxt_switches") for t in tasks))


def write_calls(pid):
    """The write system calls the process made so far (syscw of /proc/PID/io)."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("syscw:"):
                return int(line.split()[1])
    return 0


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
    """Times from writing a key to the last byte of the page it brings (seconds each), and the
    write calls each page took."""
    samples, writes, missing = [], [], 0
    for i in range(count):
        prog.read_until_quiet()
        wait_clear_of_ticks(phases, 0.12)
        data = prog.key_bytes(keys[i % len(keys)])  # before the clock starts
        before = write_calls(prog.pid)
        sent = time.perf_counter()
        os.write(prog.master, data)
        if not prog.read_some(KEY_TIMEOUT):
            missing += 1
            continue
        prog.read_until_quiet()
        samples.append(prog.last_byte - sent)
        writes.append(write_calls(prog.pid) - before)
    return {"times": samples, "writes": writes, "missing": missing}


def idle_figures(prog, seconds):
    """While the program waits: CPU seconds per minute, context switches, write calls and bytes
    per second, and the ticks (bursts of output) seen. The pty is read only every quarter second,
    so the harness's reads do not contend with the program's writes and add switches of their
    own; every burst between two reads counts as one tick."""
    prog.read_until_quiet()
    mark = len(prog.output)
    cpu0, sw0, w0 = cpu_seconds(prog.pid), switches(prog.pid), write_calls(prog.pid)
    start = time.perf_counter()
    deadline = start + seconds
    while time.perf_counter() < deadline:
        time.sleep(min(0.25, max(0.0, deadline - time.perf_counter())))
        while prog.read_some(0):
            pass
    elapsed = time.perf_counter() - start
    cpu, sw1, w1 = cpu_seconds(prog.pid) - cpu0, switches(prog.pid), write_calls(prog.pid)
    voluntary, involuntary = sw1[0] - sw0[0], sw1[1] - sw0[1]
    idle_output = prog.output[mark:]
    # One tick as it reaches the terminal, to show what the idle bytes are.
    mark = len(prog.output)
    if prog.read_some(2.0):
        prog.read_until_quiet()
    return {"cpu_per_min": cpu * 60 / elapsed,
            "voluntary_per_s": voluntary / elapsed,
            "involuntary_per_s": involuntary / elapsed,
            "writes_per_s": (w1 - w0) / elapsed,
            "bytes_per_s": len(idle_output) / elapsed,
            "tick": bytes(prog.output[mark:])}


def syscalls_per_second(prog, seconds):
    """System calls per second of a waiting program: strace -c attached for `seconds`."""
    if not shutil.which("strace"):
        return float("nan"), {}
    with tempfile.NamedTemporaryFile(prefix="kestro1-strace-", suffix=".txt") as out:
        tracer = subprocess.Popen(["strace", "-c", "-f", "-o", out.name, "-p", str(prog.pid)],
                                  stderr=subprocess.DEVNULL)
        deadline = time.perf_counter() + seconds + 0.3  # attaching takes a moment
        while time.perf_counter() < deadline:
            prog.read_some(0.25)
        tracer.send_signal(signal.SIGINT)
        tracer.wait(timeout=5)
        calls, total = {}, float("nan")
        for line in open(out.name):
            fields = line.split()
            if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                calls[fields[-1]] = int(fields[3])
            elif fields and fields[-1] == "total":
                total = int(fields[3])
    return total / seconds, {name: n / seconds for name, n in sorted(calls.items())}


def percentile(samples, p):
    ordered = sorted(samples)
    if not ordered:
        return float("nan")
    k = max(0, min(len(ordered) - 1, math.ceil(p / 100 * len(ordered)) - 1))  # nearest rank
    return ordered[k]


def median(samples):
    return statistics.median(samples) if samples else float("nan")


def start_and_whole_process(binary, cal, args, work, years):
    """Interleaved, so that both sides see the same machine: exec to the first complete page of
    kestro1, `kestro1 x` (a rejected mode letter: the screen cleared, exit code 0) and `cal -y`
    on the terminal, exec to exit; `kestro1 F` (Enter to the path prompt, the sheet written) and
    `cal -y > file`, exec to exit; /bin/true, exec to exit, as the floor of any start."""
    first_page, x_runs, cal_runs, f_runs, cal_file_runs, true_runs = [], [], [], [], [], []
    target = os.path.join(years, "RUVAVADU.TXT")
    for _ in range(args.starts):
        prog = PtyProgram([binary], work, child_env(work))
        if not prog.read_until(b"ESC=QUIT", 5.0):
            prog.close()
            sys.exit("kestro1 did not draw its calendar page (no ' ESC=QUIT ' within 5 s)")
        prog.read_until_quiet()
        first_page.append(prog.last_byte - prog.started)
        prog.send(ESC)
        prog.wait_exit()
        prog.close()

        for argv, into, stdout_path in (([binary, "x"], x_runs, None),
                                        ([cal, "-y", "1991"], cal_runs, None),
                                        ([cal, "-y", "1991"], cal_file_runs,
                                         os.path.join(years, "cal.txt")),
                                        (["/bin/true"], true_runs, None)):
            prog = PtyProgram(argv, years, child_env(work), stdout_path)
            prog.wait_exit_blocking()
            into.append(prog.ended - prog.started)
            prog.close()

        if os.path.exists(target):
            os.remove(target)
        prog = PtyProgram([binary, "F"], years, child_env(work))
        if prog.read_until(b"Enter Path/File Name:", 5.0):
            prog.send(ENTER)
            prog.wait_exit_blocking()
            if os.path.exists(target):
                f_runs.append(prog.ended - prog.started)
        prog.close()
    return {"first_page": median(first_page), "x": median(x_runs), "cal": median(cal_runs),
            "f": median(f_runs), "cal_file": median(cal_file_runs), "true": median(true_runs)}


def instructions(argv, work, idle_seconds, page_key, page_count, settle):
    """Instructions (callgrind Ir) per idle tick and per page turn. The program runs under
    callgrind on the pty; after the first page its counters are zeroed, it waits `idle_seconds`
    (every burst of output a tick), is dumped, zeroed again, turns `page_count` pages with
    `page_key` clear of its ticks, and is dumped again."""
    if not shutil.which("valgrind") or not shutil.which("callgrind_control"):
        return float("nan"), float("nan")
    out_dir = tempfile.mkdtemp(prefix="callgrind-", dir=work)
    prog = PtyProgram([shutil.which("valgrind"), "--tool=callgrind", "--quiet",
                       f"--callgrind-out-file={out_dir}/cg.out"] + argv, work, child_env(work))
    try:
        prog.read_some(30.0)  # valgrind takes a while to start the program
        prog.read_until_quiet(quiet=settle, timeout=30.0)

        def control(option):
            subprocess.run(["callgrind_control", option, str(prog.pid)], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def dumped():
            files = sorted(glob.glob(f"{out_dir}/cg.out.*"), key=os.path.getmtime)
            for line in open(files[-1]):
                if line.startswith("summary:") or line.startswith("totals:"):
                    return int(line.split()[1])
            return 0

        control("-z")
        ticks = 0
        deadline = time.perf_counter() + idle_seconds
        while time.perf_counter() < deadline:
            if prog.read_some(deadline - time.perf_counter()):
                ticks += 1
                prog.read_until_quiet(quiet=0.1)
        control("-d")
        per_tick = dumped() / ticks if ticks else float("nan")

        phases = tick_phases(prog, 2.0)
        control("-z")
        pages = 0
        for _ in range(page_count):
            wait_clear_of_ticks(phases, 0.5)
            prog.send(page_key)
            if prog.read_some(5.0):
                prog.read_until_quiet(quiet=0.1)
                pages += 1
        control("-d")
        per_page = dumped() / pages if pages else float("nan")
        return per_tick, per_page
    finally:
        prog.close()
        shutil.rmtree(out_dir, ignore_errors=True)


def measure_kestro1(binary, args, work):
    """Key responses, idle figures, system calls and peak memory of the calendar screen."""
    prog = PtyProgram([binary], work, child_env(work))
    prog.read_until(b"ESC=QUIT", 5.0)
    prog.read_until_quiet()
    phases = tick_phases(prog, 3.0)
    space = key_responses(prog, [SPACE], args.keys, phases)
    up = key_responses(prog, [UP], args.keys, phases)
    idle = idle_figures(prog, args.idle)
    calls, by_name = syscalls_per_second(prog, 5.0)
    rss = peak_rss_mib(prog.pid)
    prog.send(ESC)
    prog.wait_exit()
    prog.close()
    return {"space": space, "up": up, "rss": rss, "syscalls_per_s": calls,
            "syscalls_by_name": by_name, **idle}


def measure_calcurse(args, work):
    """Key responses, idle figures and peak memory of calcurse on its calendar view."""
    data = os.path.join(work, "calcurse")
    os.makedirs(data, exist_ok=True)
    prog = PtyProgram([shutil.which("calcurse"), "-D", data], work, child_env(work))
    prog.read_until_quiet(quiet=0.3, timeout=10.0)
    phases = tick_phases(prog, 3.0)
    right = key_responses(prog, [RIGHT, LEFT], args.keys, phases)
    up = key_responses(prog, [UP, DOWN], args.keys, phases)
    idle = idle_figures(prog, args.idle)
    calls, by_name = syscalls_per_second(prog, 5.0)
    rss = peak_rss_mib(prog.pid)
    prog.send(b"q")
    prog.read_until_quiet()
    prog.send(b"y")  # calcurse asks before it quits
    if not prog.wait_exit(2.0):
        prog.kill()
    prog.close()
    return {"space": right, "up": up, "rss": rss, "syscalls_per_s": calls,
            "syscalls_by_name": by_name, **idle}


def measure_idle_floor(binary, args, work):
    """CPU time per minute and wake-ups of the floor program, idle as long as the others."""
    prog = PtyProgram([binary], work, child_env(work))
    prog.read_some(2.0)  # its first tick
    idle = idle_figures(prog, args.idle)
    prog.send(ESC)
    if not prog.wait_exit(2.0):
        prog.kill()
    prog.close()
    return idle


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
        return f"{seconds * 1e6:.0f} µs"
    if seconds < 1.0:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds:.3f} s"


def num(unit="", digits=1):
    return lambda v: "n/a" if v != v else f"{v:,.{digits}f} {unit}".strip()


def row(figure, goal, ours, theirs, fmt, met, other_name):
    known = theirs not in (None, 0) and theirs == theirs and ours == ours  # NaN != NaN
    ratio = f"{ours / theirs:.2f}" if known else ""
    mark = "" if met is None else (" ✓" if met else " ✗ missed")
    return (figure, goal, fmt(ours) + mark,
            "" if theirs is None else f"{fmt(theirs)} ({other_name})", ratio)


def print_table(k, wp, cc, floor, sheets, ins, cins, args):
    s, u, cs, cu = k["space"], k["up"], cc["space"], cc["up"]
    s50, u50, cs50, cu50 = (median(x["times"]) for x in (s, u, cs, cu))
    ticks_per_s = 1.0  # the clock line turns once a second
    tick_writes = k["writes_per_s"] / ticks_per_s
    page_writes = median(s["writes"] + u["writes"])
    rows = [
        # The goals, each beside its peer.
        row("response to Space, median (key written → last byte of the page)",
            "< 0.5 ms and ≤ 0.2 × calcurse", s50, cs50, fmt_time,
            s50 < 0.5e-3 and s50 <= 0.2 * cs50, "calcurse →/←"),
        row("response to Up, median", "< 0.5 ms and ≤ 0.2 × calcurse", u50, cu50, fmt_time,
            u50 < 0.5e-3 and u50 <= 0.2 * cu50, "calcurse ↑/↓"),
        row("write calls per page turn (median)", "1", page_writes,
            median(cs["writes"] + cu["writes"]), num(), page_writes <= 1, "calcurse"),
        row("write calls per clock tick", "1", tick_writes, cc["writes_per_s"], num(digits=2),
            tick_writes <= 1.0, "calcurse, per second"),
        row("instructions per idle tick (callgrind)", "< 25,000", ins[0], cins[0], num(digits=0),
            ins[0] < 25000, "calcurse, per second"),
        row("idle: bytes to the terminal per second", "≤ 8", k["bytes_per_s"], cc["bytes_per_s"],
            num("B"), k["bytes_per_s"] <= 8, "calcurse"),
        row("idle: CPU time per minute", "≤ 0.5 × calcurse", k["cpu_per_min"], cc["cpu_per_min"],
            num("s", 4), k["cpu_per_min"] <= 0.5 * cc["cpu_per_min"], "calcurse"),
        row("`kestro1 x` as a whole process (exec → exit)", "≤ 1.0 × cal -y", wp["x"], wp["cal"],
            fmt_time, wp["x"] <= wp["cal"], "cal -y 1991"),
        row("start: exec to first complete page", "≤ 2.5 ms", wp["first_page"], wp["cal"],
            fmt_time, wp["first_page"] <= 2.5e-3, "cal -y 1991, exec → exit"),
        row("memory: peak resident size of the calendar", "≤ 3 MiB", k["rss"], cc["rss"],
            num("MiB"), k["rss"] <= 3, "calcurse"),
        row("`kestro1 F` as a whole process (exec → sheet written)", "≤ 1.5 × cal -y > file",
            wp["f"], wp["cal_file"], fmt_time, wp["f"] <= 1.5 * wp["cal_file"],
            "cal -y 1991 > file"),
        # What goes with them.
        row("response to Space, p99", "", percentile(s["times"], 99), percentile(cs["times"], 99),
            fmt_time, None, "calcurse →/←"),
        row("response to Up, p99", "", percentile(u["times"], 99), percentile(cu["times"], 99),
            fmt_time, None, "calcurse ↑/↓"),
        row("instructions per page turn (Space, callgrind)", "", ins[1], cins[1], num(digits=0),
            None, "calcurse →"),
        row("idle: CPU time per minute beside its floor", "", k["cpu_per_min"],
            floor["cpu_per_min"], num("s", 4), None, "one wake-up a second, 2 bytes written"),
        row("start: exec to first complete page beside the floor of any start", "",
            wp["first_page"], wp["true"], fmt_time, None, "/bin/true, exec → exit"),
        row("idle: the program's own wake-ups per second (voluntary switches)", "≤ 1",
            k["voluntary_per_s"], cc["voluntary_per_s"], num(digits=2),
            k["voluntary_per_s"] <= 1.05, "calcurse"),
        row("idle: involuntary switches per second (see README)", "", k["involuntary_per_s"],
            cc["involuntary_per_s"], num(digits=2), None, "calcurse"),
        row("idle: system calls per second (strace -c)", "", k["syscalls_per_s"],
            cc["syscalls_per_s"], num(digits=1), None, "calcurse"),
        row("year sheet to a file, per sheet (in-process)", "",
            sheets.get("BM_SheetToFile", float("nan")), None, fmt_time, None, ""),
        row("year sheet replacing a file, per sheet (in-process, synced first)", "",
            sheets.get("BM_SheetReplacingFile", float("nan")), None, fmt_time, None, ""),
        row("year sheet, prompt and layout only (in-process)", "",
            sheets.get("BM_SheetToStandardOutput", float("nan")), None, fmt_time, None, ""),
    ]
    header = ("figure", "goal", "KESTRO1", "other tool", "ratio")
    print(f"Measured {time.strftime('%Y-%m-%d')} on {machine_line()}")
    print(f"(idle {args.idle:g} s per program; whole processes: medians of {args.starts} "
          f"interleaved runs; responses: medians of {len(s['times'])} keys each; "
          f"ratio = KESTRO1 / other)")
    print()
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    print(f"\none idle tick on the terminal: KESTRO1 {k['tick']!r}, calcurse {cc['tick']!r}")
    print("idle system calls per second: KESTRO1 "
          + ", ".join(f"{n} {v:.1f}" for n, v in k["syscalls_by_name"].items()))
    missing = s["missing"] + u["missing"]
    if missing or cs["missing"] + cu["missing"]:
        print(f"\nkeys without an answer within {KEY_TIMEOUT} s: KESTRO1 {missing}, "
              f"calcurse {cs['missing'] + cu['missing']}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestro1", required=True)
    parser.add_argument("--sheet-bench", required=True)
    parser.add_argument("--idle-floor", required=True)
    parser.add_argument("--keys", type=int, default=200, help="keys per response figure")
    parser.add_argument("--idle", type=float, default=30.0, help="idle seconds per program")
    parser.add_argument("--starts", type=int, default=20, help="runs per whole-process figure")
    args = parser.parse_args()

    missing = [package for tool, package in (("cal", "ncal"), ("calcurse", "calcurse"),
                                             ("valgrind", "valgrind"), ("strace", "strace"))
               if not shutil.which(tool)]
    if missing:
        sys.exit("make bench compares against cal and calcurse and counts with valgrind and strace;"
                 " missing: " + ", ".join(missing)
                 + "\n  Debian: apt-get install ncal calcurse valgrind strace")
    for path in (args.kestro1, args.sheet_bench, args.idle_floor):
        if not os.access(path, os.X_OK):
            sys.exit(f"not built: {path}")

    binary = os.path.abspath(args.kestro1)
    with tempfile.TemporaryDirectory(prefix="kestro1-bench-") as work:
        years = os.path.join(work, "years")
        os.makedirs(years)
        print("in-process year sheets ...", file=sys.stderr)
        sheets = measure_sheet_bench(os.path.abspath(args.sheet_bench), work)
        print("kestro1 and cal -y as whole processes ...", file=sys.stderr)
        wp = start_and_whole_process(binary, shutil.which("cal"), args, work, years)
        print("kestro1 on the terminal ...", file=sys.stderr)
        k = measure_kestro1(binary, args, work)
        print("calcurse on the terminal ...", file=sys.stderr)
        cc = measure_calcurse(args, work)
        print("the idle floor ...", file=sys.stderr)
        floor = measure_idle_floor(os.path.abspath(args.idle_floor), args, work)
        print("instructions (callgrind) ...", file=sys.stderr)
        ins = instructions([binary], work, 5.0, SPACE, 10, settle=0.5)
        cdata = os.path.join(work, "calcurse")
        cins = instructions([shutil.which("calcurse"), "-D", cdata], work, 5.0, RIGHT, 10,
                            settle=1.5)
    print_table(k, wp, cc, floor, sheets, ins, cins, args)


if __name__ == "__main__":
    main()
