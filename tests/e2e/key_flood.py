#!/usr/bin/env python3
"""Keys without end, for the end-to-end tests: the program's peak memory under a flood.

    key_flood.py SOURCE SECONDS PROGRAM [ARGS...]

SOURCE stdin: the program's standard input is `yes` (as scripts answer y/N questions), with no
controlling terminal (the picture then goes nowhere). SOURCE terminal: the program runs on a
pseudo-terminal of its own (xterm-256color, 80 x 25) that types Spaces as fast as it takes them
and reads everything the program writes. After SECONDS the program's peak resident memory
(VmHWM of /proc/PID/status, in kB) is printed and the program killed; the harness leaves
nothing running."""
import os
import select
import signal
import subprocess
import sys
import time

import pty_spawn


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def flood_stdin(seconds, program):
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    yes = subprocess.Popen(["yes"], stdout=subprocess.PIPE, start_new_session=True)
    child = subprocess.Popen(program, stdin=yes.stdout, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=env, start_new_session=True)
    yes.stdout.close()
    try:
        time.sleep(seconds)
        return peak_kb(child.pid)
    finally:
        for process in (child, yes):
            process.kill()
            process.wait()


def flood_terminal(seconds, program):
    pid, master, slave = pty_spawn.spawn(program)
    os.close(slave)
    os.set_blocking(master, False)
    spaces = b" " * 4096
    try:
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            readable, writable, _ = select.select([master], [master], [], 0.1)
            if readable:
                try:
                    os.read(master, 65536)
                except OSError:
                    break
            if writable:
                try:
                    os.write(master, spaces)
                except (BlockingIOError, OSError):
                    pass
        return peak_kb(pid)
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(master)


def main():
    source, seconds, program = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    flood = {"stdin": flood_stdin, "terminal": flood_terminal}[source]
    print(flood(seconds, program))


if __name__ == "__main__":
    main()
