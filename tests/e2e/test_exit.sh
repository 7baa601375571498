#!/usr/bin/env bash
# The ways out, as the terminal is left: ESC shows the closing screen, which stays on the normal
# screen with its colours, the cursor at column 1 of the line below it, exit code 0 and the
# terminal's modes as they were; Ctrl-C ends with "^C" and exit code 255; SIGTERM and SIGHUP restore the terminal and end
# with 128 + the signal; SIGINT is Ctrl-Break; started in print mode the program ends with the same closing screen.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" exit
SCREENS="$E2E_LIB_DIR/screens"

# --- ESC -------------------------------------------------------------------------------------------
e2e_start -r 25
e2e_wait_row 25 "ESC=QUIT"
e2e_keys Space
e2e_wait_row 3 "July"
e2e_keys Escape
e2e_expect_exit 0 "ESC"
# The closing screen fills the 25 rows, so the terminal scrolled by one line for the line below it.
e2e_check_screen "$SCREENS/closing_25.txt" --scrolled 1
[ "$(e2e_cursor)" = "1,25" ] || e2e_fail "the cursor stands at $(e2e_cursor) (column,row), not 1,25"
e2e_modes_restored || e2e_fail "the terminal's modes differ from those found (stty -g)"

# The same after the tall layout on a 50-row terminal: the closing screen has 25 rows.
e2e_tmux kill-server
e2e_start -r 50
e2e_wait_row 25 "ESC=QUIT"
e2e_keys M
e2e_wait_row 50 "ESC=QUIT"
e2e_keys Escape
e2e_expect_exit 0 "ESC in the tall layout"
e2e_check_screen "$SCREENS/closing_25.txt"
[ "$(e2e_cursor)" = "1,26" ] || e2e_fail "the cursor stands at $(e2e_cursor), not 1,26 below the closing screen"
if e2e_text | sed -n '26,50p' | grep -q '[^ ]'; then
    e2e_fail "rows below the closing screen still show the calendar"
fi

# --- Ctrl-C: Ctrl-Break ------------------------------------------------------------------------------
e2e_tmux kill-server
e2e_start -r 25
e2e_wait_row 25 "ESC=QUIT"
e2e_keys C-c
e2e_expect_exit 255 "Ctrl-C"
e2e_text | grep -qF "^C" || e2e_fail "no ^C on the screen after Ctrl-C"
e2e_text | grep -qF "Thanks for using" && e2e_fail "Ctrl-C showed the closing screen"
e2e_modes_restored || e2e_fail "the terminal's modes differ after Ctrl-C"

# SIGINT from outside is Ctrl-Break too.
e2e_tmux kill-server
e2e_start -r 25
e2e_wait_row 25 "ESC=QUIT"
kill -s INT "$(e2e_program_pid)"
e2e_expect_exit 255 "SIGINT"
e2e_text | grep -qF "^C" || e2e_fail "no ^C on the screen after SIGINT"

# --- SIGTERM and SIGHUP from outside ---------------------------------------------------------------
for signal in TERM HUP; do
    e2e_tmux kill-server
    e2e_start -r 25
    e2e_wait_row 25 "ESC=QUIT"
    pid=$(e2e_program_pid)
    [ -n "$pid" ] || e2e_fail "no kestro1 process found"
    kill -s "$signal" "$pid"
    e2e_expect_exit $(( 128 + $(kill -l "$signal") )) "SIG$signal"
    e2e_modes_restored || e2e_fail "the terminal's modes differ after SIG$signal"
done

# --- Print mode: the year goes to LPT1, then the closing screen -----------------------------------
e2e_tmux kill-server
: > "$E2E_DIR/lpt1.out"  # LPT1 is a file here, ready
e2e_start -r 25 -e KESTRO1_LPT1="$E2E_DIR/lpt1.out" -- P
e2e_expect_exit 0 "print mode"
e2e_check_screen "$SCREENS/closing_25.txt" --scrolled 1
[ -s "$E2E_DIR/lpt1.out" ] || e2e_fail "print mode sent nothing to LPT1"

e2e_pass
