#!/usr/bin/env bash
# P prints on CUPS destinations of a private CUPS server: KESTRO1_LPT1 naming a raw queue and an
# Epson dot-matrix queue delivers the exact ESC/P stream to their devices, the default destination
# (lpoptions) is LPT1 when KESTRO1_LPT1 is unset, and an IPP Everywhere printer gets the sheet as
# text, its lines on one page. Queues that are not ready show the error line and get no job; a
# refused job ends the program with run-time error 160; no server is a printer that is not there.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
source "$(dirname "$0")/lib_cups.sh"
e2e_init "${1:-}" print_cups
cups_start

golden="$E2E_DATA_DIR/LPT1_1991.PRN"
error_line=" Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key>"

# Print mode on a raw queue and an Epson queue named by KESTRO1_LPT1.
for queue in raw epson; do
    e2e_start -e "CUPS_SERVER=$CUPS_SOCKET" -e "KESTRO1_LPT1=$queue" -- P
    e2e_expect_exit 0 "print mode on $queue" 10
    out_wait_same "$(cups_captured "$queue")" "$golden" 10
    out_stop
done
: > "$(cups_captured epson)"

# KESTRO1_LPT1 unset: the user's default destination.
mkdir -p "$E2E_DIR/home/.cups"
echo "Default epson" > "$E2E_DIR/home/.cups/lpoptions"
e2e_start -e "CUPS_SERVER=$CUPS_SOCKET" -e "HOME=$E2E_DIR/home" -- P
e2e_expect_exit 0 "print mode on the default destination" 10
out_wait_same "$(cups_captured epson)" "$golden" 10
out_stop

# The P key, on the IPP Everywhere printer: the sheet as text, one job named for the year. The
# calendar screen runs without libcups; it is loaded when LPT1 is first a CUPS destination.
e2e_start -e "CUPS_SERVER=$CUPS_SOCKET" -e "KESTRO1_LPT1=eve"
e2e_wait_row 25 "ESC=QUIT"
pid=$(e2e_program_pid)
grep -q 'libcups\.so' "/proc/$pid/maps" && e2e_fail "libcups is loaded before anything is printed"
e2e_keys p
e2e_wait_row 3 "July"
eve_received() {
    local documents=("$CUPS_DIR"/eve/*.pdf)
    received=${documents[0]}
    [ -e "$received" ]
}
e2e_poll 10 eve_received || e2e_fail "the IPP Everywhere printer received nothing"
grep -q 'libcups\.so\.2' "/proc/$pid/maps" || e2e_fail "libcups is not loaded after printing on CUPS"
case "$(basename "$received")" in *kestro1_1991*) ;; *) e2e_fail "the job is not named for the year: $received" ;; esac
python3 "$E2E_LIB_DIR/../cups/check_text_page.py" "$received" "$golden" ||
    e2e_fail "the page the IPP Everywhere printer received is not the year sheet"
e2e_keys Escape
e2e_expect_exit 0 "ESC after printing"
out_stop

# Queues that are not ready: the error line, the key acts on the calendar, no job.
for queue in paper offline failing stopped rejecting; do
    jobs=$(cups_job_count "$queue")
    e2e_start -e "CUPS_SERVER=$CUPS_SOCKET" -e "KESTRO1_LPT1=$queue"
    e2e_wait_row 25 "ESC=QUIT"
    e2e_keys p
    e2e_wait_row 24 "$error_line"
    e2e_keys Escape
    e2e_expect_exit 0 "ESC after the error line of $queue"
    [ "$(cups_job_count "$queue")" = "$jobs" ] || e2e_fail "$queue got a job"
    out_stop
done

# A queue that looks ready but whose server refuses the job: the printer's write fault.
e2e_start -e "CUPS_SERVER=$CUPS_SOCKET" -e "KESTRO1_LPT1=refusing" -- P
e2e_expect_exit 160 "a refused job" 10
e2e_text | grep -Eq 'Runtime error 160 at [0-9A-F]{4}:[0-9A-F]{4}' || e2e_fail "no run-time error report"
[ -s "$(cups_captured refusing)" ] && e2e_fail "the refused job reached the device"
out_stop

# No server at all.
cups_stop_server
e2e_start -e "CUPS_SERVER=$CUPS_SOCKET" -e "KESTRO1_LPT1=raw" -- P
e2e_wait_row 24 "$error_line" 10
e2e_keys Escape
e2e_expect_exit 91 "ESC after the error line without a server"  # P: the printer was not ready
e2e_pass
