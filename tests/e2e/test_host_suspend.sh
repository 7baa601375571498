#!/usr/bin/env bash
# Ctrl-Z in a shell with job control (job_shell.py) suspends the program wherever it waits for a
# key: on the calendar, at the path prompt, at the overwrite question and at an error line. The
# terminal is handed back as found before the stop; `fg` brings back the program's modes and the
# picture as it was (the half-year page, the path typed so far, the question, the error line),
# and nothing typed around the stop becomes a key: the next key acts as it would have.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" host_suspend
source "$(dirname "$0")/lib_host.sh"

# suspended WHERE ROW TEXT: Ctrl-Z stops the job with the terminal's modes as found; `fg` gives
# the picture back with ROW showing TEXT again.
suspended() {
    local where=$1 row=$2 text=$3
    e2e_keys C-z
    e2e_poll 5 test -e "$E2E_DIR/.stopped" || e2e_fail "Ctrl-Z $where did not stop the program"
    cmp -s "$E2E_DIR/.stty_before" "$E2E_DIR/.stty_stopped" ||
        e2e_fail "Ctrl-Z $where stopped the program with the terminal's modes not as found"
    e2e_wait_row 1 "[stopped]"
    : > "$E2E_DIR/.fg"
    e2e_wait_row "$row" "$text"
    e2e_wait_row 25 "ESC=QUIT"
    e2e_text | grep -qF "[stopped]" && e2e_fail "the picture was not drawn again after Ctrl-Z $where"
    return 0
}

start_job() {
    robust_restart
    E2E_BIN=$(host_job_wrapper)
    e2e_start
    E2E_BIN=$HOST_BIN
    e2e_wait_row 25 "ESC=QUIT"
}

# The calendar, the second half shown: after fg the same page, and Space turns it once.
start_job
e2e_keys Space
e2e_wait_row 3 "July"
suspended "on the calendar" 3 "July"
e2e_keys Space
e2e_wait_row 3 "January"

# The path prompt with a path half typed, then the overwrite question.
echo old > "$E2E_DIR/cal.txt"
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys -l "cal"
e2e_wait_row 24 " Enter Path/File Name: CAL "
suspended "at the path prompt" 24 " Enter Path/File Name: CAL "
e2e_keys -l ".txt"
e2e_keys Enter
e2e_wait_row 24 " Overwrite CAL.TXT ?  (Y/N) "
suspended "at the overwrite question" 24 " Overwrite CAL.TXT ?  (Y/N) "
e2e_keys y
out_wait_same "$E2E_DIR/cal.txt" "$E2E_DATA_DIR/RUVAVADU_1991.TXT"
e2e_wait_row 3 "July"

# The error line of a printer that is not there; after fg Esc dismisses it and leaves.
e2e_keys p
e2e_wait_row 24 " Error sending CAL.TXT to printer LPT1 !  <press any key>"
suspended "at the error line" 24 " Error sending CAL.TXT to printer LPT1 !  <press any key>"
e2e_keys Escape
robust_way_out "Esc after the suspended error line" 0
e2e_pass
