# shellcheck shell=bash
# The private CUPS server (tests/cups/private_cups.sh) for an end-to-end test, on top of lib.sh.
#
#   cups_start                  # starts it; sets CUPS_DIR and CUPS_SOCKET; stopped when the test ends
#   cups_captured QUEUE         # the file of the bytes that reached QUEUE's device
#   cups_job_count QUEUE        # the jobs QUEUE has had, in any state
#   cups_stop_server            # cupsd goes away (the test goes on without a server)
#
# The program reaches it through -e "CUPS_SERVER=$CUPS_SOCKET" of e2e_start.

CUPS_DIR=""
CUPS_SOCKET=""
CUPS_PID=""

cups_stop() {
    [ -n "$CUPS_PID" ] || return 0
    # Our end of its standard input closes: it stops everything it started and removes CUPS_DIR.
    eval "exec ${CUPS_PROC[1]}>&-" 2>/dev/null
    cups_gone() { ! kill -0 "$CUPS_PID" 2>/dev/null; }
    e2e_poll 5 cups_gone || kill "$CUPS_PID" 2>/dev/null
    CUPS_PID=""
    return 0
}

# cups_report_failure STATUS: for a test that failed, what the server logged of errors and
# warnings, so that a refusal can be told from a fault of the program.
cups_report_failure() {
    if [ "$1" = 0 ] || [ -z "$CUPS_DIR" ] || [ ! -f "$CUPS_DIR/log/error_log" ]; then return 0; fi
    echo "--- the private CUPS server's errors and warnings ---"
    grep -E '^[EW] ' "$CUPS_DIR/log/error_log" | grep -v ' defined in policy ' | tail -n 30
    echo "------------------------------------------------------"
}

cups_start() {
    coproc CUPS_PROC { exec bash "$E2E_LIB_DIR/../cups/private_cups.sh"; }
    CUPS_PID=$CUPS_PROC_PID
    # The terminals are gone before the server stops, so nothing of theirs holds its pipe.
    trap 'cups_report_failure $?; e2e_cleanup; cups_stop' EXIT
    local line=""
    read -r -t 60 line <&"${CUPS_PROC[0]}"
    case "$line" in
        "ready "*) CUPS_DIR=${line#ready } ;;
        *) e2e_fail "the private CUPS server did not start: ${line:-no answer}" ;;
    esac
    CUPS_SOCKET="$CUPS_DIR/cups.sock"
}

cups_captured() { echo "$CUPS_DIR/capture/$1.prn"; }

cups_job_count() { lpstat -h "$CUPS_SOCKET" -W all -o "$1" 2>/dev/null | wc -l; }

cups_stop_server() {
    echo stop >&"${CUPS_PROC[1]}"
    local line=""
    read -r -t 10 line <&"${CUPS_PROC[0]}"
}
