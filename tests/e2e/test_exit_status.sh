#!/usr/bin/env bash
# Started with P or F, a job that printed or wrote nothing ends with a status of its own after the
# usual closing screen: 91 the printer was not ready, 92 the file could not be created (a missing
# directory, a directory, a read-only file, drive D:), 93 the export cancelled at the prompt or at
# the overwrite question. On the calendar screen the same failures end the program with 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" exit_status

# ended WHAT STATUS: the program ended with STATUS, the closing screen shown, the modes restored.
ended() {
    e2e_expect_exit "$2" "$1" 10
    e2e_wait_text "Thanks for using KESTRO1.EXE calendar utility."
    e2e_modes_restored || e2e_fail "$1: the terminal's modes differ from those found (stty -g)"
}

# --- P: the printer is not ready -------------------------------------------------------------------
e2e_start -e "KESTRO1_LPT1=$E2E_DIR/missing/lpt1" -- P
e2e_wait_row 24 " Error sending C:\\RUVAVADU.TXT to printer LPT1 !"
e2e_keys Space
ended "P without a printer" 91

# --- F: files that cannot be created ---------------------------------------------------------------
mkdir "$E2E_DIR/SUB"
printf 'old' > "$E2E_DIR/RO.TXT"
chmod 0444 "$E2E_DIR/RO.TXT"
for path in 'c:\nodir\x.txt' 'c:\sub' 'c:\ro.txt' 'd:\x.txt'; do
    robust_restart
    e2e_start -- F
    e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
    e2e_keys -l "$path"
    e2e_keys Enter
    if [ "$path" = 'c:\ro.txt' ]; then
        e2e_wait_row 24 " Overwrite C:\\RO.TXT ?  (Y/N)"
        e2e_keys y
    fi
    e2e_wait_row 24 " Error creating "
    e2e_keys Space
    ended "F to $path" 92
done
[ "$(cat "$E2E_DIR/RO.TXT")" = old ] || e2e_fail "the read-only file was changed"

# --- F: cancelled at the prompt, declined at the question ------------------------------------------
robust_restart
e2e_start -- F
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Escape
ended "F cancelled at the prompt" 93
robust_restart
e2e_start -- F
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys -l 'c:\ro.txt'
e2e_keys Enter
e2e_wait_row 24 " Overwrite C:\\RO.TXT ?  (Y/N)"
e2e_keys n
ended "F declined at the overwrite question" 93

# --- The calendar screen: the user saw the errors and went on --------------------------------------
robust_restart
e2e_start -e "KESTRO1_LPT1=$E2E_DIR/missing/lpt1"
e2e_wait_row 25 "ESC=QUIT"
e2e_keys p
e2e_wait_row 24 " Error sending "
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Escape
e2e_wait_row 24 "                                                                                "
e2e_keys Escape
ended "failed jobs on the calendar screen" 0

e2e_pass
