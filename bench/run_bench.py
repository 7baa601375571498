#!/usr/bin/env python3
"""Whole-process figures of kestro1 beside its peers and its floors, plus the in-process sheet figure.

Every program runs on a pseudo-terminal of 80 x 25 cells that this script reads itself, so the
times are those of bytes reaching a terminal, without a multiplexer in between. For each figure,
KESTRO1, its peer (calcurse, or cal -y of ncal) and its floor (the least this machine allows for
the same job) are measured in the same loop, one run each an iteration, so that a machine that
speeds up or slows down moves all three alike and the ratios hold. The order is fair (fair_order:
each first in turn, the others shuffled) and every timed run starts after the same idle gap
(IdleGap), so neither the machine waking from idle nor any program's wake favours one of them.
The whole table is measured twice (--rounds) and printed once with both rounds' figures, for the
spread. bench/README.md says how each figure is taken.

    python3 bench/run_bench.py --kestro1 BUILD/kestro1 --sheet-bench BUILD/bench/kestro1_sheet_bench \
        --floors BUILD/bench

The floors (bench/*_floor.cpp, built beside the sheet bench):
  page floor    answers a key with the frame kestro1 wrote for that key (captured earlier in the
                same run), in one write, from raw mode, on a pty like kestro1's;
  start floor   writes kestro1's first page (captured in the same run) in one write and exits;
                dynamic against libc alone, and static; also the floor of `kestro1 x` with the
                bytes that writes;
  idle floor    wakes at each wall-clock second and writes two bytes.

Counts come from the kernel and from valgrind, not from the clock: writes are the `syscw` of
/proc/PID/io, wake-ups the voluntary context switches of /proc/PID/status, page faults the minflt
of /proc/PID/stat (or of the reaped child), system calls per idle second from `strace -c`,
instructions from callgrind (and the functions they go to, read from its dumps).

With --compare OTHER_KESTRO1 (repeatable) it times builds of kestro1 against each other instead,
interleaved the same way (start, `kestro1 x`, page faults, page turns, instructions), for trying
build options.
"""

import argparse
import json
import os
import platform
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import callgrind
from pty_program import (ENTER, ESC, LEFT, RIGHT, SPACE, UP, DOWN, PtyProgram, child_env,
                         cpu_seconds, median, minor_faults, peak_rss_mib, percentile, switches,
                         tick_phases, wait_clear_of_ticks, write_calls)

KEY_TIMEOUT = 1.0       # no answer to a key within this long counts as a missing sample
PAGE_NEEDLE = b"ESC=QUIT"  # the last words of kestro1's calendar page
CAPTURED_FRAMES = 20    # kestro1's frames captured for each key, replayed by the page floor in turn
EXPORT_NAME = "RUVAVADU.TXT"  # the F export's file, as the path prompt offers it
SMALL_DIRECTORY, LARGE_DIRECTORY = 10, 100_000  # entries beside which the F export is timed
NAN = float("nan")


IDLE_GAP = 0.100        # the machine idle this long before every timed process, whoever ran last
KEY_GAP = 0.050         # and this long before every timed key, from the last page's last byte


def fair_order(items, i, rng):
    """The order of iteration i: contestant i mod n first, the others after it shuffled. Over the
    iterations each is first equally often and none always follows the same one, so neither the
    machine waking up from idle nor the wake of a particular program favours anyone."""
    k = i % len(items)
    rest = items[:k] + items[k + 1:]
    rng.shuffle(rest)
    return [items[k]] + rest


class IdleGap:
    """The same idle gap before every timed run: a run starts IDLE_GAP after the end of the one
    before (its program reaped, or the last byte of its page), whichever program that was. The
    gaps kept are those each run actually had (a wait clear of a clock tick can lengthen one)."""

    def __init__(self, seconds=IDLE_GAP):
        self.seconds, self.last = seconds, time.perf_counter()
        self.gaps = {}

    def wait(self, name):
        now = time.perf_counter()
        if now < self.last + self.seconds:
            time.sleep(self.last + self.seconds - now)
        self.gaps.setdefault(name, []).append(time.perf_counter() - self.last)

    def ended(self, when=None):
        self.last = time.perf_counter() if when is None else when

    def medians(self):
        return {name: median(gaps) for name, gaps in self.gaps.items()}


# --- Whole processes ---------------------------------------------------------------------------

def first_page(argv, cwd, env, ends_itself=False):
    """Spawn to the last byte of the first complete page (the page's last words arrived and the
    output then quiet), and the minor page faults to then. kestro1 is then ended with ESC; a
    floor, which ends by itself, is reaped and its faults are those of its whole run. Returns
    None when no page came."""
    prog = PtyProgram(argv, cwd, env)
    try:
        if not prog.read_until(PAGE_NEEDLE, 5.0):
            return None
        prog.read_until_quiet()
        page_time, page = prog.last_byte - prog.started, bytes(prog.output)
        if ends_itself:
            prog.wait_exit_blocking()
            faults = prog.rusage.ru_minflt
        else:
            faults = minor_faults(prog.pid)
            prog.send(ESC)
            prog.wait_exit()
        return {"time": page_time, "faults": faults, "output": page}
    finally:
        prog.close()


def whole_run(argv, cwd, env, stdout_path=None):
    """Spawn to reaping, and the minor page faults of the whole run."""
    prog = PtyProgram(argv, cwd, env, stdout_path)
    try:
        prog.wait_exit_blocking()
        return {"time": prog.ended - prog.started, "faults": prog.rusage.ru_minflt,
                "output": bytes(prog.output)}
    finally:
        prog.close()


def export_run(binary, directory, env, replacing=True):
    """`kestro1 F` in `directory`: Enter to the path prompt, and where the export's file exists
    (as typed, `replacing`) Y to the overwrite question; spawn to reaping. A new file is removed
    again afterwards. None unless the file was written and the exit code is 0."""
    target = os.path.join(directory, EXPORT_NAME)
    before = os.stat(target).st_ino if replacing else None  # the export puts a new file there
    prog = PtyProgram([binary, "F"], directory, env)
    try:
        if not prog.read_until(b"Enter Path/File Name:", 5.0):
            return None
        mark = len(prog.output)
        prog.send(ENTER)
        if replacing:
            if not prog.read_until(b"Overwrite", 5.0, since=mark):
                return None
            prog.send(b"Y")
        prog.wait_exit_blocking()
        written = os.path.exists(target) and os.stat(target).st_ino != before and \
            os.path.getsize(target) > 0
        if not replacing and os.path.exists(target):
            os.remove(target)
        if prog.exit_code() != 0 or not written:
            return None
        return {"time": prog.ended - prog.started, "faults": prog.rusage.ru_minflt}
    finally:
        prog.close()


def make_directory(path, entries, with_target=True):
    """A directory of `entries` entries, empty files: the export's file, as typed, among them
    if `with_target`."""
    os.makedirs(path)
    if with_target:
        open(os.path.join(path, EXPORT_NAME), "w").close()
    for i in range(entries - with_target):
        os.close(os.open(os.path.join(path, f"E{i:07d}.DAT"), os.O_CREAT | os.O_WRONLY, 0o644))


def interleaved(contestants, iterations, rng, gap):
    """Runs each (name, run) of `contestants` once per iteration in a fair order (fair_order), the
    same idle gap before each; returns {name: [result of each iteration, None where the run
    failed]}."""
    results = {name: [] for name, _ in contestants}
    for i in range(iterations):
        for name, run in fair_order(contestants, i, rng):
            gap.wait(name)
            results[name].append(run())
            gap.ended()
    return results


def present(values):
    return [v for v in values if v is not None]


def medians(results, field):
    return {name: median([r[field] for r in present(runs)]) for name, runs in results.items()}


def paired_ratio(ours, theirs, field="time"):
    """The median of the ratios of one iteration's two figures (ours / theirs), taken next to each
    other in time: a machine whose speed moves between iterations moves both. `ours` and `theirs`
    are lists by iteration (None where a run failed) of figures, or of results holding `field`."""
    ratios = []
    for a, b in zip(ours, theirs):
        if a is None or b is None:
            continue
        if isinstance(a, dict):
            a, b = a[field], b[field]
        if b:
            ratios.append(a / b)
    return median(ratios)


def check_no_nul(what, data):
    # The floors take the bytes they write as arguments, which cannot hold a NUL.
    if b"\0" in data:
        sys.exit(f"{what} holds a NUL byte; the floor programs cannot replay it")
    return data


def whole_processes(binary, cal, floors, args, work, rng):
    """Interleaved: kestro1's first page beside cal -y 1991 (exec to exit) and the start floor
    (dynamic and static) writing the same bytes; `kestro1 x` beside cal -y and the start floor
    writing what x writes; the F export to a new file beside `cal -y 1991 > file`, and replacing
    its file (the name existing as typed) in a directory of 100,000 entries beside one of 10.
    Times, and page faults."""
    env = child_env(work)
    page = first_page([binary], work, env)
    if page is None:
        sys.exit(f"kestro1 did not draw its calendar page (no {PAGE_NEEDLE!r} within 5 s)")
    page_bytes = check_no_nul("kestro1's first page", page["output"])
    x_bytes = check_no_nul("the output of kestro1 x", whole_run([binary, "x"], work, env)["output"])

    directories = tempfile.mkdtemp(dir=work)  # a round's own
    small, large, new = (os.path.join(directories, name) for name in ("small", "large", "new"))
    make_directory(small, SMALL_DIRECTORY)
    make_directory(large, LARGE_DIRECTORY)
    make_directory(new, SMALL_DIRECTORY, with_target=False)
    cal_file = os.path.join(work, "cal.txt")
    start_floor = os.path.join(floors, "kestro1_start_floor")
    static_floor = os.path.join(floors, "kestro1_start_floor_static")
    contestants = [
        ("first page", lambda: first_page([binary], work, env)),
        ("first page floor", lambda: first_page([start_floor, page_bytes], work, env, True)),
        ("first page static floor", lambda: first_page([static_floor, page_bytes], work, env,
                                                              True)),
        ("cal", lambda: whole_run([cal, "-y", "1991"], work, env)),
        ("x", lambda: whole_run([binary, "x"], work, env)),
        ("x floor", lambda: whole_run([start_floor, x_bytes], work, env)),
        ("export new", lambda: export_run(binary, new, env, replacing=False)),
        ("export small", lambda: export_run(binary, small, env)),
        ("export large", lambda: export_run(binary, large, env)),
        ("cal file", lambda: whole_run([cal, "-y", "1991"], work, env, cal_file)),
    ]
    gap = IdleGap(IDLE_GAP)
    results = interleaved(contestants, args.starts, rng, gap)
    shutil.rmtree(directories)
    return {"time": medians(results, "time"), "faults": medians(results, "faults"),
            "results": results, "runs": {name: len(present(runs)) for name, runs in results.items()},
            "page_bytes": len(page_bytes), "gaps": gap.medians()}


# --- On the terminal: page turns, idle, memory -------------------------------------------------

class OnTerminal:
    """A program kept on its pty for the terminal figures: its keys for each kind of page turn
    (used in turn), the phases of its own clock ticks, what it takes to end."""

    def __init__(self, prog, keys, quit_keys=(ESC,)):
        self.prog, self.keys, self.quit_keys = prog, keys, quit_keys
        self.phases = []

    def settle(self, seconds=3.0):
        self.prog.read_until_quiet(quiet=0.3, timeout=10.0)
        self.phases = tick_phases(self.prog, seconds)

    def end(self):
        for key in self.quit_keys:
            self.prog.read_until_quiet()
            self.prog.send(key)
        if not self.prog.wait_exit(2.0):
            self.prog.kill()
        self.prog.close()


def key_response(on, key, name, gap, phases):
    """From writing a key to the last byte of the page it brings (seconds), and the write calls
    the page took, and the CPU time the program spent on it (schedstat); None when no answer
    came. The key goes out the idle gap after the previous
    page turn's last byte, whichever program's, and clear of every contestant's clock ticks
    (`phases`, all of them for each, so that the waits for a tick are alike too)."""
    prog = on.prog
    prog.read_until_quiet()
    wait_clear_of_ticks(phases, max(0.0, gap.last + gap.seconds - time.perf_counter()) + 0.12)
    data = prog.key_bytes(key)  # before the clock starts
    before, cpu = write_calls(prog.pid), cpu_seconds(prog.pid)
    gap.wait(name)
    sent = time.perf_counter()
    os.write(prog.master, data)
    if not prog.read_some(KEY_TIMEOUT):
        gap.ended()
        return None
    prog.read_until_quiet()
    gap.ended(prog.last_byte)
    return prog.last_byte - sent, write_calls(prog.pid) - before, cpu_seconds(prog.pid) - cpu


def capture_frames(on, key, count):
    """The frames a program writes for `count` presses of `key`, each its own bytes."""
    frames = []
    for _ in range(count):
        on.prog.read_until_quiet()
        wait_clear_of_ticks(on.phases, 0.12)
        mark = len(on.prog.output)
        on.prog.send(key)
        on.prog.read_some(KEY_TIMEOUT)
        on.prog.read_until_quiet()
        frames.append(check_no_nul("a frame of kestro1", bytes(on.prog.output[mark:])))
    return frames


def page_turns(contestants, kinds, count, rng, gap):
    """`count` page turns of each kind for each program, interleaved: per iteration each program
    answers one key, in a fair order (fair_order), the same idle gap before each. Returns
    {name: {kind: {"times": [...], "writes": [...], "cpu": [...]}}}, one entry an iteration, None where no
    answer came."""
    names = list(contestants)
    phases = [p for on in contestants.values() for p in on.phases]
    results = {name: {kind: {"times": [], "writes": [], "cpu": []} for kind in kinds}
               for name in names}
    for kind in kinds:
        for i in range(count):
            for name in fair_order(names, i, rng):
                on = contestants[name]
                keys = on.keys[kind]
                answer = key_response(on, keys[i % len(keys)], name, gap, phases) or \
                    (None, None, None)
                for field, value in zip(("times", "writes", "cpu"), answer):
                    results[name][kind][field].append(value)
    return results


def idle_side_by_side(progs, seconds):
    """While the programs wait, all over the same `seconds`: CPU seconds per minute, context
    switches, write calls and bytes per second, and one tick as it reaches the terminal. The
    ptys are read only every quarter second, so that the reader adds no switches of its own."""
    marks, before = {}, {}
    for prog in progs.values():
        prog.read_until_quiet()
    for name, prog in progs.items():
        marks[name] = len(prog.output)
        before[name] = (cpu_seconds(prog.pid), switches(prog.pid), write_calls(prog.pid))
    start = time.perf_counter()
    deadline = start + seconds
    while time.perf_counter() < deadline:
        time.sleep(min(0.25, max(0.0, deadline - time.perf_counter())))
        for prog in progs.values():
            while prog.read_some(0):
                pass
    elapsed = time.perf_counter() - start
    figures = {}
    for name, prog in progs.items():
        cpu0, sw0, w0 = before[name]
        sw1 = switches(prog.pid)
        figures[name] = {
            "cpu_per_min": (cpu_seconds(prog.pid) - cpu0) * 60 / elapsed,
            "voluntary_per_s": (sw1[0] - sw0[0]) / elapsed,
            "involuntary_per_s": (sw1[1] - sw0[1]) / elapsed,
            "writes_per_s": (write_calls(prog.pid) - w0) / elapsed,
            "bytes_per_s": (len(prog.output) - marks[name]) / elapsed}
    for name, prog in progs.items():
        mark = len(prog.output)
        if prog.read_some(2.0):
            prog.read_until_quiet()
        figures[name]["tick"] = bytes(prog.output[mark:])
    return figures


def syscalls_side_by_side(progs, seconds):
    """System calls per second of waiting programs: `strace -c` attached to each for `seconds`,
    all at once. Returns {name: (total per second, {call: per second})}."""
    if not shutil.which("strace"):
        return {name: (NAN, {}) for name in progs}
    with tempfile.TemporaryDirectory(prefix="kestro1-strace-") as out:
        tracers = {name: subprocess.Popen(["strace", "-c", "-f", "-o", f"{out}/{name}.txt", "-p",
                                           str(prog.pid)], stderr=subprocess.DEVNULL)
                   for name, prog in progs.items()}
        deadline = time.perf_counter() + seconds + 0.3  # attaching takes a moment
        while time.perf_counter() < deadline:
            for prog in progs.values():
                prog.read_some(0.05)
        for tracer in tracers.values():
            tracer.send_signal(signal.SIGINT)
        figures = {}
        for name, tracer in tracers.items():
            tracer.wait(timeout=5)
            calls, total = {}, NAN
            with open(f"{out}/{name}.txt") as f:
                for line in f:
                    fields = line.split()
                    if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                        calls[fields[-1]] = int(fields[3]) / seconds
                    elif fields and fields[-1] == "total":
                        total = int(fields[3]) / seconds
            figures[name] = (total, dict(sorted(calls.items())))
    return figures


def start_kestro1(binary, work):
    on = OnTerminal(PtyProgram([binary], work, child_env(work)), {"space": [SPACE], "up": [UP]})
    if not on.prog.read_until(PAGE_NEEDLE, 5.0):
        on.end()
        sys.exit("kestro1 did not draw its calendar page")
    return on


def own_time_a_key(binary, floors, work, count):
    """The program's own time for each of `count` keys (Space and Up in turn), from the read that
    brought the key to the write of its frame, in seconds: a kestro1 of its own with the key clock
    (key_clock.cpp) loaded, apart from the timed page turns, its keys the same idle gap apart."""
    clock = os.path.join(floors, "kestro1_key_clock.so")
    if not os.path.exists(clock):
        return []
    times_file = os.path.join(work, "key-clock.txt")
    env = dict(child_env(work), LD_PRELOAD=clock, KESTRO1_KEY_CLOCK_FILE=times_file)
    on = OnTerminal(PtyProgram([binary], work, env), {})
    try:
        if not on.prog.read_until(PAGE_NEEDLE, 5.0):
            return []
        on.settle()
        with open(times_file, "a", encoding="ascii"):
            pass
        os.truncate(times_file, 0)  # the start's frames are no key's
        for i in range(count):
            on.prog.read_until_quiet()
            time.sleep(KEY_GAP)
            wait_clear_of_ticks(on.phases, 0.12)
            on.prog.send(SPACE if i % 2 == 0 else on.prog.key_bytes(UP))
            on.prog.read_some(KEY_TIMEOUT)
        on.prog.read_until_quiet()
        with open(times_file, encoding="ascii") as lines:  # before Esc draws the closing screen
            times = [float(line) / 1e6 for line in lines if line.strip()]
    finally:
        on.end()
        if os.path.exists(times_file):
            os.remove(times_file)
    return times


def on_the_terminal(binary, floors, args, work, rng):
    """kestro1, calcurse on its calendar view and the page floor, each on its own pty, answering
    Space (calcurse → and ←) and Up (calcurse ↑ and ↓) in turn; then idle side by side with the
    idle floor; system calls while idle; peak memory."""
    kestro1 = start_kestro1(binary, work)
    data = os.path.join(work, "calcurse")
    os.makedirs(data, exist_ok=True)
    calcurse = OnTerminal(PtyProgram([shutil.which("calcurse"), "-D", data], work, child_env(work)),
                          {"space": [RIGHT, LEFT], "up": [UP, DOWN]},
                          quit_keys=(b"q", b"y"))  # calcurse asks before it quits
    idle_floor = OnTerminal(PtyProgram([os.path.join(floors, "kestro1_idle_floor")], work,
                                       child_env(work)), {})
    try:
        kestro1.settle()
        calcurse.settle()
        # The page floor's frames: kestro1's own for each key, captured now, in this run.
        frames = [SPACE + f for f in capture_frames(kestro1, SPACE, CAPTURED_FRAMES)] + \
                 [UP.encode() + f for f in capture_frames(kestro1, UP, CAPTURED_FRAMES)]
        floor_program = os.path.join(floors, "kestro1_page_floor")
        page_floor = OnTerminal(PtyProgram([floor_program] + frames, work, child_env(work)),
                                {"space": [SPACE], "up": [UP]})
        # The same floor waiting for its keys as a program with a clock must (poll with a timeout
        # to the next second, on the terminal and a signal pipe): what that wait costs a key.
        clock_floor = OnTerminal(PtyProgram([floor_program, b"--clock"] + frames, work,
                                            child_env(work)),
                                 {"space": [SPACE], "up": [UP]})
        try:
            page_floor.prog.read_until_quiet(quiet=0.2)
            clock_floor.prog.read_until_quiet(quiet=0.2)
            gap = IdleGap(KEY_GAP)
            turns = page_turns({"kestro1": kestro1, "calcurse": calcurse, "floor": page_floor,
                                "clock floor": clock_floor},
                               ("space", "up"), args.keys, rng, gap)
            idle_progs = {"kestro1": kestro1.prog, "calcurse": calcurse.prog,
                          "floor": idle_floor.prog}
            idle = idle_side_by_side(idle_progs, args.idle)
            calls = syscalls_side_by_side(idle_progs, 5.0)
            rss = {"kestro1": peak_rss_mib(kestro1.prog.pid),
                   "calcurse": peak_rss_mib(calcurse.prog.pid),
                   "floor": peak_rss_mib(page_floor.prog.pid)}
        finally:
            page_floor.end()
            clock_floor.end()
    finally:
        for on in (kestro1, calcurse, idle_floor):
            on.end()
    own = own_time_a_key(binary, floors, work, args.keys)
    return {"turns": turns, "idle": idle, "calls": calls, "rss": rss, "own": own,
            "frame_bytes": median([len(f) - 1 for f in frames]),
            "gaps": {f"{name} key": g for name, g in gap.medians().items()}}


# --- In-process and static figures -------------------------------------------------------------

def measure_sheet_bench(binary, work):
    """The in-process sheet figures from Google Benchmark, seconds per sheet by benchmark name."""
    result = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.5"],
                            capture_output=True, text=True, check=True, cwd=work)
    figures = {}
    for bench in json.loads(result.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench.get("time_unit", "ns")]
        figures[bench["name"]] = bench["real_time"] * scale / bench.get("sheets", 1.0)
    return figures


def relocations(binary):
    """The binary's own relocations by kind (readelf -r): relative ones, and symbolic ones (a
    symbol looked up at start or at first call)."""
    out = subprocess.run(["readelf", "-rW", binary], capture_output=True, text=True).stdout
    relative = symbolic = 0
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 3 and fields[2].startswith("R_"):
            if fields[2].endswith("RELATIVE"):  # R_X86_64_RELATIVE, IRELATIVE, R_AARCH64_...
                relative += 1
            else:
                symbolic += 1
    return relative, symbolic


def loaded_size(binary):
    """The bytes of the binary's file its LOAD segments map (readelf -l)."""
    out = subprocess.run(["readelf", "-lW", binary], capture_output=True, text=True).stdout
    return sum(int(line.split()[4], 16) for line in out.splitlines()
               if line.split()[:1] == ["LOAD"])


def loader_statistics(binary):
    """What the dynamic loader reports for a start of the binary (LD_DEBUG=statistics): the
    relocations of every object it loaded, and its own time in cycles."""
    result = subprocess.run([binary, "--version"], capture_output=True, text=True,
                            env={**child_env("/"), "LD_DEBUG": "statistics"})
    figures = {}
    for line in result.stderr.splitlines():
        if ":" not in line.split("\t", 1)[-1]:
            continue
        label, value = line.split("\t", 1)[-1].rsplit(":", 1)
        number = value.split()[0] if value.split() else ""
        if number.isdigit():
            figures[label.strip()] = int(number)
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
    return f"{model}, {os.cpu_count()} CPUs, Linux {platform.release()}, load {os.getloadavg()[0]:.1f}"


def fmt_time(seconds):
    if seconds != seconds:  # NaN
        return "n/a"
    if seconds < 1e-3:
        return f"{seconds * 1e6:,.0f} µs"
    if seconds < 1.0:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds:.3f} s"


def num(unit="", digits=1):
    return lambda v: "n/a" if v != v else f"{v:,.{digits}f} {unit}".strip()


def ratio(ours, theirs):
    known = theirs not in (None, 0) and theirs == theirs and ours == ours  # NaN != NaN
    return ours / theirs if known else NAN


def row(figure, goal, fmt, ours, peer=None, peer_name="", floor=None, floor_name="", met=None,
        ratios=None):
    """One line of the table: figure, goal, KESTRO1, peer, KESTRO1 / peer, floor, KESTRO1 / floor.
    The ratios are those of the figures shown unless `ratios` gives them (paired ones, taken
    iteration by iteration). `met` is a function of the figure and the two ratios (or None for a
    figure without a goal)."""
    to_peer, to_floor = ratios or (ratio(ours, peer), ratio(ours, floor))
    ok = None if met is None else bool(met(ours, to_peer, to_floor))

    def other(value, name):
        return ("", "") if value is None else (fmt(value), name)

    def times(value):
        return "" if value != value else f"{value:.2f}"
    return (figure, goal, fmt(ours), other(peer, peer_name), times(to_peer),
            other(floor, floor_name), times(to_floor), ok)  # the others as (figure, name)


def mark(ok):
    return "" if ok is None else " ✓" if ok else " ✗ missed"


def combined(rows_by_round):
    """The rounds' rows as one table: each cell the first round's figure with the others'
    after it in parentheses (once where they read the same), and the pass mark of each round
    beside its own figure where the rounds disagree, else once at the end. Returns the rows and
    the figures whose marks disagree."""
    rows, disagree = [], []
    for versions in zip(*rows_by_round):
        figure, goal, oks = versions[0][0], versions[0][1], [v[7] for v in versions]
        agree = len(set(oks)) == 1
        if not agree:
            disagree.append(figure)
        cells = [figure, goal]
        for column in range(2, 7):
            values = [v[column] for v in versions]
            name = ""
            if isinstance(values[0], tuple):  # a peer or a floor: its name once, before
                name = f"{values[0][1]}: " if values[0][0] else ""
                values = [value[0] for value in values]
            if column == 2 and not agree:
                values = [value + mark(ok) for value, ok in zip(values, oks)]
            text = values[0] if len(set(values)) == 1 else \
                values[0] + "".join(f" ({value})" for value in values[1:])
            if column == 2 and agree:
                text += mark(oks[0])
            cells.append(name + text)
        rows.append(cells)
    return rows, disagree


def print_markdown(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for r in rows:
        print("| " + " | ".join(r) + " |")


def table_rows(wp, term, sheets, ins, cins):
    """The rows of one round's table (instruction counts, which do not move, from one run)."""
    t, f, runs = wp["time"], wp["faults"], wp["results"]
    turns, idle, calls, rss = term["turns"], term["idle"], term["calls"], term["rss"]
    k, cc, fl, cf = (turns[n] for n in ("kestro1", "calcurse", "floor", "clock floor"))

    def p50(of, kind):
        return median(present(of[kind]["times"]))

    def p99(of, kind):
        return percentile(present(of[kind]["times"]), 99)

    def page_writes(of):
        return median(present(of["space"]["writes"] + of["up"]["writes"]))

    def key_cpu(of):
        return median(present(of["space"]["cpu"] + of["up"]["cpu"]))

    def turn_ratios(kind, floor=fl):
        return (paired_ratio(k[kind]["times"], cc[kind]["times"]),
                paired_ratio(k[kind]["times"], floor[kind]["times"]))

    def run_ratios(ours, peer, floor, field="time"):
        return (paired_ratio(runs[ours], runs[peer], field) if peer else NAN,
                paired_ratio(runs[ours], runs[floor], field) if floor else NAN)

    ki, ci, fi = (idle[n] for n in ("kestro1", "calcurse", "floor"))
    us, them, floor_of = "kestro1", "calcurse", "floor"
    rows = [
        row("Space, key written → last byte of the page, p50", "≤ 1.15 × floor", fmt_time,
            p50(k, "space"), p50(cc, "space"), "calcurse →/←", p50(fl, "space"), "page floor",
            met=lambda v, p, fr: fr <= 1.15, ratios=turn_ratios("space")),
        row("Up, p50", "≤ 1.15 × floor", fmt_time, p50(k, "up"), p50(cc, "up"), "calcurse ↑/↓",
            p50(fl, "up"), "page floor", met=lambda v, p, fr: fr <= 1.15,
            ratios=turn_ratios("up")),
        row("Space, p50, beside the page floor that also waits for the clock", "", fmt_time,
            p50(k, "space"), floor=p50(cf, "space"), floor_name="clock floor",
            ratios=(NAN, turn_ratios("space", cf)[1])),
        row("Up, p50, beside the page floor that also waits for the clock", "", fmt_time,
            p50(k, "up"), floor=p50(cf, "up"), floor_name="clock floor",
            ratios=(NAN, turn_ratios("up", cf)[1])),
        row("Space, p99", "", fmt_time, p99(k, "space"), p99(cc, "space"), "calcurse →/←",
            p99(fl, "space"), "page floor"),
        row("Up, p99", "", fmt_time, p99(k, "up"), p99(cc, "up"), "calcurse ↑/↓", p99(fl, "up"),
            "page floor"),
        row("write calls per page turn (median)", "1", num(), page_writes(k), page_writes(cc),
            "calcurse", page_writes(fl), "page floor", met=lambda v, p, fr: v <= 1),
        row("CPU time a key, Space and Up (schedstat, median)", "≤ 1.5 × floor", fmt_time,
            key_cpu(k), key_cpu(cc), "calcurse", key_cpu(fl), "page floor",
            met=lambda v, p, fr: fr <= 1.5),
        row("CPU time a key, beside the page floor that also waits for the clock", "", fmt_time,
            key_cpu(k), floor=key_cpu(cf), floor_name="clock floor"),
        row("the program's own time a key: key read → frame write (median)", "", fmt_time,
            median(term["own"]) if term["own"] else NAN),
        row("instructions per page turn, Space (callgrind)", "≤ 200,000", num(digits=0),
            ins[1]["space"], cins[1]["space"], "calcurse →", met=lambda v, p, fr: v <= 200_000),
        row("instructions per page turn, Up (callgrind)", "", num(digits=0), ins[1]["up"],
            cins[1]["up"], "calcurse ↑"),
        row("exec → first complete page", "≤ 1.3 × floor", fmt_time, t["first page"], t["cal"],
            "cal -y 1991, exec → exit", t["first page floor"], "start floor",
            met=lambda v, p, fr: fr <= 1.3,
            ratios=run_ratios("first page", "cal", "first page floor")),
        row("exec → first complete page, beside the static floor", "", fmt_time, t["first page"],
            floor=t["first page static floor"], floor_name="start floor, static",
            ratios=run_ratios("first page", None, "first page static floor")),
        row("minor page faults to the first page", "", num(digits=0), f["first page"], f["cal"],
            "cal -y 1991, whole run", f["first page floor"], "start floor"),
        row("`kestro1 x`, exec → exit", "≤ 0.75 × cal -y", fmt_time, t["x"], t["cal"],
            "cal -y 1991", t["x floor"], "start floor, x's bytes", met=lambda v, p, fr: p <= 0.75,
            ratios=run_ratios("x", "cal", "x floor")),
        row("minor page faults, `kestro1 x`, exec → exit", "≤ 80", num(digits=0), f["x"],
            f["cal"], "cal -y 1991", f["x floor"], "start floor, x's bytes",
            met=lambda v, p, fr: v <= 80),
        row("`kestro1 F`, exec → new sheet file written", "≤ 1.5 × cal -y > file", fmt_time,
            t["export new"], t["cal file"], "cal -y 1991 > file", met=lambda v, p, fr: p <= 1.5,
            ratios=run_ratios("export new", "cal file", None)),
        row("`kestro1 F` replacing its file, 100,000 entries in the directory",
            "≤ 1.3 × 10 entries", fmt_time, t["export large"], floor=t["export small"],
            floor_name="10 entries", met=lambda v, p, fr: fr <= 1.3,
            ratios=run_ratios("export large", None, "export small")),
        row("idle: CPU time per minute", "≤ 1.15 × floor", num("s", 4), ki["cpu_per_min"],
            ci["cpu_per_min"], them, fi["cpu_per_min"], "idle floor",
            met=lambda v, p, fr: fr <= 1.15),
        row("idle: own wake-ups per second (voluntary switches)", "≤ 1", num(digits=2),
            ki["voluntary_per_s"], ci["voluntary_per_s"], them, fi["voluntary_per_s"],
            "idle floor", met=lambda v, p, fr: v <= 1.05),
        row("idle: involuntary switches per second", "", num(digits=2),
            ki["involuntary_per_s"], ci["involuntary_per_s"], them, fi["involuntary_per_s"],
            "idle floor"),
        row("idle: write calls per clock tick (per second)", "1", num(digits=2),
            ki["writes_per_s"], ci["writes_per_s"], them, fi["writes_per_s"], "idle floor",
            met=lambda v, p, fr: v <= 1.0),
        row("idle: bytes to the terminal per second", "≤ 8", num("B"), ki["bytes_per_s"],
            ci["bytes_per_s"], them, fi["bytes_per_s"], "idle floor",
            met=lambda v, p, fr: v <= 8),
        row("idle: system calls per second (strace -c)", "", num(digits=1), calls[us][0],
            calls[them][0], them, calls[floor_of][0], "idle floor"),
        row("instructions per idle tick (callgrind)", "< 25,000", num(digits=0), ins[0], cins[0],
            "calcurse, per second", met=lambda v, p, fr: v < 25_000),
        row("memory: peak resident size of the calendar", "≤ 3 MiB", num("MiB"), rss[us],
            rss[them], them, rss[floor_of], "page floor", met=lambda v, p, fr: v <= 3),
        row("year sheet to a file, per sheet (in-process)", "", fmt_time,
            sheets.get("SheetToFile", NAN)),
        row("year sheet replacing a file, per sheet (in-process, synced first)", "", fmt_time,
            sheets.get("SheetReplacingFile", NAN)),
        row("year sheet, prompt and layout only (in-process)", "", fmt_time,
            sheets.get("SheetToStandardOutput", NAN)),
    ]
    return rows


def print_table(rounds, ins, cins, args):
    """The table of every round at once (see combined), then what each round's figures rest on."""
    loads = ", ".join(f"{r['load']:.1f}" for r in rounds)
    responses = len(present(rounds[0]["term"]["turns"]["kestro1"]["space"]["times"]))
    print(f"Measured {time.strftime('%Y-%m-%d')} on {machine_line()}; load at each round's start "
          f"{loads}; {os.sched_getaffinity(0).__len__()} processors allowed")
    print(f"({len(rounds)} rounds, each figure of the second in parentheses; whole processes: "
          f"medians of {args.starts} runs; page turns: medians of {responses} keys each; every "
          f"timed run in a fair order (each contestant first in turn, the others shuffled, seed "
          f"{args.seed}) after the same idle gap ({IDLE_GAP * 1e3:.0f} ms before a process, "
          f"{KEY_GAP * 1e3:.0f} ms before a key); idle: {args.idle:g} s side by side; ratio = "
          "KESTRO1 / other, for the interleaved times the median of the ratios of each "
          "iteration)")
    print()
    rows, disagree = combined([table_rows(r["wp"], r["term"], r["sheets"], ins, cins)
                               for r in rounds])
    print_markdown(("figure", "goal", "KESTRO1", "peer", "× peer", "floor", "× floor"), rows)
    print("\npass marks: " + ("the rounds agree on every figure" if not disagree else
                              "the rounds disagree on " + "; ".join(disagree)))
    wp, term = rounds[0]["wp"], rounds[0]["term"]
    idle, calls = term["idle"], term["calls"]
    print(f"page floor: {term['frame_bytes']:.0f} bytes a frame (median of kestro1's frames it "
          f"replays); start floor: {wp['page_bytes']} bytes")
    print("one idle tick on the terminal: " + ", ".join(
        f"{name} {idle[name]['tick']!r}" for name in ("kestro1", "calcurse", "floor")))
    print("idle system calls per second: KESTRO1 "
          + ", ".join(f"{n} {v:.1f}" for n, v in calls["kestro1"][1].items()))
    for number, r in enumerate(rounds, start=1):
        gaps = {**r["wp"]["gaps"], **r["term"]["gaps"]}
        print(f"round {number}, idle before a run, median ms: " + ", ".join(
            f"{name} {gap * 1e3:.0f}" for name, gap in gaps.items()))
        turns = r["term"]["turns"]
        missing = {name: sum(turns[name][kind]["times"].count(None) for kind in ("space", "up"))
                   for name in turns}
        short = {name: args.starts - runs for name, runs in r["wp"]["runs"].items()
                 if runs < args.starts}
        if any(missing.values()) or short:
            print(f"  keys without an answer within {KEY_TIMEOUT} s: {missing}; "
                  f"whole-process runs that failed: {short}")


def print_tree(profile, root, levels, share):
    for depth, ir, names, estimated in profile.tree(root, levels, share):
        print(f"  {'≈' if estimated else ' '}{ir:>10,.0f}  {'  ' * depth}{names}")


def print_breakdown(binary, pages, start, count=15):
    """Where the instructions go: the functions of a Space page turn, and the start to its first
    page with the relocations and the loader's figures."""
    page = pages.get("space")
    if page is not None:
        print(f"\nA Space page turn, {page.total:,.0f} instructions (callgrind), the {count} "
              "functions with the most of their own:")
        for ir, name in page.top_own(count):
            print(f"  {ir:>11,.0f}  {name}")
        print("and where they divide (inclusive counts, calls of at least 4 %; ≈: a function called "
              "from several places, its calls shared out in proportion):")
        print_tree(page, "main", 3, 0.04)
    if start is not None:
        print(f"\nexec → first complete page, {start.total:,} instructions (callgrind), where "
              "they divide (inclusive counts, calls of at least 3 %):")
        for root, levels in (("_dl_start", 2), ("main", 3)):
            if root in start.inclusive:
                print_tree(start, root, levels, 0.03)
    relative, symbolic = relocations(binary)
    loader = loader_statistics(binary)
    print(f"relocations in kestro1 (readelf -r): {relative:,} relative, {symbolic:,} symbolic; "
          "of every object loaded (LD_DEBUG=statistics): "
          f"{loader.get('number of relative relocations', 0):,} relative, "
          f"{loader.get('number of relocations', 0):,} symbolic; the loader's time "
          f"{loader.get('total startup time in dynamic loader', 0):,} cycles, of which relocation "
          f"{loader.get('time needed for relocation', 0):,}")


# --- Builds side by side (--compare) -----------------------------------------------------------

def compare_builds(binaries, args, work):
    """Builds of kestro1 against the first one: start, `kestro1 x`, page faults, page turns and
    instructions, each figure interleaved across the builds."""
    env = child_env(work)
    names = [f"build {i}" for i in range(len(binaries))]
    contestants = []
    for name, binary in zip(names, binaries):
        contestants += [(f"{name} first page", lambda b=binary: first_page([b], work, env)),
                        (f"{name} x", lambda b=binary: whole_run([b, "x"], work, env))]
    rng = random.Random(args.seed)
    whole = interleaved(contestants, args.starts, rng, IdleGap(IDLE_GAP))
    times, faults = medians(whole, "time"), medians(whole, "faults")

    terminals = {name: start_kestro1(binary, work) for name, binary in zip(names, binaries)}
    try:
        for on in terminals.values():
            on.settle()
        turns = page_turns(terminals, ("space", "up"), args.keys, rng, IdleGap(KEY_GAP))
    finally:
        for on in terminals.values():
            on.end()
    instructions = [callgrind.tick_and_page_instructions([b], work, 3.0, {"space": SPACE}, 10,
                                                         settle=0.5)[1]["space"]
                    for b in binaries]
    starts = [callgrind.start_profile([b], work, PAGE_NEEDLE) for b in binaries]
    starts = [NAN if profile is None else profile.total for profile in starts]
    x_runs = [callgrind.whole_run_profile([b, "x"], work) for b in binaries]
    x_runs = [NAN if profile is None else profile.total for profile in x_runs]

    # The timed figures with their runs by iteration, for ratios taken iteration by iteration.
    paired = {
        "exec → first complete page, p50": [whole[f"{n} first page"] for n in names],
        "`kestro1 x`, exec → exit, p50": [whole[f"{n} x"] for n in names],
        "Space, p50": [turns[n]["space"]["times"] for n in names],
        "Up, p50": [turns[n]["up"]["times"] for n in names],
    }
    figures = [
        ("exec → first complete page, p50", fmt_time, [times[f"{n} first page"] for n in names]),
        ("`kestro1 x`, exec → exit, p50", fmt_time, [times[f"{n} x"] for n in names]),
        ("minor page faults to the first page", num(digits=0),
         [faults[f"{n} first page"] for n in names]),
        ("minor page faults, `kestro1 x`", num(digits=0), [faults[f"{n} x"] for n in names]),
        ("Space, p50", fmt_time, [median(present(turns[n]["space"]["times"])) for n in names]),
        ("Up, p50", fmt_time, [median(present(turns[n]["up"]["times"])) for n in names]),
        ("instructions per page turn, Space", num(digits=0), instructions),
        ("instructions, exec → first page", num(digits=0), starts),
        ("instructions, `kestro1 x` (exec → exit)", num(digits=0), x_runs),
        ("relocations (relative + symbolic, readelf -r)", num(digits=0),
         [float(sum(relocations(b))) for b in binaries]),
        ("bytes mapped from the file (LOAD segments)", num("KiB", 0),
         [loaded_size(b) / 1024 for b in binaries]),
    ]
    print(f"Measured {time.strftime('%Y-%m-%d')} on {machine_line()}")
    print(f"(whole processes: medians of {args.starts} interleaved runs; page turns: medians of "
          f"{args.keys} keys each, interleaved; ratio = build / build 0, for the times the median "
          "of the ratios of each iteration)")
    for name, binary in zip(names, binaries):
        print(f"  {name}: {binary}")
    print()
    header = ["figure", "build 0"]
    for name in names[1:]:
        header += [name, "ratio"]
    rows = []
    for figure, fmt, values in figures:
        cells = [figure, fmt(values[0])]
        for i, value in enumerate(values[1:], start=1):
            if figure in paired:
                r = paired_ratio(paired[figure][i], paired[figure][0])
            else:
                r = ratio(value, values[0])
            cells += [fmt(value), "" if r != r else f"{r:.3f}"]
        rows.append(cells)
    print_markdown(header, rows)


# --- The run -----------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestro1", required=True)
    parser.add_argument("--sheet-bench")
    parser.add_argument("--floors", help="the directory of the floor programs")
    parser.add_argument("--compare", action="append", default=[], metavar="OTHER_KESTRO1",
                        help="time these builds against --kestro1 instead of the whole table")
    parser.add_argument("--keys", type=int, default=200, help="keys per page-turn figure")
    parser.add_argument("--idle", type=float, default=30.0, help="idle seconds")
    parser.add_argument("--starts", type=int, default=40, help="runs per whole-process figure")
    parser.add_argument("--rounds", type=int, default=2,
                        help="times the whole table is measured, for its spread")
    parser.add_argument("--seed", type=int, default=None, help="of the shuffled orders")
    args = parser.parse_args()

    needed = (("valgrind", "valgrind"), ("strace", "strace"), ("readelf", "binutils"))
    if not args.compare:
        needed += (("cal", "ncal"), ("calcurse", "calcurse"))
    missing = [package for tool, package in needed if not shutil.which(tool)]
    if missing:
        sys.exit("make bench compares against cal and calcurse and counts with valgrind, strace "
                 "and readelf; missing: " + ", ".join(missing)
                 + "\n  Debian: apt-get install " + " ".join(missing))
    programs = [args.kestro1] + args.compare
    if not args.compare:
        if not args.sheet_bench or not args.floors:
            parser.error("--sheet-bench and --floors are needed for the whole table")
        programs += [args.sheet_bench] + [os.path.join(args.floors, f"kestro1_{floor}") for floor
                                          in ("idle_floor", "page_floor", "start_floor",
                                              "start_floor_static")]
    for path in programs:
        if not os.access(path, os.X_OK):
            sys.exit(f"not built: {path}")

    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 32)
    began = time.perf_counter()
    binary = os.path.abspath(args.kestro1)
    with tempfile.TemporaryDirectory(prefix="kestro1-bench-") as work:
        if args.compare:
            compare_builds([binary] + [os.path.abspath(b) for b in args.compare], args, work)
            print(f"\n(the comparison took {time.perf_counter() - began:.0f} s)")
            return
        floors = os.path.abspath(args.floors)
        rng = random.Random(args.seed)
        rounds = []
        for number in range(1, args.rounds + 1):
            load = os.getloadavg()[0]
            print(f"round {number}: in-process year sheets ...", file=sys.stderr)
            sheets = measure_sheet_bench(os.path.abspath(args.sheet_bench), work)
            print(f"round {number}: whole processes: kestro1, cal -y and the start floors ...",
                  file=sys.stderr)
            wp = whole_processes(binary, shutil.which("cal"), floors, args, work, rng)
            print(f"round {number}: on the terminal: kestro1, calcurse and the page and idle "
                  "floors ...", file=sys.stderr)
            term = on_the_terminal(binary, floors, args, work, rng)
            rounds.append({"sheets": sheets, "wp": wp, "term": term, "load": load})
        print("instructions (callgrind) ...", file=sys.stderr)
        keys = {"space": SPACE, "up": UP}
        ins = callgrind.tick_and_page_instructions([binary], work, 5.0, keys, 10, settle=0.5)
        cdata = os.path.join(work, "calcurse")
        cins = callgrind.tick_and_page_instructions([shutil.which("calcurse"), "-D", cdata], work,
                                                    5.0, {"space": RIGHT, "up": UP}, 10,
                                                    settle=1.5)
        start = callgrind.start_profile([binary], work, PAGE_NEEDLE)
    print_table(rounds, ins, cins, args)
    print_breakdown(binary, ins[2], start)
    print(f"\n(the bench took {time.perf_counter() - began:.0f} s)")


if __name__ == "__main__":
    main()
