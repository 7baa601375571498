"""The program on a pseudo-terminal of its own, for the end-to-end tests' Python terminals."""
import fcntl
import os
import struct
import termios


def spawn(program, env=None, rows=25, cols=80):
    """Starts `program` (a list of words) with a new pseudo-terminal of `rows` x `cols` as its
    controlling terminal and standard input, output and error, in a UTF-8 locale under
    TERM=xterm-256color, `env` added to its environment. Returns the pid, the master and the
    terminal's own descriptor, which the caller may keep open (to read what is left on it for
    the shell) or close."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        if slave > 2:
            os.close(slave)
        os.environ.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        os.environ.update(env or {})
        os.execvp(program[0], program)
    return pid, master, slave
