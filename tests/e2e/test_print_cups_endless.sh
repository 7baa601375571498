#!/usr/bin/env bash
# A print server that answers without end never holds the program: in front of the private server
# a relay (tests/cups/stall_relay.py) answers one request with an answer announced as 10^9 bytes
# whose attributes never stop (flood), or with 14 bytes every 50 ms (dribble). Whichever request
# gets it (the look-up of the default destination and its state, the job's creation, its
# document), SIGTERM, SIGHUP and a closed terminal end the program at once (143, 129, gone) with
# the terminal restored and nothing queued, and the program's memory does not grow meanwhile.
# Print mode on a document that is dribbled gives the server its 15 s, then run-time error 162.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
source "$(dirname "$0")/lib_cups.sh"
e2e_init "${1:-}" print_cups_endless
cups_start

relay_pid=""
relay="$CUPS_DIR/endless.sock"
stop_relay() {
    [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null
    relay_pid=""
    rm -f "$relay" "$relay.log"
}
trap 'cups_report_failure $?; e2e_cleanup; stop_relay; cups_stop' EXIT
# start_relay OPERATION=ANSWER: the relay answers that operation so from now on.
start_relay() {
    stop_relay
    python3 "$E2E_LIB_DIR/../cups/stall_relay.py" "$relay" "$CUPS_SOCKET" "$1" &
    relay_pid=$!
    e2e_poll 5 test -S "$relay" || e2e_fail "the relay did not start"
}
answered() { grep -qxE 'flood|dribble' "$relay.log" 2>/dev/null; }
unfinished_jobs() { lpstat -h "$CUPS_SOCKET" -o raw 2>/dev/null; }
# The program's resident memory now, in kB.
resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

# way OPERATION ANSWER SIGNAL CODE [LPT1]: the P key on the calendar, the request answered so,
# then the signal (or "close": the terminal closes).
way() {
    local rule=$1 answer=$2 signal=$3 code=$4 lpt1=${5:-}
    local what="$answer to $rule, then $signal"
    start_relay "$rule=$answer"
    robust_restart
    local -a env=(-e "CUPS_SERVER=$relay")
    [ -n "$lpt1" ] && env+=(-e "KESTRO1_LPT1=$lpt1")
    if [ "$signal" = close ]; then e2e_start -R "${env[@]}"; else e2e_start "${env[@]}"; fi
    e2e_wait_row 25 "ESC=QUIT"
    e2e_keys p
    e2e_poll 10 answered || e2e_fail "$what: the relay answered nothing"
    local pid before after
    pid=$(e2e_program_pid)
    before=$(resident_kb "$pid")
    sleep 2  # the endless answer goes on
    after=$(resident_kb "$pid")
    if [ -z "$before" ] || [ -z "$after" ]; then e2e_fail "$what: the program ended by itself"; fi
    [ $(( after - before )) -lt 4096 ] ||
        e2e_fail "$what: the program's memory grew from $before kB to $after kB in 2 s"
    if [ "$signal" = close ]; then
        robust_restart  # the terminal closes
        robust_wait_gone "$pid" 5
    else
        kill -s "$signal" "$pid"
        robust_way_out "$what" "$code"
    fi
    [ -z "$(unfinished_jobs)" ] || e2e_fail "$what: the job stays queued: $(unfinished_jobs)"
}

way 0x4002 flood TERM 143           # the default destination and its state: CUPS-Get-Printers
way 0x4002 dribble HUP 129
way 0x4002 flood close 0 raw        # a named destination
way 0x0005 dribble TERM 143 raw     # Create-Job
way 0x0006 flood TERM 143 raw       # Send-Document
way 0x0006 dribble HUP 129 raw

# Print mode on a document dribbled: the server is given up after its 15 s, as one that does not
# answer, and nothing stays queued.
start_relay 0x0006=dribble
robust_restart
e2e_start -e "CUPS_SERVER=$relay" -e "KESTRO1_LPT1=raw" -- P
e2e_poll 10 answered || e2e_fail "print mode: the relay answered nothing"
e2e_expect_exit 162 "print mode on a server that dribbles its answer to the document" 30
e2e_modes_restored || e2e_fail "print mode: the terminal's modes differ from those found (stty -g)"
e2e_text | grep -Eq '^Runtime error 162 at [0-9A-F]{4}:[0-9A-F]{4}\.' ||
    e2e_fail "no run-time error 162 after the server was given up"
[ -z "$(unfinished_jobs)" ] || e2e_fail "print mode: the job stays queued: $(unfinished_jobs)"
e2e_pass
