#!/usr/bin/env bash
# The signals a print meets while the print server takes its time over the document (the private
# server behind stall_relay.py's slow relay answers the document 3 s late), sent 1 s into print
# mode, to the program, to the child it waits on for the server, or to both, as the terminal sends
# its keys' signals to the whole foreground process group (the pane's shell, which the terminal
# would also reach, is left out: it is no part of the program):
#   - Ctrl-C (SIGINT) is the program's to answer: the sheet is printed, then "^C" and 255;
#   - a stop of either or both for longer than the server's bound (15 s) does not count against
#     the print: once continued, the answer that came meanwhile is read and the print is done (0);
#   - a program killed (SIGKILL) while the server never answers for the document leaves no job
#     behind: the child that sent it cancels it.
# The stop is SIGSTOP: the pane's process group is orphaned (its shell's parent is the tmux
# server), so the kernel drops SIGTSTP there. Ctrl-C and Ctrl-Z with fg were checked once the
# same way on a real job-control shell (bash -i in tmux, the keys typed): 162 before these fixes,
# 255 with "^C" and a printed sheet after. The slow relay plays a server that takes its time: lp
# through it takes the same 3 s.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
source "$(dirname "$0")/lib_robust.sh"
source "$(dirname "$0")/lib_cups.sh"
e2e_init "${1:-}" print_cups_signals
cups_start

golden="$E2E_DATA_DIR/LPT1_1991.PRN"
captured=$(cups_captured raw)
slow="$CUPS_DIR/slow.sock"
stall="$CUPS_DIR/stall.sock"
stopped_for=16  # longer than the server's bound

# The child that runs the exchange with the server, once it is there.
exchange_child() { pgrep -P "$1" | head -n 1; }
waiting_on_server() {
    local pid
    pid=$(e2e_program_pid)
    [ -n "$pid" ] && [ -n "$(exchange_child "$pid")" ]
}
# signal_to WHO SIGNAL PROGRAM CHILD
signal_to() {
    case "$1" in
        program) kill -s "$2" "$3" ;;
        child) kill -s "$2" "$4" ;;
        both) kill -s "$2" "$3" "$4" ;;
    esac
}

# who signal after: "cont" continues them after $stopped_for s; expected exit code.
cases=(
    "both INT - 255"
    "program INT - 255"
    "both STOP cont 0"
    "program STOP cont 0"
    "child STOP cont 0"
)
for c in "${cases[@]}"; do
    read -r who signal after expected <<< "$c"
    what="SIG$signal to the $who 1 s into the print"
    : > "$captured"
    e2e_start -e "CUPS_SERVER=$slow" -e "KESTRO1_LPT1=raw" -- P
    e2e_poll 10 waiting_on_server || e2e_fail "$what: no child to wait on the server"
    sleep 1
    pid=$(e2e_program_pid)
    child=$(exchange_child "$pid")
    [ -n "$child" ] || e2e_fail "$what: the exchange ended before the signal"
    signal_to "$who" "$signal" "$pid" "$child"
    if [ "$after" = cont ]; then
        sleep "$stopped_for"
        signal_to "$who" CONT "$pid" "$child"
    fi
    if [ "$expected" = 255 ]; then
        robust_break_at_the_end "$what"
    else
        e2e_expect_exit "$expected" "$what" 10
    fi
    out_wait_same "$captured" "$golden" 10
    out_stop
done

# SIGKILL to the program while the server holds the document: its job is cancelled all the same.
unfinished_jobs() { lpstat -h "$CUPS_SOCKET" -o raw 2>/dev/null; }
document_held() { grep -qx held "$stall.log" 2>/dev/null; }
: > "$stall.log"
e2e_start -e "CUPS_SERVER=$stall" -e "KESTRO1_LPT1=raw" -- P
e2e_poll 10 document_held || e2e_fail "print mode sent no document"
[ -n "$(unfinished_jobs)" ] || e2e_fail "the held job is not in the queue"
kill -KILL "$(e2e_program_pid)"
no_jobs() { [ -z "$(unfinished_jobs)" ]; }
e2e_poll 10 no_jobs || e2e_fail "a killed print leaves its job queued: $(unfinished_jobs)"
e2e_pass
