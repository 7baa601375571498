#!/usr/bin/env bash
# P prints to LPT1 named by KESTRO1_LPT1: a FIFO delivers the exact ESC/P stream to its reader and
# is closed at the job's end; a FIFO nobody reads is a printer that is not ready (no hang); a
# printer file that is not there yet is created, each job appended, and a file moved away between
# jobs gets a new one; /dev/null is a ready device; a path where nothing can be shows the
# not-ready line, and the key then acts on the calendar.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" print

golden="$E2E_DATA_DIR/LPT1_1991.PRN"
error_line=" Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key>"

fifo="$E2E_DIR/lpt1.fifo"
captured="$E2E_DIR/captured.prn"
mkfifo "$fifo" || e2e_fail "mkfifo"
cat "$fifo" > "$captured" &
reader=$!

e2e_start -e "KESTRO1_LPT1=$fifo" -- P
e2e_expect_exit 0 "print mode" 10
reader_done() { ! kill -0 "$reader" 2>/dev/null; }
e2e_poll 5 reader_done || { kill "$reader"; e2e_fail "the FIFO was not closed"; }
cmp "$captured" "$golden" || e2e_fail "the printer stream differs"
out_stop

# Nobody reads the FIFO (the spooler is not running): not ready, and the program goes on.
e2e_start -e "KESTRO1_LPT1=$fifo" -- P
e2e_wait_row 24 "$error_line"
e2e_keys Escape
e2e_expect_exit 91 "ESC after the error line of an unread FIFO"  # P: the printer was not ready
out_stop

# A printer file: created by the first job, appended to by the next, a new one after a move.
spool="$E2E_DIR/spool.prn"
e2e_start -e "KESTRO1_LPT1=$spool"
e2e_wait_row 25 "ESC=QUIT"
e2e_keys p
e2e_wait_row 3 "July"
out_wait_same "$spool" "$golden"
e2e_keys p
e2e_wait_row 3 "January"
cat "$golden" "$golden" > "$E2E_DIR/twice.prn"
out_wait_same "$spool" "$E2E_DIR/twice.prn"
mv "$spool" "$E2E_DIR/moved.prn"
e2e_keys p
e2e_wait_row 3 "July"
out_wait_same "$spool" "$golden"
cmp -s "$E2E_DIR/moved.prn" "$E2E_DIR/twice.prn" || e2e_fail "the moved printer file changed"
e2e_keys Escape
e2e_expect_exit 0 "ESC after printing to a file"
out_stop

e2e_start -e "KESTRO1_LPT1=/dev/null" -- P
e2e_expect_exit 0 "print mode on /dev/null" 10
e2e_shows "Error sending" && e2e_fail "/dev/null was not a ready device"
out_stop

e2e_start -e "KESTRO1_LPT1=$E2E_DIR/missing/lpt1"
e2e_wait_text "ESC=QUIT"
e2e_keys p
# capture-pane drops the trailing blank of the line.
e2e_wait_row 24 "$error_line"
e2e_keys Escape
e2e_expect_exit 0 "ESC after the error line"
[ -e "$E2E_DIR/missing" ] && e2e_fail "something was created for the missing printer"
e2e_pass
