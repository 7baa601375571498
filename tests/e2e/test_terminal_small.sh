#!/usr/bin/env bash
# Terminals smaller than the picture, in tmux: every wait of the message row (the path prompt,
# the overwrite question, the printer's failure line) stands on view above the size notice with
# the cursor in it, never over the notice; the notice under the tall layout says that M gives the
# 25-row pages again; and after Esc on a terminal of a few rows the closing screen's credit and
# thank-you line stay on view with the cursor on the line below them, where the shell goes on.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" terminal_small

NOTICE="kestro1 needs a terminal of 80 x 24; this one is 80 x 16"
message_gone() { ! e2e_row_shows 15 "$1"; }
wait_message_gone() { e2e_poll 5 message_gone "$1" || e2e_fail "\"$1\" stayed on row 15"; }
cursor_on() {
    local at
    at=$(e2e_cursor)
    [ "${at#*,}" = "$1" ] || e2e_fail "$2: the cursor stands at $at (column,row), not on row $1"
}

# --- 80 x 16: the waits on view -------------------------------------------------------------------
# A FIFO nobody reads is a printer that is not ready.
mkfifo "$E2E_DIR/lpt1.fifo" || e2e_fail "mkfifo"
e2e_start -r 16 -e KESTRO1_LPT1="$E2E_DIR/lpt1.fifo"
e2e_wait_row 16 "$NOTICE"
e2e_keys f
e2e_wait_row 15 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_wait_row 16 "$NOTICE"
cursor_on 15 "the path prompt"
e2e_keys Enter
wait_message_gone "Enter Path"
e2e_keys f
e2e_wait_row 15 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
e2e_wait_row 15 " Overwrite C:\\RUVAVADU.TXT ?  (Y/N)"
e2e_wait_row 16 "$NOTICE"
e2e_keys n
wait_message_gone "Overwrite"
e2e_keys p
e2e_wait_row 15 " Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key>"
e2e_wait_row 16 "$NOTICE"
e2e_keys Space
wait_message_gone "Error sending"
e2e_keys Escape
e2e_expect_exit 0 "ESC at 80 x 16"

# --- The tall layout shrunk to 80 x 25 -------------------------------------------------------------
e2e_tmux kill-server
e2e_start -r 50
e2e_wait_row 25 "ESC=QUIT"
e2e_keys M
e2e_wait_row 50 "ESC=QUIT"
e2e_resize 80 25
e2e_wait_row 25 "kestro1 needs a terminal of 80 x 49; this one is 80 x 25; M gives 25 rows"
e2e_keys M
e2e_wait_row 25 "ESC=QUIT"
e2e_keys Escape
e2e_expect_exit 0 "ESC after the tall layout"

# --- 40 x 10 and 80 x 12: the closing screen above the prompt ---------------------------------------
for size in "40 10" "80 12"; do
    read -r cols rows <<< "$size"
    e2e_tmux kill-server
    e2e_start -r "$rows" -c "$cols"
    e2e_wait_row "$rows" "kestro1 needs"
    e2e_keys Escape
    e2e_expect_exit 0 "ESC at $cols x $rows"
    # The terminal scrolled one line to make the line below the picture: the thank-you line
    # stands on the next-to-last row, the cursor at column 1 of the last.
    e2e_row_shows $(( rows - 1 )) "Thanks for using" ||
        e2e_fail "$cols x $rows: no thank-you line above the prompt: $(e2e_text)"
    [ "$(e2e_cursor)" = "1,$rows" ] ||
        e2e_fail "$cols x $rows: the cursor stands at $(e2e_cursor), not below the closing screen"
done

e2e_pass
