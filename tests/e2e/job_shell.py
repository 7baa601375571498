#!/usr/bin/env python3
"""A shell's job control for the end-to-end tests: runs a program as the terminal's foreground
job in a process group of its own, as an interactive shell does, so that it can be stopped.

    job_shell.py PROGRAM [ARGS...]

When the job stops (SIGTSTP, SIGSTOP) this "shell" takes the terminal back as a shell does:
it notes the terminal's modes as the job left them in .stty_stopped (stty -g form), sets its own
modes again, clears the screen and writes "[stopped]", then creates .stopped in the current
directory. Once a test creates .fg it gives the terminal to the job again and continues it with
SIGCONT (as `fg` does). A job that ends while stopped (killed with TERM and CONT, as `kill %1`
does) is seen ending meanwhile. It ends with the job's exit status (128 + the signal for a
signal).
"""
import os
import signal
import subprocess
import sys
import termios
import time


def stty_g(fd):
    return subprocess.run(["stty", "-g"], stdin=fd, capture_output=True, text=True).stdout


def main():
    for s in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP):
        signal.signal(s, signal.SIG_IGN)
    tty = os.open("/dev/tty", os.O_RDWR)
    shell_modes = termios.tcgetattr(tty)
    ready_r, ready_w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.close(ready_w)
        os.read(ready_r, 1)  # the terminal is the job's
        for s in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP):
            signal.signal(s, signal.SIG_DFL)
        os.execvp(sys.argv[1], sys.argv[1:])
    os.setpgid(pid, pid)
    os.tcsetpgrp(tty, pid)
    os.write(ready_w, b"g")
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            os.tcsetpgrp(tty, os.getpgrp())
            with open(".stty_stopped", "w") as f:
                f.write(stty_g(tty))
            termios.tcsetattr(tty, termios.TCSADRAIN, shell_modes)
            os.write(tty, b"\033[H\033[2J[stopped]\r\n")
            open(".stopped", "w").close()
            ended = 0
            while not os.path.exists(".fg") and ended == 0:
                time.sleep(0.02)
                ended, status = os.waitpid(pid, os.WNOHANG)  # its end alone, not a stop
            os.remove(".stopped")
            if ended == pid:
                break
            os.remove(".fg")
            os.tcsetpgrp(tty, pid)
            os.killpg(pid, signal.SIGCONT)
            continue
        break
    os.tcsetpgrp(tty, os.getpgrp())
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
