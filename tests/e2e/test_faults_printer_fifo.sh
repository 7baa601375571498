#!/usr/bin/env bash
# LPT1 is a FIFO whose reader goes away in the middle of a sheet: the reader takes the first few
# hundred bytes of the first sheet, leaves the rest in a pipe of one page, and closes it once the
# second sheet has filled that page and the program waits in the middle of a write. The program
# then ends at once with run-time error 162 (the device fails), exit code 162, the terminal's modes
# restored and no closing screen; what the reader got is the exact start of the ESC/P stream.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" faults_printer_fifo

fifo="$E2E_DIR/lpt1.fifo"
got="$E2E_DIR/lpt1.got"
mkfifo "$fifo" || e2e_fail "mkfifo"

# The reader: a pipe of one page (4096 bytes), the first 300 bytes read, then it waits until the
# queued bytes stop growing beyond what the first sheet left (the writer is blocked) and leaves.
python3 - "$fifo" "$got" 300 2620 <<'PY' &
import fcntl, os, select, struct, sys, termios, time
fifo, out, count, sheet = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
F_SETPIPE_SZ = 1031
fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
fcntl.fcntl(fd, F_SETPIPE_SZ, 4096)
got = b""
deadline = time.time() + 60
while len(got) < count and time.time() < deadline:
    select.select([fd], [], [], 0.1)
    try:
        chunk = os.read(fd, count - len(got))
    except BlockingIOError:
        continue
    if not chunk:
        time.sleep(0.02)  # no writer yet
    got += chunk
open(out, "wb").write(got)
queued = lambda: struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
last, steady = -1, 0
while time.time() < deadline and steady < 10:
    now = queued()
    steady = steady + 1 if (now == last and now > sheet - count) else 0
    last = now
    time.sleep(0.03)
os.close(fd)
PY
reader=$!
# A FIFO without a reader is a printer that is not there: the reader has it open before P.
reader_has_fifo() {
    local fd
    for fd in "/proc/$reader/fd/"*; do [ "$(readlink "$fd" 2>/dev/null)" = "$fifo" ] && return 0; done
    return 1
}
e2e_poll 2 reader_has_fifo

e2e_start -e "KESTRO1_LPT1=$fifo"
e2e_wait_row 25 "ESC=QUIT"
e2e_keys p
e2e_wait_row 3 "July"  # the first sheet is in the pipe, the page turned
e2e_keys p
robust_way_out "the reader going away mid-sheet" 162
e2e_text | grep -Eq 'Runtime error 162 at [0-9A-F]{4}:[0-9A-F]{4}' || e2e_fail "no run-time error report"
wait "$reader"
[ "$(stat -c %s "$got")" = 300 ] || e2e_fail "the reader got $(stat -c %s "$got") bytes, not 300"
cmp -s "$got" <(head -c 300 "$E2E_DATA_DIR/LPT1_1991.PRN") || e2e_fail "the reader's bytes are not the start of the stream"

e2e_pass
