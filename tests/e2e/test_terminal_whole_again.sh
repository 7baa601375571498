#!/usr/bin/env bash
# After the year sheet went to the terminal itself the picture is whole again: the empty path
# while standard output is the terminal (the sheet through the console, scrolling the window), a
# path that names the terminal (/dev/tty, /dev/stdout: raw lines scrolling under the picture), and
# a printer that is the terminal (KESTRO1_LPT1=/dev/tty). Each time the next page is the second
# half of 1991, cell by cell.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" terminal_whole_again
SCREENS="$E2E_LIB_DIR/screens"

# whole_after WHAT: the next page shows the second half as it should, and stays so as it ticks.
whole_after() {
    e2e_wait_row 3 "July"
    e2e_check_screen "$SCREENS/second_half_1991_25.txt" || e2e_fail "after $1"
    e2e_keys Escape
    e2e_expect_exit 0 "ESC after $1"
    out_stop
}

# The empty path: a character typed replaces the offered path, Backspace empties it.
e2e_start
e2e_wait_row 25 "ESC=QUIT"
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys x BSpace Enter
whole_after "the sheet through the console"

for path in /dev/tty /dev/stdout; do
    e2e_start
    e2e_wait_row 25 "ESC=QUIT"
    out_export_to "$path"
    e2e_wait_row 24 "?  (Y/N) "  # it names the device the link leads to
    e2e_keys y
    whole_after "the sheet written to $path"
done

e2e_start -e KESTRO1_LPT1=/dev/tty
e2e_wait_row 25 "ESC=QUIT"
e2e_keys p
whole_after "the sheet printed on the terminal"
e2e_pass
