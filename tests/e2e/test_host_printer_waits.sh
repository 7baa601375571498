#!/usr/bin/env bash
# A printer that holds the program up never holds it for good. LPT1 is a FIFO here:
# - without a reader it is a printer that is not ready: the error line, nothing blocks;
# - a reader that takes nothing before the sheet: after the time-out (KESTRO1_LPT1_TIMEOUT=1) the
#   status of a busy printer that timed out, so the same error line;
# - a reader that stops in the middle of a sheet: after the time-out a write fault, run-time
#   error 160;
# - keys typed while the printer holds the sheet up are kept and acted on afterwards;
# - SIGTERM, SIGHUP and a closed terminal end the program at once while it waits (143, 129), and
#   Ctrl-C or SIGINT keep their meaning (noted; once the sheet is out, ^C and 255: on the calendar
#   at its next output, in print mode after the closing screen).
# After each way out: the exit code and the terminal's modes (stty -g) as found.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" host_printer_waits
source "$(dirname "$0")/lib_host.sh"
golden="$E2E_DATA_DIR/LPT1_1991.PRN"
sheet_bytes=$(stat -c %s "$golden")
fifo="$E2E_DIR/lpt1.fifo"
got="$E2E_DIR/lpt1.got"
go="$E2E_DIR/lpt1.go"
error_line=" Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key>"

fresh_fifo() {
    robust_restart
    rm -f "$fifo" "$got" "$go"
    mkfifo "$fifo" || e2e_fail "mkfifo"
}
# stalled_printer [READER OPTION ...]: a fresh FIFO whose reader has a full pipe and reads nothing
# until $go exists.
stalled_printer() {
    fresh_fifo
    host_reader "$fifo" "$got" --pipe-size 4096 --fill --stall-until "$go" "$@"
}
# print_on_calendar [E2E_START OPTION ...]: the calendar on LPT1 = the FIFO, and P.
print_on_calendar() {
    e2e_start -e "KESTRO1_LPT1=$fifo" "$@"
    e2e_wait_row 25 "ESC=QUIT"
    e2e_keys p
}

# --- No reader: not ready, at once ---------------------------------------------------------------
fresh_fifo
e2e_start -e "KESTRO1_LPT1=$fifo" -- P
e2e_wait_row 24 "$error_line"
e2e_keys Space
robust_way_out "print mode without a reader" 91  # the printer was not ready
e2e_text | grep -qF "Thanks for using" || e2e_fail "no closing screen after the error line"

# --- A reader that takes nothing before the sheet: the time-out, the error line ------------------
stalled_printer
print_on_calendar -e KESTRO1_LPT1_TIMEOUT=1
e2e_wait_row 24 "$error_line" 5
e2e_keys Escape  # the key that dismisses the line is the next command
robust_way_out "ESC after a printer that timed out" 0
[ -s "$got" ] && e2e_fail "a printer that timed out before the sheet was sent bytes"

# --- A reader that stops in the middle of a sheet: write fault 160 --------------------------------
fresh_fifo
host_reader "$fifo" "$got" --pipe-size 4096 --stall-until "$go"
e2e_start -e "KESTRO1_LPT1=$fifo" -e KESTRO1_LPT1_TIMEOUT=1
e2e_wait_row 25 "ESC=QUIT"
e2e_keys p  # the first sheet fits the pipe
e2e_wait_row 3 "July"
e2e_keys p  # the second one does not
robust_way_out "a printer that stopped mid-sheet" 160
e2e_text | grep -Eq 'Runtime error 160 at [0-9A-F]{4}:[0-9A-F]{4}' || e2e_fail "no run-time error 160"

# --- Keys typed while the printer holds the sheet up are kept ------------------------------------
stalled_printer
print_on_calendar
host_wait_polling
e2e_keys Space Escape
sleep 0.3
: > "$go"  # the printer takes the sheet now
host_wait_bytes "$got" "$sheet_bytes"
robust_way_out "ESC typed while the printer was busy" 0
cmp -s "$got" "$golden" || e2e_fail "the printer did not get the exact sheet"
e2e_text | grep -qF "Thanks for using" || e2e_fail "no closing screen after ESC"

# --- SIGTERM and SIGHUP while the printer holds the sheet up -------------------------------------
for signal in TERM HUP; do
    stalled_printer
    print_on_calendar
    host_wait_polling
    kill -s "$signal" "$(e2e_program_pid)"
    robust_way_out "SIG$signal while the printer was busy" $(( 128 + $(kill -l "$signal") ))
done

# --- The terminal closes while the printer holds the sheet up ------------------------------------
stalled_printer
print_on_calendar -R
host_wait_polling
pid=$(e2e_program_pid)
robust_restart
robust_wait_gone "$pid" 5

# --- Ctrl-C and SIGINT while the printer is slow: the sheet goes out whole, then ^C and 255 -------
for way in keys signal; do
    stalled_printer --rate 256
    print_on_calendar
    host_wait_polling
    if [ "$way" = keys ]; then e2e_keys C-c; else kill -s INT "$(e2e_program_pid)"; fi
    : > "$go"
    robust_way_out "Ctrl-Break ($way) during a print" 255
    host_wait_bytes "$got" "$sheet_bytes"
    cmp -s "$got" "$golden" || e2e_fail "Ctrl-Break ($way) cut the sheet short"
    e2e_text | grep -qF "^C" || e2e_fail "no ^C after Ctrl-Break ($way) during a print"
done

# --- The same in print mode: the sheet whole, the closing screen, then ^C and 255 ----------------
for way in keys signal; do
    stalled_printer --rate 256
    e2e_start -e "KESTRO1_LPT1=$fifo" -- P
    host_wait_polling
    if [ "$way" = keys ]; then e2e_keys C-c; else kill -s INT "$(e2e_program_pid)"; fi
    : > "$go"
    robust_break_at_the_end "Ctrl-Break ($way) during a print of print mode"
    host_wait_bytes "$got" "$sheet_bytes"
    cmp -s "$got" "$golden" || e2e_fail "Ctrl-Break ($way) in print mode cut the sheet short"
done

e2e_pass
