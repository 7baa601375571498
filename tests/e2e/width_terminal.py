#!/usr/bin/env python3
"""A terminal for the end-to-end tests that tmux cannot be: one that draws East Asian
ambiguous-width characters two cells wide, one that draws them one cell wide, one that never
answers a cursor position query, or one whose answer comes only after the program was told to end.
It runs the program on a pseudo-terminal of its own (its controlling terminal), answers as its
kind would, and records every byte the program sends.

    width_terminal.py KIND OUT PROGRAM [ARGS...]

KIND is wide, which answers each ESC [ 6 n as xterm 379 run as `xterm -u8 -cjk_width` does:
every character beyond ASCII since the cursor was put at the top-left corner took two cells, and
so did every line of its line-drawing set (ESC ( 0 ... ESC ( B); narrow, which answers as an
ordinary xterm (one cell each); silent (no answer) or late. Checked once against those xterms
under Xvfb: U+2550 column 3 (ordinary: 2), ESC ( 0 q ESC ( B column 3 (2), "lqkxmjtuvwn" from the
set column 23 (12). wide-lines-narrow draws its line-drawing set one cell wide (no real terminal
met so far does). The answers are given once the first page has
come whole (its last words " ESC=QUIT "), so the first page cannot have waited for it; then the
program's write calls so far are counted (/proc/PID/io). A Space is typed together with the answer
(a silent terminal types it alone), so the first page turns to the second half: keys typed around
the answer count. Once "July" has come (the second half drawn), Esc is typed and the program's end
awaited (20 s at most, then it is killed). The late terminal instead sends SIGTERM once the first
page has come and its narrow answer a moment after, as a terminal on a slow link would; it keeps
the terminal open after the program ended and reads what the next program there (the shell) would
get as typed input.

OUT gets every byte the program wrote from its first frame on; standard output a line
"question Q first-frame F page P writes W", the times in milliseconds from the start (Q -1 when no
question came) and the program's write calls when its first page had come (-1 when a clock tick
came with them, -2 when the system does not count them); a line "left N" with the bytes left on
the terminal for the shell (late only); then the program's exit status.
"""
import os
import select
import signal
import sys
import termios
import time
import tty

import pty_spawn

QUESTION = b"\x1b[6n"
FIRST_FRAME = b"\x1b[2J"  # the first frame's clear (xterm-256color)
PAGE_END = b" ESC=QUIT "  # the last words of the calendar page
LATE_ANSWER_DELAY = 0.01  # seconds between SIGTERM and the late terminal's answer


def spawn(program):
    """The program on a new pseudo-terminal, its controlling terminal. Returns the pid, the
    master and a descriptor of the terminal itself, kept open to read what is left for the shell."""
    return pty_spawn.spawn(program)


def column_after(drawn, wide, lines_wide):
    """The column (1-based) the cursor stands in after `drawn` was written from column 1: each
    character beyond ASCII two cells on a wide terminal, each of the line-drawing set where its
    lines are wide."""
    column, line_drawing, i = 1, False, 0
    while i < len(drawn):
        b = drawn[i]
        if b == 0x1B:
            if drawn[i + 1:i + 2] == b"(":
                line_drawing = drawn[i + 2:i + 3] == b"0"
                i += 3
                continue
            i += 2  # ESC [ ... final
            while i < len(drawn) and not 0x40 <= drawn[i] <= 0x7E:
                i += 1
            i += 1
            continue
        if b >= 0xC0:
            column += 2 if wide else 1
        elif 0x20 < b < 0x7F and line_drawing:
            column += 2 if lines_wide else 1
        elif 0x20 <= b < 0x7F:
            column += 1
        i += 1
    return column


def answers(got, wide, lines_wide):
    """The answers to every query in `got`, in order: the cursor went to the top-left corner
    (ESC [ 1 ; 1 H) in front of what each measures."""
    reply = b""
    for part in got.split(QUESTION)[:-1]:
        drawn = part[part.rfind(b"\x1b[1;1H") + len(b"\x1b[1;1H"):]
        reply += b"\x1b[1;%dR" % column_after(drawn, wide, lines_wide)
    return reply


def write_calls(pid):
    """The program's write calls so far; -2 when the system does not count them."""
    try:
        with open(f"/proc/{pid}/io") as io:
            for line in io:
                if line.startswith("syscw:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -2


def left_for_the_shell(slave):
    """The bytes waiting on the terminal for whoever reads it next, in raw mode at once."""
    tty.setraw(slave, termios.TCSANOW)  # TCSAFLUSH would drop what is there
    os.set_blocking(slave, False)
    left = b""
    try:
        while True:
            chunk = os.read(slave, 4096)
            if not chunk:
                break
            left += chunk
    except BlockingIOError:
        pass
    return left


def main():
    kind, out_path, program = sys.argv[1], sys.argv[2], sys.argv[3:]
    start = time.monotonic()
    pid, fd, slave = spawn(program)
    got = b""
    asked = frame = page = -1
    writes = -1
    answered = escaped = False
    answer_at = None
    status = None
    deadline = start + 20
    while time.monotonic() < deadline:
        timeout = 0.05 if answer_at is None else max(0.0, answer_at - time.monotonic())
        ready, _, _ = select.select([fd], [], [], timeout)
        if answer_at is not None and time.monotonic() >= answer_at:
            os.write(fd, answers(got, False, False))
            answer_at = None
        if not ready:
            # The terminal stays open here after the program ends: its end is looked for.
            if status is not None:
                break  # ended, and all it wrote read
            ended, status = os.waitpid(pid, os.WNOHANG)
            status = status if ended == pid else None
            continue
        chunk = os.read(fd, 65536)
        got += chunk
        now = int((time.monotonic() - start) * 1000)
        if asked < 0 and QUESTION in got:
            asked = now
        if frame < 0 and FIRST_FRAME in got:
            frame = now
        if page < 0 and PAGE_END in got:
            page = now
            writes = write_calls(pid)
            # A write that came with the page's (a clock tick) leaves its bytes to read now.
            if writes >= 0 and select.select([fd], [], [], 0)[0]:
                writes = -1
        if page < 0 or answered:
            pass
        elif kind == "late":
            os.kill(pid, signal.SIGTERM)
            answer_at = time.monotonic() + LATE_ANSWER_DELAY
            answered = True
        else:
            answer = b""
            if kind != "silent" and asked >= 0:
                wide = kind in ("wide", "wide-lines-narrow")
                answer = answers(got, wide, kind == "wide")
            os.write(fd, b" " + answer)
            answered = True
        if not escaped and b"July" in got:
            os.write(fd, b"\x1b")
            escaped = True
    if status is None:
        if time.monotonic() >= deadline:
            os.kill(pid, 9)
        _, status = os.waitpid(pid, 0)
    with open(out_path, "wb") as out:
        out.write(got[got.find(FIRST_FRAME):] if FIRST_FRAME in got else b"")
    print(f"question {asked} first-frame {frame} page {page} writes {writes}")
    if kind == "late":
        print(f"left {len(left_for_the_shell(slave))}")
    os.close(slave)
    os.close(fd)
    print(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
