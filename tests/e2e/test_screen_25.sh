#!/usr/bin/env bash
# The calendar on an 80 x 25 terminal on 31 December 1991: the first page cell by cell (text of
# every row, the colours of each kind of cell), then Space and the second half with today's cell
# blinking.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" screen_25
SCREENS="$E2E_LIB_DIR/screens"

e2e_start -r 25
e2e_wait_text "ESC=QUIT"
e2e_wait_row 1 "Tuesday 12-31-91  11:05:"
e2e_check_screen "$SCREENS/first_half_1991_25.txt"

e2e_keys Space
e2e_wait_row 3 "July"
e2e_check_screen "$SCREENS/second_half_1991_25.txt"

# The clock goes on ticking while the calendar waits.
first=$(e2e_row 1)
e2e_wait_row 1 " pm " 3
clock_moved_on() { [ "$(e2e_row 1)" != "$first" ]; }
e2e_poll 3 clock_moved_on || e2e_fail "the clock line did not move on within 3 s"

e2e_pass
