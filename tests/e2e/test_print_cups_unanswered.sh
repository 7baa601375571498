#!/usr/bin/env bash
# A print server that accepts the job and then never answers the request carrying its document
# (the private server behind tests/cups/stall_relay.py): the print does not pass for done, and
# its job does not stay in the queue (job-incoming, 0 bytes). Print mode gives the server its
# 15 s for the whole print (the look-up included), then ends with run-time error 162 before its
# closing screen, the job cancelled. SIGTERM,
# SIGHUP and a closed terminal while the P key waits on the server end the program at once (143,
# 129), the job cancelled all the same before it ends.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
source "$(dirname "$0")/lib_cups.sh"
e2e_init "${1:-}" print_cups_unanswered
cups_start

stall="$CUPS_DIR/stall.sock"
# The relay holds the request carrying the document: the program now waits on the server.
document_held() { grep -qx held "$stall.log" 2>/dev/null; }
unfinished_jobs() { lpstat -h "$CUPS_SOCKET" -o raw 2>/dev/null; }
expect_nothing_queued() {
    [ -z "$(unfinished_jobs)" ] || e2e_fail "$1: the job stays queued: $(unfinished_jobs)"
}

# Print mode: the server given up after its 15 s, run-time error 162, nothing queued.
e2e_start -e "CUPS_SERVER=$stall" -e "KESTRO1_LPT1=raw" -- P
e2e_poll 10 document_held || e2e_fail "print mode sent no document"
e2e_expect_exit 162 "print mode on a server that never answers for the document" 30
e2e_modes_restored || e2e_fail "print mode: the terminal's modes differ from those found (stty -g)"
e2e_text | grep -Eq '^Runtime error 162 at [0-9A-F]{4}:[0-9A-F]{4}\.' ||
    e2e_fail "no run-time error 162 after the server was given up"
e2e_text | grep -qF "Thanks for using" &&
    e2e_fail "print mode showed its closing screen before the run-time error"
expect_nothing_queued "print mode"

# One bound for the whole print: a server that answers the look-up 12 s late and never answers
# for the document is given up 15 s after the print began, not 15 s after the look-up.
robust_restart
started=$SECONDS
e2e_start -e "CUPS_SERVER=$CUPS_DIR/late.sock" -e "KESTRO1_LPT1=raw" -- P
e2e_expect_exit 162 "print mode on a server slow to look up and silent on the document" 40
[ $(( SECONDS - started )) -le 22 ] ||
    e2e_fail "the print held the program $(( SECONDS - started )) s, past its one bound of 15 s"
expect_nothing_queued "print mode, the look-up late"

# The P key, and an ending while the server holds the document.
for way in TERM:143 HUP:129 close:129; do
    robust_restart
    : > "$stall.log"
    if [ "${way%%:*}" = close ]; then
        e2e_start -R -e "CUPS_SERVER=$stall" -e "KESTRO1_LPT1=raw"
    else
        e2e_start -e "CUPS_SERVER=$stall" -e "KESTRO1_LPT1=raw"
    fi
    e2e_wait_row 25 "ESC=QUIT"
    e2e_keys p
    e2e_poll 10 document_held || e2e_fail "the P key sent no document"
    pid=$(e2e_program_pid)
    case "${way%%:*}" in
        close)
            robust_restart  # the terminal closes
            robust_wait_gone "$pid" 5
            ;;
        *)
            kill -s "${way%%:*}" "$pid"
            robust_way_out "SIG${way%%:*} while the server holds the document" "${way#*:}"
            ;;
    esac
    expect_nothing_queued "the P key, then ${way%%:*}"
done
e2e_pass
