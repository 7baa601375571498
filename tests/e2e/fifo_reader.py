#!/usr/bin/env python3
"""The reader of a FIFO for the end-to-end tests: a printer or a sheet reader that is slow,
stalled or gone, as a test needs it.

    fifo_reader.py FIFO OUT [--pipe-size N] [--fill] [--stall-until FILE] [--rate BYTES]
                   [--seconds S]

Opens FIFO for reading (without waiting for a writer) and sets its pipe to N bytes. --fill fills
the pipe first, so a writer finds no room at all. Until FILE exists (--stall-until) it reads
nothing; then it reads everything that comes (BYTES every 20 ms with --rate), until all writers
have gone or S seconds have passed (default 60). What it reads, the filling left out, is written
to OUT as it comes.
"""
import argparse
import fcntl
import os
import select
import time

F_SETPIPE_SZ = 1031


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fifo")
    parser.add_argument("out")
    parser.add_argument("--pipe-size", type=int, default=0)
    parser.add_argument("--fill", action="store_true")
    parser.add_argument("--stall-until", default="")
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()

    deadline = time.time() + args.seconds
    fd = os.open(args.fifo, os.O_RDONLY | os.O_NONBLOCK)
    if args.pipe_size:
        fcntl.fcntl(fd, F_SETPIPE_SZ, args.pipe_size)
    filling = 0
    if args.fill:
        writer = os.open(args.fifo, os.O_WRONLY | os.O_NONBLOCK)
        try:
            while True:
                filling += os.write(writer, b"f" * 4096)
        except BlockingIOError:
            pass
        os.close(writer)
    out = open(args.out, "wb", buffering=0)

    while args.stall_until and not os.path.exists(args.stall_until) and time.time() < deadline:
        time.sleep(0.02)

    seen_writer = False
    while time.time() < deadline:
        select.select([fd], [], [], 0.05)
        try:
            chunk = os.read(fd, args.rate or 65536)
        except BlockingIOError:
            seen_writer = True
            continue
        if not chunk:
            if seen_writer:
                break  # every writer has gone
            time.sleep(0.02)  # no writer yet
            continue
        skip = min(filling, len(chunk))
        filling -= skip
        if len(chunk) > skip:
            seen_writer = True
        out.write(chunk[skip:])
        if args.rate:
            time.sleep(0.02)
    out.close()
    os.close(fd)


if __name__ == "__main__":
    main()
