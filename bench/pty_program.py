"""A program on a pseudo-terminal that the bench reads itself, and what the kernel counts for it.

Every program the bench times (kestro1, its peers, the floor programs) runs through PtyProgram on
a pty of ROWS x COLS, so the times are those of bytes reaching a terminal, without a multiplexer
in between."""

import fcntl
import math
import os
import select
import statistics
import struct
import termios
import time

ROWS, COLS = 25, 80
QUIET = 0.030           # a burst of output is over after this long without a byte
ESC, ENTER, SPACE = b"\x1b", b"\r", b" "
UP, DOWN, RIGHT, LEFT = "A", "B", "C", "D"  # cursor keys, sent as the terminal's mode asks
APP_CURSOR_ON, APP_CURSOR_OFF = b"\x1b[?1h", b"\x1b[?1l"
CURSOR_QUERY = b"\x1b[6n"  # kestro1 asks where the cursor went after a frame character


def child_env(home):
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
            "TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


class PtyProgram:
    """A child process whose controlling terminal is a pty of ROWS x COLS that we read.

    The output is kept whole (for the start figures and the captured frames), but nothing on the
    timed path scans it: the cursor-key mode is followed as the bytes arrive, so the bytes of a
    cursor key are known before its clock starts."""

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
        self.closed = False  # the terminal has no writer left and nothing more to read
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
        # posix_spawn has no working-directory argument; the bench runs on one thread.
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
            data = b""
        if not data:
            self.closed = True
        else:
            self.last_byte = time.perf_counter()
            # Only the new bytes (and a few before them, for a sequence split between reads).
            seen = bytes(self.output[-4:]) + data
            # Each query (split between reads, or not) answered once, as a terminal does: the
            # cursor after one cell (kestro1 asks two in one write: a frame character's width
            # and its line-drawing set's).
            for _ in range((bytes(self.output[-3:]) + data).count(CURSOR_QUERY)):
                try:
                    os.write(self.master, b"\x1b[1;2R")
                except OSError:  # a floor that asked it has ended already
                    break
            on, off = seen.rfind(APP_CURSOR_ON), seen.rfind(APP_CURSOR_OFF)
            if on != off:
                self.application_cursor = on > off
            self.output += data
        return data

    def read_until(self, needle, timeout, since=0):
        """Reads until `needle` has arrived (after offset `since`); returns False on timeout or
        when the program ended without it. The end is not reaped here (see wait_exit_blocking)."""
        deadline = time.perf_counter() + timeout
        while self.output.find(needle, since) < 0:
            left = deadline - time.perf_counter()
            if left <= 0 or not self.read_some(left) and self.closed:
                return self.output.find(needle, since) >= 0
        return True

    def read_until_quiet(self, quiet=QUIET, timeout=5.0):
        """Reads until no byte came for `quiet` seconds (or the terminal closed); returns the
        number of bytes read."""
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
        """Waits for the end, timed to the moment the child ends (its pidfd turns readable, then
        it is reaped), reading the terminal meanwhile so that a query is answered."""
        if self.status is None:
            pidfd = os.pidfd_open(self.pid)
            try:
                while True:
                    watched = [pidfd] if self.closed else [pidfd, self.master]
                    ready, _, _ = select.select(watched, [], [])
                    if pidfd in ready:
                        break
                    self.read_some(0)
            finally:
                os.close(pidfd)
            _, status, usage = os.wait4(self.pid, 0)
            self.ended = time.perf_counter()
            self.status, self.rusage = status, usage
        self.read_until_quiet(quiet=0.002, timeout=1.0)

    def exit_code(self):
        return os.waitstatus_to_exitcode(self.status) if self.status is not None else None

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


def minor_faults(pid):
    """The minor page faults of the process so far (minflt of /proc/PID/stat)."""
    with open(f"/proc/{pid}/stat") as f:
        return int(f.read().rsplit(")", 1)[1].split()[7])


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


# --- Summaries ---------------------------------------------------------------------------------

def percentile(samples, p):
    ordered = sorted(samples)
    if not ordered:
        return float("nan")
    k = max(0, min(len(ordered) - 1, math.ceil(p / 100 * len(ordered)) - 1))  # nearest rank
    return ordered[k]


def median(samples):
    return statistics.median(samples) if samples else float("nan")


# --- Clear of a program's own clock ticks -------------------------------------------------------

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
