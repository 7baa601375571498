#!/usr/bin/env bash
# After every way out the last picture stays as it was and the shell goes on below it: the cursor
# stands at column 1 of the line under the picture (the terminal scrolls when the picture fills
# it), "^C" and the run-time error report stand on a line of their own there, and what the shell
# prints next lands under the closing screen, never on it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" terminal_left_below

# line_is ROW TEXT: terminal row ROW starts with TEXT followed only by blanks.
line_is() {
    local row=$1 text=$2 got
    got=$(e2e_text | sed -n "${row}p")
    [ "${got%"${got##*[! ]}"}" = "$text" ] || e2e_fail "row $row reads \"$got\", not \"$text\""
}
cursor_at() {
    [ "$(e2e_cursor)" = "$1" ] || e2e_fail "$2: the cursor stands at $(e2e_cursor) (column,row), not $1"
}

# --- The shell's next output goes under the closing screen ---------------------------------------
# The program runs in a shell that prints five lines after it: the credits stay whole above them.
wrapper="$E2E_DIR/then_print.sh"
printf '#!/bin/sh\n"%s" "$@"\nprintf "%%s\\n" a b c d e\n' "$E2E_BIN" > "$wrapper"
chmod +x "$wrapper"
program=$E2E_BIN
E2E_BIN=$wrapper
e2e_start
E2E_BIN=$program
e2e_wait_row 25 "ESC=QUIT"
e2e_keys Escape
e2e_wait_exit > /dev/null
# One line scrolled for the line below the picture, five more for the shell's lines.
e2e_check_screen "$E2E_LIB_DIR/screens/closing_25.txt" --scrolled 6
row=20
for letter in a b c d e; do
    line_is "$row" "$letter"
    row=$(( row + 1 ))
done
cursor_at "1,25" "after the shell's lines"

# --- Ctrl-C: "^C" on the line below the calendar --------------------------------------------------
robust_restart
e2e_start
e2e_wait_row 25 "ESC=QUIT"
e2e_keys C-c
robust_way_out "Ctrl-C" 255
line_is 23 " ESC=QUIT"
line_is 24 "^C"
cursor_at "1,25" "after Ctrl-C"

# --- SIGTERM and SIGHUP: the calendar as it was, the cursor below it ------------------------------
for signal in TERM HUP; do
    robust_restart
    e2e_start
    e2e_wait_row 25 "ESC=QUIT"
    e2e_keys Space
    e2e_wait_row 3 "July"
    kill -s "$signal" "$(e2e_program_pid)"
    robust_way_out "SIG$signal" $(( 128 + $(kill -l "$signal") ))
    e2e_check_screen "$E2E_LIB_DIR/screens/second_half_1991_25.txt" --scrolled 1
    cursor_at "1,25" "after SIG$signal"
done

# --- A run-time error: the report on a line of its own ----------------------------------------------
robust_full_device_error
robust_way_out "the run-time error" 101
line_is 23 " ESC=QUIT"
e2e_text | sed -n 24p | grep -Eq '^Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\. *$' ||
    e2e_fail "row 24 does not hold the report alone: $(e2e_text | sed -n 24p)"
cursor_at "1,25" "after the run-time error"

# --- A rejected mode letter: the cleared screen, the cursor at its top ----------------------------
robust_restart
e2e_start -- x
robust_way_out "the letter x" 0
cursor_at "1,1" "after the letter x"

# --- On a taller terminal nothing scrolls: the line below the picture is row 26 ------------------
robust_restart
e2e_start -r 30
e2e_wait_row 25 "ESC=QUIT"
e2e_keys Escape
robust_way_out "ESC on 30 rows" 0
e2e_check_screen "$E2E_LIB_DIR/screens/closing_25.txt"
cursor_at "1,26" "after ESC on 30 rows"

e2e_pass
