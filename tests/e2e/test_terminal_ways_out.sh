#!/usr/bin/env bash
# Every way out leaves the terminal's modes (stty -g) as the program found them, also from the
# middle of the path editor and the overwrite question: a rejected mode letter, a run-time error,
# Ctrl-C at the prompt (which only cancels it) and at the question, SIGTERM and SIGHUP, ESC on a
# monochrome vt100; an existing file is untouched by each. When the terminal itself goes away the
# program ends instead of spinning on it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" terminal_ways_out

old_file() { printf 'old' > "$E2E_DIR/RUVAVADU.TXT"; }
old_file_untouched() {
    [ "$(cat "$E2E_DIR/RUVAVADU.TXT" 2>/dev/null)" = old ] || e2e_fail "$1: RUVAVADU.TXT was changed"
    robust_no_temporary_files
}

# --- A rejected mode letter: the cleared screen, exit code 0 --------------------------------------
e2e_start -- x
robust_way_out "the letter x" 0
e2e_text | grep -qF "Thanks for using" && e2e_fail "the letter x showed the closing screen"

# --- A run-time error from the calendar screen: a full device ------------------------------------
robust_full_device_error
robust_way_out "the run-time error" 101
# The report stands on a line of its own below the calendar.
e2e_text | grep -Eq 'Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}' || e2e_fail "no run-time error report"

# --- Ctrl-C at the path prompt cancels the edit; Ctrl-C on the calendar ends the program ----------
robust_restart
old_file
e2e_start
e2e_wait_row 25 "ESC=QUIT"
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys -l "x.txt"
e2e_wait_row 24 "X.TXT"
e2e_keys C-c
e2e_wait_row 24 "                                                                                "
e2e_keys C-c
robust_way_out "Ctrl-C on the calendar after Ctrl-C at the prompt" 255
e2e_text | grep -qF "^C" || e2e_fail "no ^C after Ctrl-C"
[ -e "$E2E_DIR/X.TXT" ] && e2e_fail "the cancelled prompt wrote X.TXT"
old_file_untouched "Ctrl-C at the prompt"

# --- Ctrl-C at the overwrite question ------------------------------------------------------------
robust_restart
old_file
e2e_start -- F
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
e2e_wait_row 24 " Overwrite C:\\RUVAVADU.TXT ?  (Y/N)"
e2e_keys C-c
robust_way_out "Ctrl-C at the overwrite question" 255
old_file_untouched "Ctrl-C at the question"

# --- SIGTERM while the path editor runs (cursor shown, raw modes) --------------------------------
robust_restart
old_file
e2e_start -- F
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys End
e2e_keys -l "X"
e2e_wait_row 24 "C:\\RUVAVADU.TXTX"
kill -s TERM "$(e2e_program_pid)"
robust_way_out "SIGTERM in the path editor" 143
old_file_untouched "SIGTERM in the editor"

# --- SIGHUP at the overwrite question ------------------------------------------------------------
robust_restart
old_file
e2e_start -- F
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
e2e_wait_row 24 " Overwrite C:\\RUVAVADU.TXT ?  (Y/N)"
kill -s HUP "$(e2e_program_pid)"
robust_way_out "SIGHUP at the overwrite question" 129
old_file_untouched "SIGHUP at the question"

# --- ESC on a monochrome vt100 -------------------------------------------------------------------
robust_restart
e2e_start -t vt100
e2e_wait_row 25 "ESC=QUIT"
e2e_keys M Space
e2e_wait_row 3 "July"
e2e_keys Escape
robust_way_out "ESC on a vt100" 0
e2e_text | grep -qF "Thanks for using" || e2e_fail "ESC on a vt100 did not show the closing screen"

# --- The terminal goes away: on the calendar, and in the path editor ----------------------------
# (Real time here: the faketime wrapper would die with the terminal and leave its semaphore.)
for where in calendar editor; do
    robust_restart
    old_file
    e2e_start -R
    e2e_wait_row 25 "ESC=QUIT"
    if [ "$where" = editor ]; then
        e2e_keys f
        e2e_wait_row 24 " Enter Path/File Name: "
    fi
    pid=$(e2e_program_pid)
    [ -n "$pid" ] || e2e_fail "no kestro1 process found"
    robust_restart  # the terminal closes under the program
    robust_wait_gone "$pid" 5
    old_file_untouched "the terminal going away in the $where"
done

e2e_pass
