#!/usr/bin/env bash
# An 80 x 43 terminal is an EGA: M shows the whole year on 43 rows, with the legend on row 41
# under the bottom frames of the last band; M again brings back the 25-row pages.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" screen_43
SCREENS="$E2E_LIB_DIR/screens"

e2e_start -r 43
e2e_wait_row 25 "ESC=QUIT"
e2e_check_screen "$SCREENS/first_half_1991_25.txt"

e2e_keys M
e2e_wait_row 43 "ESC=QUIT"
e2e_wait_row 33 "December"
e2e_check_screen "$SCREENS/tall_1991_43.txt"

e2e_keys M
e2e_wait_row 22 "PRESS OTHER KEYS"
e2e_check_screen "$SCREENS/first_half_1991_25.txt"

e2e_pass
