"""Instruction counts from callgrind: per idle tick, per page turn, and the start to the first page,
with the functions they go to."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import time

from pty_program import PtyProgram, child_env, tick_phases, wait_clear_of_ticks

NAN = float("nan")


def available():
    return all(shutil.which(tool) for tool in ("valgrind", "callgrind_control"))


class CallgrindRun:
    """A program under callgrind on a pty; its counters are zeroed and dumped on request."""

    def __init__(self, argv, work):
        self.out_dir = tempfile.mkdtemp(prefix="callgrind-", dir=work)
        # valgrind's gdb-server pipes go into the same directory, so none is left in /tmp when
        # the run is killed.
        self.vgdb_prefix = f"--vgdb-prefix={self.out_dir}/vgdb"
        self.prog = PtyProgram([shutil.which("valgrind"), "--tool=callgrind", "--quiet",
                                self.vgdb_prefix,
                                f"--callgrind-out-file={self.out_dir}/cg.out"] + argv,
                               work, child_env(work))

    def control(self, option):
        subprocess.run(["callgrind_control", self.vgdb_prefix, option, str(self.prog.pid)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def dump(self):
        """Dumps the counters since the last zeroing; returns the dump's file."""
        before = set(glob.glob(f"{self.out_dir}/cg.out.*"))
        self.control("-d")
        deadline = time.perf_counter() + 10.0
        while time.perf_counter() < deadline:
            new = set(glob.glob(f"{self.out_dir}/cg.out.*")) - before
            if new:
                return new.pop()
            time.sleep(0.05)
        raise RuntimeError("callgrind wrote no dump")

    def close(self):
        self.prog.close()
        shutil.rmtree(self.out_dir, ignore_errors=True)


class Profile:
    """The instructions of a callgrind dump by function: self and inclusive counts, and the
    inclusive counts of the calls from each function to each other. Read from the dump itself: a
    cost line belongs to the function of the `fn=` above it, except the line after a `calls=`,
    which is the inclusive cost of that call (also for the calls still active when the dump was
    taken, such as main's). Names are shortened (short_name); a function whose code came from
    several files is added up."""

    def __init__(self, dump):
        self.total = 0
        self.own, self.inclusive, self.calls = {}, {}, {}
        names = {}
        current = callee = None
        with open(dump) as f:
            for line in f:
                if line.startswith(("summary:", "totals:")) and not self.total:
                    self.total = int(line.split()[1])
                elif line.startswith(("fn=", "cfn=")):
                    match = re.match(r"c?fn=\((\d+)\)\s*(.*)", line.rstrip("\n"))
                    if not match:
                        continue
                    if match.group(2):
                        names[match.group(1)] = short_name(match.group(2))
                    name = names.get(match.group(1), "?")
                    if line.startswith("fn="):
                        current = name
                    else:
                        callee = name
                elif line.startswith("calls="):
                    callee = callee or "?"
                elif current is not None and line[:1] in "0123456789+-*":
                    cost = int(line.split()[-1])
                    self.inclusive[current] = self.inclusive.get(current, 0) + cost
                    if callee is None:
                        self.own[current] = self.own.get(current, 0) + cost
                    else:
                        called = self.calls.setdefault(current, {})
                        called[callee] = called.get(callee, 0) + cost
                        callee = None

    def scale(self, factor):
        """Every count times `factor` (a profile of several page turns made one page's)."""
        self.total *= factor
        for counts in [self.own, self.inclusive] + list(self.calls.values()):
            for name in counts:
                counts[name] *= factor
        return self

    def top_own(self, count):
        """The `count` functions with the most instructions of their own, as (count, name)."""
        return sorted(((ir, name) for name, ir in self.own.items()), reverse=True)[:count]

    def find(self, *names):
        """The first of `names` the profile has (a name, or the start of one), or None."""
        for wanted in names:
            for name in sorted(self.inclusive, key=self.inclusive.get, reverse=True):
                if name == wanted or name.startswith(wanted):
                    return name
        return None

    def chain(self, root):
        """The functions from `root` down through the calls that hold nine tenths of their
        caller's count, to the one where the count divides: a list, root first."""
        path = [root]
        while True:
            callees = self.calls.get(path[-1], {})
            biggest = max(callees, key=callees.get, default=None)
            if biggest is None or biggest in path or \
                    callees[biggest] < 0.9 * self.inclusive.get(path[-1], 0):
                return path
            path.append(biggest)

    def tree(self, root, levels=2, share=0.04):
        """Where the count of `root` goes: the calls under it `levels` deep that hold at least
        `share` of root's count, as (depth, count, names, estimated) lines, root first. A chain of
        calls that each hold nine tenths of their caller's count is one line (its names joined
        with arrows), so each line is a place where the count divides. A function also called
        from elsewhere has its calls shared out in proportion to this call's part of its count
        (callgrind keeps no call context): those lines are `estimated`."""
        floor = share * self.inclusive.get(root, 0)
        lines = []

        def walk(name, count, depth, seen, estimated):
            path = self.chain(name)
            lines.append((depth, count, " → ".join(path), estimated))
            whole = self.inclusive.get(path[-1], 0)
            part = min(1.0, count / whole) if whole else 1.0
            estimated = estimated or part < 0.98
            if depth >= levels:
                return
            inside = seen | set(path)
            callees = sorted(self.calls.get(path[-1], {}).items(), key=lambda c: c[1],
                             reverse=True)
            for callee, ir in callees:
                if ir * part >= floor and callee not in inside:
                    walk(callee, ir * part, depth + 1, inside, estimated)
        walk(root, self.inclusive.get(root, 0), 0, set(), False)
        return lines


def short_name(name):
    """A C++ name made short: template arguments and the namespaces of the tree left out, the
    argument types kept (they tell overloads apart)."""
    if name.startswith("("):  # (below main)
        return name
    depth, out = 0, []
    for ch in name:
        if ch == "<":
            depth += 1
        elif ch == ">" and depth:
            depth -= 1
        elif depth == 0:
            out.append(ch)
    short = "".join(out)
    for long, brief in (("std::__cxx11::basic_string", "std::string"),
                        ("std::basic_string_view", "std::string_view"),
                        ("(anonymous namespace)::", ""), ("platform::terminal::", ""),
                        ("platform::", ""), ("kestro::", "")):
        short = short.replace(long, brief)
    return short


def tick_and_page_instructions(argv, work, idle_seconds, page_keys, page_count, settle):
    """Instructions (callgrind Ir) per idle tick and per page turn of each key in `page_keys`
    (a dict: kind -> key). The program runs under callgrind on the pty; after the first page its
    counters are zeroed, it waits `idle_seconds` (every burst of output a tick), is dumped, then
    for each kind zeroed again, turns `page_count` pages with its key clear of its ticks, and is
    dumped again. Returns (per tick, {kind: per page}, {kind: the Profile of its page turns})."""
    if not available():
        return NAN, {kind: NAN for kind in page_keys}, {}
    run = CallgrindRun(argv, work)
    prog = run.prog
    try:
        prog.read_some(30.0)  # valgrind takes a while to start the program
        prog.read_until_quiet(quiet=settle, timeout=30.0)
        run.control("-z")
        ticks = 0
        deadline = time.perf_counter() + idle_seconds
        while time.perf_counter() < deadline:
            if prog.read_some(deadline - time.perf_counter()):
                ticks += 1
                prog.read_until_quiet(quiet=0.1)
        per_tick = Profile(run.dump()).total / ticks if ticks else NAN

        phases = tick_phases(prog, 2.0)
        per_page, profiles = {}, {}
        for kind, key in page_keys.items():
            run.control("-z")
            pages = 0
            for _ in range(page_count):
                wait_clear_of_ticks(phases, 0.5)
                prog.send(key)
                if prog.read_some(5.0):
                    prog.read_until_quiet(quiet=0.1)
                    pages += 1
            if pages:
                profiles[kind] = Profile(run.dump()).scale(1 / pages)
                per_page[kind] = profiles[kind].total
            else:
                per_page[kind] = NAN
        return per_tick, per_page, profiles
    finally:
        run.close()


def start_profile(argv, work, needle, tries=5):
    """The Profile of a start, from exec to the first complete page (the output holding
    `needle`), or None. The dump is asked for as soon as the page has arrived; a try during which
    a second of the wall clock began, or after which more bytes came (the clock line's tick), is
    made again, so that the count holds no tick."""
    if not available():
        return None
    for _ in range(tries):
        run = CallgrindRun(argv, work)
        try:
            if not run.prog.read_until(needle, 60.0):
                return None
            arrived = time.time() - 0.3  # the page's frame was made a little before it arrived
            mark = len(run.prog.output)
            profile = Profile(run.dump())
            run.prog.read_some(0)
            if int(time.time()) == int(arrived) and len(run.prog.output) == mark:
                return profile
        finally:
            run.close()
    return None


def whole_run_profile(argv, work):
    """The Profile of a whole run on the pty, exec to exit (the program ends by itself)."""
    if not available():
        return None
    run = CallgrindRun(argv, work)
    try:
        run.prog.wait_exit(60.0)
        final = f"{run.out_dir}/cg.out"
        return Profile(final) if os.path.exists(final) else None
    finally:
        run.close()
