#!/usr/bin/env bash
# The calendar in a real xterm (379), read cell by cell from its own print of the screen: on a
# light theme (every cell in the calendar's own colours, none in the theme's), with -cjk_width
# (ambiguous-width characters two cells wide: the same cells as an ordinary xterm shows in a
# locale without UTF-8, the ASCII look-alikes), and on a direct-colour entry (xterm-direct: the
# PC's colours as 24-bit values). A few screens each: the first page, page turns, the path prompt.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_xterm.sh"
e2e_init "${1:-}" terminal_xterm
SCREENS="$E2E_LIB_DIR/screens"

# pages [screen_cells.py options]: the first page, the second half, the first half again, the
# path prompt, Esc at it (the other half), then Esc: the calendar's end.
prompt_gone() { ! xterm_row_shows 24 "Enter Path"; }
pages() {
    xterm_wait_row 25 "ESC=QUIT"
    xterm_check_screen "$SCREENS/first_half_1991_25.txt" "$@"
    xterm_keys space
    xterm_wait_row 3 "July"
    xterm_check_screen "$SCREENS/second_half_1991_25.txt" "$@"
    xterm_keys space
    xterm_wait_row 3 "January"
    xterm_check_screen "$SCREENS/first_half_1991_25.txt" "$@"
    xterm_keys f
    xterm_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
    xterm_print > "$E2E_DIR/.prompt"
    python3 "$E2E_LIB_DIR/screen_cells.py" compare "$E2E_DIR/.prompt" /dev/stdin "$@" <<'SCREEN' ||
@text
24| Enter Path/File Name: C:\RUVAVADU.TXT                          |
@attrs
24|wwwwwwwwwwwwwwwwwwwwwwwtttttttttttttttttttttttttttttttttttttttt|
SCREEN
        e2e_fail "xterm: the path prompt differs"
    xterm_keys Escape
    e2e_poll 5 prompt_gone || e2e_fail "xterm: the path prompt stayed after Esc"
    xterm_wait_row 3 "July"  # the calendar goes on with the other half
    xterm_check_screen "$SCREENS/second_half_1991_25.txt" "$@"
    xterm_keys Escape
    e2e_poll 5 e2e_ended || e2e_fail "xterm: ESC did not end the program"
    [ "$(cat "$E2E_DIR/.exit_code")" = 0 ] || e2e_fail "xterm: exit status $(cat "$E2E_DIR/.exit_code")"
}

# A light theme: whatever the theme, the calendar's cells are in its own colours.
xterm_start -- -bg '#FFFFF0' -fg '#102030'
pages
# A printed cell in the theme's colours has no colour of its own in the print.
xterm_start -- -bg '#FFFFF0' -fg '#102030'
xterm_wait_row 25 "ESC=QUIT"
xterm_print | grep -qE $'\x1b\\[0m[^\x1b\r]' && e2e_fail "xterm: a cell in the theme's colours"

# -cjk_width: glyphs one cell wide, cell for cell the look-alikes of an ordinary xterm in LANG=C.
xterm_start -e LANG=C -e LC_ALL=C
pages --ascii
xterm_start -- -cjk_width
pages --ascii

# A direct-colour entry: the PC's colours as 24-bit values.
xterm_start -t xterm-direct
pages

e2e_pass
