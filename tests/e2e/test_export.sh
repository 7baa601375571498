#!/usr/bin/env bash
# F on the calendar screen writes the year sheet to C:\RUVAVADU.TXT (the start directory), and
# asks before it overwrites the file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" export

sheet="$E2E_DIR/RUVAVADU.TXT"
e2e_start -T '1991-05-17 10:00:00'
e2e_wait_text "ESC=QUIT"
# entries_besides NAME: the start directory's entries other than NAME, one a line, sorted.
entries_besides() { find "$E2E_DIR" -mindepth 1 -maxdepth 1 ! -name "$1" -printf '%f\n' | LC_ALL=C sort; }
before=$(entries_besides RUVAVADU.TXT)  # the harness's own files
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
out_wait_same "$sheet" "$E2E_DATA_DIR/RUVAVADU_1991.TXT"
out_wait_row_empty 24

# The next year, declined: the 1991 sheet stays.
e2e_keys Up
e2e_wait_text "1992"
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
e2e_wait_row 24 " Overwrite C:\\RUVAVADU.TXT ?  (Y/N)"
e2e_keys n
out_wait_row_empty 24
cmp -s "$sheet" "$E2E_DATA_DIR/RUVAVADU_1991.TXT" || e2e_fail "N changed the file"

# Accepted: the file now holds 1992.
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
e2e_wait_row 24 " Overwrite C:\\RUVAVADU.TXT ?  (Y/N)"
e2e_keys Y
out_wait_row_empty 24
year_line_is_1992() { [ "$(sed -n 8p "$sheet" | tr -d '\r')" = "                                 1992" ]; }
e2e_poll 5 year_line_is_1992 || e2e_fail "the sheet was not replaced by 1992"
[ "$(wc -c < "$sheet")" -eq 2595 ] || e2e_fail "the 1992 sheet has $(wc -c < "$sheet") bytes"
[ "$(entries_besides RUVAVADU.TXT)" = "$before" ] ||
    e2e_fail "files left beside the sheet: $(ls -A "$E2E_DIR")"

e2e_keys Escape
e2e_expect_exit 0
e2e_pass
