#!/usr/bin/env bash
# Terminals of every kind: one without cursor addressing (dumb), an unknown type and no controlling
# terminal at all are refused with one line and exit code 1 when the keys are to come from the
# terminal, leaving it as it was; a monochrome
# vt100 shows the attributes as bold and reverse, and so does any terminal under NO_COLOR; a
# terminal of 8 colours shows the same cells as one of 256; a locale without UTF-8 gets ASCII
# look-alikes; a terminal too small shows what fits and the size needed, a resize shows everything
# again, and no trace of the notice stays when it goes.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" terminals
SCREENS="$E2E_LIB_DIR/screens"

# refused TERM MESSAGE: the program ends at once with exit code 1 and MESSAGE on the terminal.
refused() {
    e2e_tmux kill-server 2>/dev/null
    e2e_start -t "$1"
    local code
    e2e_expect_exit 1 "TERM=$1"
    e2e_wait_text "$2"
    e2e_modes_restored || e2e_fail "TERM=$1 changed the terminal's modes"
}
refused dumb 'kestro1: no terminal: terminal type "dumb" cannot address the cursor'
refused no-such-terminal 'kestro1: no terminal: unknown terminal type "no-such-terminal"'

# Keys from the terminal (standard input is one) but no controlling terminal to show the picture
# on (a new session): refused with one line, standard output untouched. (With its keys from
# standard input instead, the program runs without a terminal: test_scripts.sh.)
e2e_tmux kill-server 2>/dev/null
printf '#!/bin/sh\nexec setsid -w %q "$@" > .no_tty.out 2> .no_tty.err\n' "$E2E_BIN" > "$E2E_DIR/.no_tty"
chmod +x "$E2E_DIR/.no_tty"
bin=$E2E_BIN
E2E_BIN="$E2E_DIR/.no_tty"
e2e_start
E2E_BIN=$bin
e2e_expect_exit 1 "no controlling terminal"
grep -q '^kestro1: no terminal: ' "$E2E_DIR/.no_tty.err" ||
    e2e_fail "without a terminal stderr says: $(cat "$E2E_DIR/.no_tty.err")"
[ "$(wc -l < "$E2E_DIR/.no_tty.err")" = 1 ] || e2e_fail "the message without a terminal is not one line"
[ -s "$E2E_DIR/.no_tty.out" ] && e2e_fail "without a terminal something went to standard output"

# screen: 8 colours, so bright foregrounds are bold, and no background colour erase, so every blank
# is written; the page reads back the same, cell by cell. So do the strings of xterm-256color
# (256 colours, background colour erase) and of the Linux console (8 colours, its own cursor
# sequences), turned into cells by tmux, the year's other half included.
for term in screen xterm-256color linux; do
    e2e_tmux kill-server
    e2e_start -t "$term"
    e2e_wait_row 25 "ESC=QUIT"
    e2e_wait_row 1 "Tuesday 12-31-91  11:05:"
    e2e_check_screen "$SCREENS/first_half_1991_25.txt"
    e2e_keys Space
    e2e_wait_row 3 "July"
    e2e_check_screen "$SCREENS/second_half_1991_25.txt"
done

# Output processing the user left on (capitals for small letters, carriage return as a new line,
# tabs as blanks): the program's bytes reach the terminal as written, so the page reads back the
# same; the settings found are back at the end.
e2e_tmux kill-server
e2e_start -s "olcuc ocrnl tab3"
e2e_wait_row 25 "ESC=QUIT"
e2e_wait_row 1 "Tuesday 12-31-91  11:05:"
e2e_check_screen "$SCREENS/first_half_1991_25.txt"
e2e_keys Escape
e2e_expect_exit 0 "with output processing on"
e2e_modes_restored || e2e_fail "the output processing found is not back"

# vt100: no colours, so a monochrome display: the title and ESC=QUIT in reverse video (read back
# as black on light grey), frames and weekdays bright, today blinking.
e2e_tmux kill-server
e2e_start -t vt100
e2e_wait_row 25 "ESC=QUIT"
cat > "$E2E_DIR/vt100.txt" <<'SCREEN'
@legend B=143
@text
 3|╒══════ January ═══════╕|
@attrs
 1|                                  tttttt|
 3|ccccccctttttttttcccccccc|
 5|c                     wc|
25|tttttttttt|
SCREEN
e2e_check_screen "$E2E_DIR/vt100.txt"
e2e_keys Space
e2e_wait_row 3 "July"
cat > "$E2E_DIR/vt100_today.txt" <<'SCREEN'
@legend B=143
@cells
19 60 B
19 57 c
SCREEN
e2e_check_screen "$E2E_DIR/vt100_today.txt"

# NO_COLOR set and not empty: on a colour terminal, the looks of the vt100 (bold, reverse, blink),
# and as a monochrome display no tall layout. Set but empty, it asks for nothing.
e2e_tmux kill-server
e2e_start -r 50 -e NO_COLOR=1
e2e_wait_row 25 "ESC=QUIT"
e2e_check_screen "$E2E_DIR/vt100.txt"
e2e_keys M
e2e_wait_row 25 "ESC=QUIT"
e2e_text | sed -n 26,50p | grep -q '[^ ]' && e2e_fail "NO_COLOR: M drew the tall layout of a colour display"
e2e_tmux kill-server
e2e_start -e NO_COLOR=
e2e_wait_row 25 "ESC=QUIT"
e2e_wait_row 1 "Tuesday 12-31-91  11:05:"
e2e_check_screen "$SCREENS/first_half_1991_25.txt"

# A locale without UTF-8: frames, arrows and blanks as ASCII.
e2e_tmux kill-server
e2e_start -e LANG=C -e LC_ALL=C
e2e_wait_row 25 "ESC=QUIT"
e2e_wait_row 3 "+====== January =======+ +====== February ======+ +======= March ========+"
e2e_wait_row 4 "|  S  M  T  W  T  F  S | |  S  M  T  W  T  F  S |"
e2e_wait_row 23 " ^ > =INC YEAR  v < =DEC YEAR  HOME=THIS YEAR"

# Too small: what fits, and the size needed on the last row; keys still act; a resize shows all.
e2e_tmux kill-server
e2e_start -r 20
e2e_wait_row 20 "kestro1 needs a terminal of 80 x 24; this one is 80 x 20"
e2e_wait_row 3 "January"
e2e_keys Space
e2e_wait_row 3 "July"
e2e_resize 80 25
e2e_wait_row 25 "ESC=QUIT"
e2e_check_screen "$SCREENS/second_half_1991_25.txt"
e2e_resize 60 25
e2e_wait_row 25 "kestro1 needs a terminal of 80 x 24; this one is 60 x 25"
e2e_resize 80 25
e2e_wait_row 25 " ESC=QUIT    "
e2e_check_screen "$SCREENS/second_half_1991_25.txt"
e2e_keys Escape
e2e_expect_exit 0 "ESC after the resizes"

# The notice goes without a trace: on 50 rows M gives the whole year, a resize to 25 rows brings the
# notice, M again the 25-row page, which fits: its last row is " ESC=QUIT " and blanks, in the
# page's attributes, and stays so as the clock ticks on. (On this date the whole year's row 25 and
# the page's agree in cells under the notice, which a frame of the changed cells alone would leave.)
e2e_tmux kill-server
e2e_start -r 50 -T "2026-12-23 17:12:00"
e2e_wait_row 25 "ESC=QUIT"
e2e_keys M
e2e_wait_row 50 "ESC=QUIT"
e2e_resize 80 25
e2e_wait_row 25 "kestro1 needs a terminal of 80 x 49; this one is 80 x 25"
e2e_keys M
e2e_wait_row 3 "January"
e2e_wait_row 25 " ESC=QUIT                                                                       "
cat > "$E2E_DIR/notice_gone.txt" <<'SCREEN'
@legend k=bg:0
@text
25| ESC=QUIT                                                                       |
@attrs
25|ttttttttttkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk|
SCREEN
e2e_check_screen "$E2E_DIR/notice_gone.txt"
sleep 1.2
e2e_check_screen "$E2E_DIR/notice_gone.txt"

e2e_pass
