#!/usr/bin/env bash
# Every key the terminal sends arrives, in order, and nothing else is read as a key:
# - 60 characters sent in one write at the path prompt give the whole name;
# - 1000 Up keys in one write land exactly 1000 years later (by the 1901-2099 rule: 2010);
# - ten unknown sequences in one write (ESC [ 9 9 ; 9 ~) are dropped, never read as ESC;
# - two ESC keys in one read are two ESC keys (the prompt cancelled, then the calendar left);
# - a terminal's reply (OSC 11) is consumed whole, never typed into the path;
# - an arrow key split by a slow link (60 ms) is the arrow; ESCDELAY sets the delay;
# - a bracketed paste is typed text at the prompt and one key without meaning on the calendar;
# - Alt-2 (ESC 2) at the overwrite question is no answer;
# - a character code page 437 lacks rings the bell and is dropped;
# - on a clock faked to before 1970 (the steady clock then reads below zero) a lone ESC still leaves.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" host_keys
source "$(dirname "$0")/lib_host.sh"
golden="$E2E_DATA_DIR/RUVAVADU_1991.TXT"

calendar() {
    robust_restart
    e2e_start "$@"
    e2e_wait_row 25 "ESC=QUIT"
}

prompt() {
    e2e_keys f
    e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
}

# paste TEXT: TEXT as the terminal pastes it, bracketed (the program asked for that).
paste() {
    e2e_tmux set-buffer -b host_paste -- "$1"
    e2e_tmux paste-buffer -p -d -b host_paste -t "$E2E_TARGET"
}

year_title() { e2e_text | sed -n 1p | cut -c35-40; }

# --- 60 characters in one write at the prompt ----------------------------------------------------
calendar
prompt
name=ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCD.TXT  # 60 characters
e2e_keys -l "$name"
e2e_keys Enter
e2e_wait_row 3 "July"
cmp -s "$E2E_DIR/$name" "$golden" || e2e_fail "the 60-character name did not arrive whole: $(cd "$E2E_DIR" && ls)"

# --- 1000 Up keys in one write -------------------------------------------------------------------
calendar
ups=()
for _ in $(seq 1000); do ups+=(Up); done
e2e_keys "${ups[@]}"
e2e_wait_row 1 " 2010 " 10
sleep 0.3
[ "$(year_title)" = " 2010 " ] || e2e_fail "1000 Up keys ended on $(year_title), not 2010"

# --- Unknown sequences are no ESC ----------------------------------------------------------------
bytes=()
for _ in $(seq 10); do bytes+=(1b 5b 39 39 3b 39 7e); done
e2e_keys -H "${bytes[@]}"
sleep 0.3
e2e_keys Space
e2e_wait_row 3 "July"
[ -e "$E2E_DIR/.exit_code" ] && e2e_fail "unknown sequences ended the program"

# --- Two ESC keys in one read --------------------------------------------------------------------
calendar
prompt
e2e_keys -H 1b 1b
robust_way_out "two ESC keys at the prompt" 0
e2e_text | grep -qF "Thanks for using" || e2e_fail "the second ESC did not leave the calendar"

# --- A terminal's reply is no text ---------------------------------------------------------------
calendar
prompt
e2e_keys -l "AB"
e2e_keys -H 1b 5d 31 31 3b 72 67 62 3a 30 30 30 30 2f 30 30 30 30 2f 30 30 30 30 1b 5c
e2e_keys -l "C"
e2e_wait_row 24 " Enter Path/File Name: ABC "
e2e_keys Enter
e2e_wait_row 3 "July"
cmp -s "$E2E_DIR/ABC" "$golden" || e2e_fail "the OSC reply changed the path: $(cd "$E2E_DIR" && ls)"

# --- A character code page 437 lacks rings the bell and is dropped -------------------------------
bell_flag() { e2e_tmux display-message -p -t "$E2E_TARGET" '#{window_bell_flag}'; }
calendar
prompt
[ "$(bell_flag)" = 0 ] || e2e_fail "the bell rang before any key"
e2e_keys -l "D€E–F"
e2e_wait_row 24 " Enter Path/File Name: DEF "
[ "$(bell_flag)" = 1 ] || e2e_fail "no bell for a character code page 437 lacks"
e2e_keys Escape
e2e_wait_row 3 "July"

# --- An arrow key split by a slow link; ESCDELAY ---------------------------------------------------
calendar
e2e_keys -H 1b
sleep 0.06
e2e_keys -H 5b 41
e2e_wait_row 1 " 1992 "
[ -e "$E2E_DIR/.exit_code" ] && e2e_fail "a split arrow key ended the program"
calendar -e ESCDELAY=10
e2e_keys -H 1b
sleep 0.3
e2e_keys -H 5b 41
robust_way_out "ESC with ESCDELAY=10 and nothing after it for 300 ms" 0

# --- Bracketed paste -------------------------------------------------------------------------------
calendar
paste "fpm$(printf '\033')x"
e2e_wait_row 3 "July"
sleep 0.3
e2e_wait_row 3 "July"  # once: the paste was one key
[ -s "$E2E_DIR/RUVAVADU.TXT" ] && e2e_fail "a paste on the calendar ran the file export"
e2e_text | sed -n 24p | grep -qF "Enter Path" && e2e_fail "a paste on the calendar opened the path prompt"
[ -e "$E2E_DIR/.exit_code" ] && e2e_fail "a paste on the calendar ended the program"
prompt
paste "$(printf 'pasted.txt\r')"
e2e_wait_row 24 " Enter Path/File Name: PASTED.TXT "  # typed, and its line end pressed no Enter
e2e_keys Enter
e2e_wait_row 3 "January"
cmp -s "$E2E_DIR/PASTED.TXT" "$golden" || e2e_fail "the pasted path did not name the file"
e2e_keys Escape
robust_way_out "ESC after the pastes" 0

# --- Alt-2 at the overwrite question -------------------------------------------------------------
printf 'old' > "$E2E_DIR/RUVAVADU.TXT"
robust_restart
e2e_start -- F
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
e2e_wait_row 24 " Overwrite C:\\RUVAVADU.TXT ?  (Y/N)"
e2e_keys -H 1b 32
sleep 0.3
[ -e "$E2E_DIR/.exit_code" ] && e2e_fail "Alt-2 answered the question"
e2e_keys n
robust_way_out "N after Alt-2" 93  # F: the overwrite declined
[ "$(cat "$E2E_DIR/RUVAVADU.TXT")" = old ] || e2e_fail "Alt-2 replaced the file"

# --- A clock faked to before 1970: the year in range, and a lone ESC still leaves ------------------
for case in "1897-01-02 10:00:00=1901" "1969-12-31 10:00:00=1969"; do
    at=${case%=*} year=${case#*=}
    calendar -T "$at"
    year_title | grep -qF "$year" || e2e_fail "a clock of $at: the title shows $(year_title), not $year"
    e2e_keys Escape
    robust_way_out "ESC on a clock of $at" 0
done

e2e_pass
