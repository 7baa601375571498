#!/usr/bin/env bash
# P prints to LPT1: KESTRO1_LPT1 naming a FIFO delivers the exact ESC/P stream to its reader;
# naming a path where nothing is shows the not-ready line, and the key then acts on the calendar.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" print

fifo="$E2E_DIR/lpt1.fifo"
captured="$E2E_DIR/captured.prn"
mkfifo "$fifo" || e2e_fail "mkfifo"
cat "$fifo" > "$captured" &
reader=$!

e2e_start -e "KESTRO1_LPT1=$fifo" -- P
e2e_expect_exit 0 "print mode" 10
reader_done() { ! kill -0 "$reader" 2>/dev/null; }
e2e_poll 5 reader_done || { kill "$reader"; e2e_fail "the FIFO was not closed"; }
cmp "$captured" "$E2E_DATA_DIR/LPT1_1991.PRN" || e2e_fail "the printer stream differs"

out_stop
e2e_start -e "KESTRO1_LPT1=$E2E_DIR/missing/lpt1"
e2e_wait_text "ESC=QUIT"
e2e_keys p
# capture-pane drops the trailing blank of the line.
e2e_wait_row 24 " Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key>"
e2e_keys Escape
e2e_expect_exit 0 "ESC after the error line"
[ -e "$E2E_DIR/missing" ] && e2e_fail "something was created for the missing printer"
e2e_pass
