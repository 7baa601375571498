#!/usr/bin/env bash
# Names as typed: letters beyond ASCII reach the disk in UTF-8 and find an existing file ignoring
# case, "..\" at C:\ stays in the start directory, names that differ only in case are refused,
# the DOS devices this PC lacks are "Error creating", drive C: stays the start directory after it
# is moved away and a link is put in its place, and ~/ is the home directory.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" files_names
golden="$E2E_DATA_DIR/RUVAVADU_1991.TXT"

start="$E2E_DIR/start"
mkdir "$start"
echo old > "$start/grüße.txt"
for name in cal.txt Cal.txt; do echo "$name" > "$start/$name"; done


home="$E2E_DIR/home"
mkdir "$home" && echo old > "$home/cal.txt"

e2e_start -d "$start" -e LANG=C.UTF-8 -e "HOME=$home"
e2e_wait_text "ESC=QUIT"

# ~/ is the home directory, as in the shell: ~/CAL.TXT, as the prompt upper-cases it, finds
# ~/cal.txt (the question names the path as typed), and a new name is created there as typed.
# shellcheck disable=SC2088  # the text typed at the prompt, not a shell path
out_export_to '~/cal.txt'
e2e_wait_row 24 " Overwrite ~/CAL.TXT ?  (Y/N)"
e2e_keys y
out_wait_same "$home/cal.txt" "$golden"
# shellcheck disable=SC2088
out_export_to '~/new.txt'
out_wait_same "$home/NEW.TXT" "$golden"

# grüße.txt pasted: GRüßE.TXT finds grüße.txt (only a-z change case at the prompt).
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: "
e2e_tmux set-buffer -- "grüße.txt"
e2e_tmux paste-buffer -p -t "$E2E_TARGET"  # bracketed when the program asks for it
e2e_wait_row 24 " Enter Path/File Name: GRüßE.TXT"
e2e_keys Enter
e2e_wait_row 24 " Overwrite GRüßE.TXT ?  (Y/N)"
e2e_keys y
out_wait_same "$start/grüße.txt" "$golden"
# A new name beyond ASCII is created in UTF-8, as typed and upper-cased.
out_export_to "größe.txt"
out_wait_same "$start/GRößE.TXT" "$golden"

# C:\..\ is C:\ itself.
out_export_to 'C:\..\..\outside.txt'
out_wait_same "$start/OUTSIDE.TXT" "$golden"
[ ! -e "$E2E_DIR/OUTSIDE.TXT" ] || e2e_fail "C:\\..\\ left the start directory"

# cal.txt and Cal.txt: which one is CAL.TXT? Neither is touched.
out_export_to cal.txt
out_refused "CAL.TXT"
[ "$(cat "$start/cal.txt")$(cat "$start/Cal.txt")" = "cal.txtCal.txt" ] || e2e_fail "a clashing name was replaced"

for device in aux com1 lpt3 'clock$'; do
    out_export_to "$device"
    out_refused "$(echo "$device" | LC_ALL=C tr '[:lower:]' '[:upper:]')"
done

# The start directory moves away and a link to another directory takes its place: C: is still
# the directory the program started in.
mkdir "$E2E_DIR/elsewhere"
mv "$start" "$E2E_DIR/moved"
ln -s elsewhere "$start"
out_export_to 'C:\HELD.TXT'
out_wait_same "$E2E_DIR/moved/HELD.TXT" "$golden"
[ -z "$(ls -A "$E2E_DIR/elsewhere")" ] || e2e_fail "the export followed the link put in place of C:"

e2e_keys Escape
e2e_expect_exit 0 "ESC"
expected=$(printf '%s\n' Cal.txt GRößE.TXT HELD.TXT OUTSIDE.TXT cal.txt grüße.txt)
[ "$(LC_ALL=C ls -A "$E2E_DIR/moved")" = "$expected" ] ||
    e2e_fail "the start directory holds $(ls -A "$E2E_DIR/moved")"
e2e_pass
