#!/usr/bin/env python3
"""A terminal for the end-to-end tests that tmux cannot be: one that draws East Asian
ambiguous-width characters two cells wide, one that draws them one cell wide, or one that never
answers a cursor position query. It runs the program on a pseudo-terminal of its own (its
controlling terminal), answers as its kind would, and records every byte the program sends.

    width_terminal.py KIND OUT PROGRAM [ARGS...]

KIND is wide (the answer to ESC [ 6 n says column 3 after the frame character: it took two
cells), narrow (column 2) or silent (no answer). A Space is typed together with the answer (a
silent terminal types it once the first frame came), so the first page turns to the second half:
keys typed around the answer count. Once "July" has come (the second half drawn), Esc is typed
and the program's end awaited (20 s at most, then it is killed). OUT gets every byte the program
wrote from its first frame on; standard output a line of timings in milliseconds from the start,
"question Q first-frame F" (Q -1 when no question came), then the program's exit status.
"""
import os
import pty
import select
import struct
import sys
import time
import fcntl
import termios

QUESTION = b"\x1b[6n"
FIRST_FRAME = b"\x1b[2J"  # the first frame's clear (xterm-256color)


def main():
    kind, out_path, program = sys.argv[1], sys.argv[2], sys.argv[3:]
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        os.execvp(program[0], program)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    got = b""
    asked = frame = -1
    answered = escaped = False
    deadline = start + 20
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break  # the program has ended
        if not chunk:
            break
        got += chunk
        now = int((time.monotonic() - start) * 1000)
        if asked < 0 and QUESTION in got:
            asked = now
        if frame < 0 and FIRST_FRAME in got:
            frame = now
            if kind == "silent":
                os.write(fd, b" ")
                answered = True
        if not answered and kind != "silent" and QUESTION in got:
            column = 3 if kind == "wide" else 2
            os.write(fd, b" \x1b[1;%dR" % column)
            answered = True
        if not escaped and b"July" in got:
            os.write(fd, b"\x1b")
            escaped = True
    if time.monotonic() >= deadline:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    with open(out_path, "wb") as out:
        out.write(got[got.find(FIRST_FRAME):] if FIRST_FRAME in got else b"")
    print(f"question {asked} first-frame {frame}")
    print(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
