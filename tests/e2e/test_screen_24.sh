#!/usr/bin/env bash
# The calendar on an 80 x 24 terminal, the default size of most terminal emulators: the 25-row
# screen without its row 2 (blank between the clock line and the first band), so every row that
# shows something stands on the terminal: both halves cell by cell, the path prompt, the overwrite
# question and the printer error on the next-to-last row above " ESC=QUIT ", and the closing screen
# without its blank row 1. No size notice anywhere.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" screen_24
SCREENS="$E2E_LIB_DIR/screens"

no_notice() {
    e2e_text | grep -qF "needs a terminal" && e2e_fail "$1: the size notice is shown"
    return 0
}

e2e_start -r 24 -e "KESTRO1_LPT1=$E2E_DIR/missing/lpt1"
e2e_wait_row 24 " ESC=QUIT "
e2e_wait_row 1 "Tuesday 12-31-91  11:05:"
e2e_check_screen "$SCREENS/first_half_1991_25.txt" --leave-out 2
no_notice "the first page"

e2e_keys Space
e2e_wait_row 2 "July"
e2e_check_screen "$SCREENS/second_half_1991_25.txt" --leave-out 2

# The path prompt, typed into and accepted: the file is written.
e2e_keys f
e2e_wait_row 23 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_wait_row 24 " ESC=QUIT "
no_notice "the path prompt"
e2e_keys Enter
e2e_poll 5 test -s "$E2E_DIR/RUVAVADU.TXT" || e2e_fail "the export from the prompt on 24 rows wrote no file"

# The overwrite question on the same row; N leaves the file.
e2e_keys f
e2e_wait_row 23 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
e2e_wait_row 23 " Overwrite C:\\RUVAVADU.TXT ?  (Y/N)"
e2e_wait_row 24 " ESC=QUIT "
no_notice "the overwrite question"
e2e_keys n
e2e_wait_row 23 "                                                                                "

# The printer error.
e2e_keys p
e2e_wait_row 23 " Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key>"
e2e_wait_row 24 " ESC=QUIT "
no_notice "the printer error"

# ESC dismisses the error and, as the next command, leaves: the closing screen without its row 1,
# whose last line fills the terminal's last row, so the terminal scrolled by one line to give the
# shell the line below it.
e2e_keys Escape
e2e_expect_exit 0 "ESC"
e2e_check_screen "$SCREENS/closing_25.txt" --leave-out 1 --scrolled 1
[ "$(e2e_cursor)" = "1,24" ] || e2e_fail "after leaving the cursor stands at $(e2e_cursor), not 1,24"
e2e_pass
