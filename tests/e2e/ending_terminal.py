#!/usr/bin/env python3
"""Terminals for the end-to-end tests of the ways a run is told to end that tmux cannot play:
it runs the program on a pseudo-terminal of its own (its controlling terminal, xterm-256color,
80 x 25, a UTF-8 locale) and plays one of these:

    ending_terminal.py CASE PROGRAM [ARGS...]

  stalled  a terminal that stops reading (a stalled ssh link): once the first page has come
           (and the width question is answered), nothing more is read while Spaces are typed
           until the program's output fills the terminal and stays unread; then SIGTERM.
  stalled-hup  the same, then SIGHUP.
  slow     a slow link: SIGTERM 30 ms after the width question came, its answer 300 ms after it.
  twice    a slow link that never answers: SIGTERM 30 ms after the question, a second SIGTERM
           200 ms after it.
  closing  a terminal that never answers, left with Esc as soon as the first page came; SIGTERM
           50 ms later, while the program waits for the answer on its way out (ESCDELAY=10, so
           the Esc is taken at once).

The program is given 10 s to end after the last signal, then killed. Standard output gets a line
"status S ended E left L": the exit status (128 + the signal for one that killed it, 137 for the
harness's own kill), the milliseconds from the last signal to the end, and the bytes left on the
terminal for whatever reads it next (the shell)."""
import fcntl
import os
import select
import signal
import struct
import sys
import termios
import time
import tty

import pty_spawn

QUESTION = b"\x1b[6n"
PAGE_END = b" ESC=QUIT "  # the last words of the calendar page
GIVEN = 10.0  # seconds a run has to end after its last signal


def spawn(program, env):
    pid, master, slave = pty_spawn.spawn(program, env)
    os.set_blocking(master, False)
    return pid, master, slave

def unread(fd):
    """The bytes waiting on `fd` to be read."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def left_for_the_shell(slave):
    tty.setraw(slave, termios.TCSANOW)  # TCSAFLUSH would drop what is there
    os.set_blocking(slave, False)
    left = b""
    try:
        while chunk := os.read(slave, 4096):
            left += chunk
    except BlockingIOError:
        pass
    return left


def read_until(fd, marker, seconds=20):
    """Reads what the program writes until `marker` came; the time it came."""
    got, deadline = b"", time.monotonic() + seconds
    while marker not in got and time.monotonic() < deadline:
        if select.select([fd], [], [], 0.05)[0]:
            try:
                got += os.read(fd, 65536)
            except OSError:
                break
    if marker not in got:
        sys.exit(f"no {marker!r} from the program")
    return time.monotonic()


def stall(pid, master):
    """Types Spaces and reads nothing until the program's output stays where it is, unread."""
    still_since, last = None, -1
    for _ in range(2000):
        try:
            os.write(master, b" ")
        except BlockingIOError:
            pass  # the program reads no more keys either: it waits for its output to go
        now = unread(master)
        if now != last:
            still_since, last = time.monotonic(), now
        elif time.monotonic() - still_since > 0.5:
            return
        time.sleep(0.002)


def main():
    case, program = sys.argv[1], sys.argv[2:]
    env = {"ESCDELAY": "10"} if case == "closing" else {}
    pid, master, slave = spawn(program, env)
    answer_at = None
    if case in ("stalled", "stalled-hup"):
        read_until(master, PAGE_END)
        os.write(master, b"\x1b[1;2R")  # the width question answered, as a terminal does
        stall(pid, master)
        os.kill(pid, signal.SIGHUP if case == "stalled-hup" else signal.SIGTERM)
    elif case in ("slow", "twice"):
        asked = read_until(master, QUESTION)
        time.sleep(max(0.0, asked + 0.03 - time.monotonic()))
        os.kill(pid, signal.SIGTERM)
        if case == "slow":
            answer_at = asked + 0.3
        else:
            time.sleep(max(0.0, asked + 0.2 - time.monotonic()))
            os.kill(pid, signal.SIGTERM)
    elif case == "closing":
        read_until(master, PAGE_END)
        os.write(master, b"\x1b")
        time.sleep(0.05)
        os.kill(pid, signal.SIGTERM)
    else:
        sys.exit(f"no such case: {case}")
    signalled = time.monotonic()
    status = None
    while time.monotonic() < signalled + GIVEN:
        if answer_at is not None and time.monotonic() >= answer_at:
            os.write(master, b"\x1b[1;2R")
            answer_at = None
        ended, raw = os.waitpid(pid, os.WNOHANG)
        if ended == pid:
            status = os.waitstatus_to_exitcode(raw)
            break
        if not case.startswith("stalled") and select.select([master], [], [], 0.005)[0]:
            try:
                os.read(master, 65536)
            except OSError:
                pass
        else:
            time.sleep(0.005)
    ended_ms = int((time.monotonic() - signalled) * 1000)
    if status is None:
        os.kill(pid, signal.SIGKILL)
        _, raw = os.waitpid(pid, 0)
        status = 137
    elif status < 0:
        status = 128 - status
    if answer_at is not None:
        # The answer comes whenever the link brings it, whether the program is still there or not.
        time.sleep(max(0.0, answer_at - time.monotonic()))
        os.write(master, b"\x1b[1;2R")
    time.sleep(0.05)
    left = left_for_the_shell(slave)
    os.close(slave)
    os.close(master)
    print(f"status {status} ended {ended_ms} left {len(left)}")


if __name__ == "__main__":
    main()
