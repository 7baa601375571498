# shellcheck shell=bash
# Helpers of the hostile-terminal and fault end-to-end tests, on top of lib.sh.

# shellcheck disable=SC2034  # read by the scripts that source this file
E2E_DATA_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../data" && pwd)

# robust_restart: a fresh pane for the next case (the previous program has ended or is killed).
robust_restart() { e2e_tmux kill-server >/dev/null 2>&1; return 0; }

# robust_way_out WHAT EXPECTED_CODE: the program has been sent its way out; checks the exit code
# and that the terminal's modes (stty -g) read as they did before it started. Only the endings the
# program controls show the closing screen: 0, and 91 to 93 for a failed job of mode P or F.
robust_way_out() {
    local what=$1 expected=$2
    e2e_expect_exit "$expected" "$what" 10
    e2e_modes_restored || e2e_fail "$what: the terminal's modes differ from those found (stty -g)"
    case "$expected" in
        0 | 91 | 92 | 93) ;;
        *) e2e_text | grep -qF "Thanks for using" && e2e_fail "$what: the closing screen was shown" ;;
    esac
    return 0
}

# robust_full_device_error: on a fresh calendar, F to /dev/full and Y to the question, so that the
# export ends the program with run-time error 101 (disk full).
robust_full_device_error() {
    robust_restart
    e2e_start
    e2e_wait_row 25 "ESC=QUIT"
    e2e_keys f
    e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
    e2e_keys -l "/dev/full"
    e2e_keys Enter
    e2e_wait_row 24 " Overwrite /DEV/FULL ?  (Y/N)"
    e2e_keys y
}

# robust_break_at_the_end WHAT: a Ctrl-Break came during a job of mode P or F, which finished:
# exit code 255, the terminal's modes as found, the closing screen and "^C" on the line below it.
robust_break_at_the_end() {
    local what=$1
    e2e_expect_exit 255 "$what" 10
    e2e_modes_restored || e2e_fail "$what: the terminal's modes differ from those found (stty -g)"
    e2e_text | grep -A 1 -F "Thanks for using" | tail -n 1 | grep -Eq '^\^C *$' ||
        e2e_fail "$what: no \"^C\" on the line below the closing screen"
}

# robust_no_temporary_files: no temporary file of a sheet is left in the start directory.
robust_no_temporary_files() {
    local left
    left=$(find "$E2E_DIR" -maxdepth 1 -name '*.kestro1-*' | head -n 1)
    [ -z "$left" ] || e2e_fail "a temporary file was left: $(basename "$left")"
}

# robust_gone PID: true when process PID has ended.
robust_gone() { ! kill -0 "$1" 2>/dev/null; }

# robust_wait_gone PID [SECONDS]: waits until process PID has ended.
robust_wait_gone() {
    local pid=$1 limit=${2:-5}
    e2e_poll "$limit" robust_gone "$pid" || e2e_fail "process $pid is still running ${limit}s later"
}
