#!/usr/bin/env bash
# An 80 x 50 terminal is a VGA: the program starts on the 25-row pages, M shows the whole year on
# 50 rows, a key that is no command redraws it, and M again brings back the half-year pages with
# the rows below 25 cleared.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" screen_50
SCREENS="$E2E_LIB_DIR/screens"

e2e_start -r 50
e2e_wait_row 25 "ESC=QUIT"
e2e_check_screen "$SCREENS/first_half_1991_25.txt"

e2e_keys M
e2e_wait_row 50 "ESC=QUIT"
e2e_wait_row 33 "December"
e2e_check_screen "$SCREENS/tall_1991_50.txt"

# Space is no command: the whole year is drawn again, the same.
e2e_keys Space
sleep 0.2
e2e_wait_row 48 "=INC YEAR"
e2e_check_screen "$SCREENS/tall_1991_50.txt"

e2e_keys M
e2e_wait_row 22 "PRESS OTHER KEYS"
e2e_check_screen "$SCREENS/first_half_1991_25.txt"
if e2e_text | sed -n '26,50p' | grep -q '[^ ]'; then
    e2e_fail "rows 26 to 50 still show the tall layout after M"
fi

e2e_pass
