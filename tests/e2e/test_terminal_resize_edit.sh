#!/usr/bin/env bash
# The terminal is resized in the middle of the path editor and of the overwrite question, smaller
# than 80 x 25 and then larger: nothing typed is lost, keys typed while it is too small still
# count, the export writes the exact sheet, and the terminal's modes are restored at the end.
# The same export on a monochrome vt100 writes the same bytes.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" terminal_resize_edit
golden="$E2E_DATA_DIR/RUVAVADU_1991.TXT"

e2e_start
e2e_wait_row 25 "ESC=QUIT"
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys -l "ab"
e2e_wait_row 24 " Enter Path/File Name: AB "
e2e_resize 60 20
e2e_wait_row 20 "kestro1 needs a terminal of 80 x 24; this one is 60 x 20"
e2e_keys -l "c"
e2e_resize 100 30
e2e_wait_row 24 " Enter Path/File Name: ABC "
e2e_text | grep -qF "kestro1 needs a terminal" && e2e_fail "the size notice stayed after the terminal grew"
e2e_keys Enter
e2e_wait_row 3 "July"
cmp -s "$E2E_DIR/ABC" "$golden" || e2e_fail "ABC differs from the 1991 sheet: $(cmp "$E2E_DIR/ABC" "$golden" 2>&1)"

# The overwrite question survives a resize as small as 40 x 10.
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: ABC "
e2e_keys Enter
e2e_wait_row 24 " Overwrite ABC ?  (Y/N)"
e2e_resize 40 10
e2e_wait_row 10 "kestro1 needs a terminal"
e2e_resize 80 25
e2e_wait_row 24 " Overwrite ABC ?  (Y/N)"
printf 'old' > "$E2E_DIR/ABC"
e2e_keys y
e2e_wait_row 3 "January"
cmp -s "$E2E_DIR/ABC" "$golden" || e2e_fail "ABC was not replaced by the whole sheet"
robust_no_temporary_files
e2e_keys Escape
robust_way_out "ESC after the resizes" 0
e2e_text | grep -qF "Thanks for using" || e2e_fail "no closing screen after ESC"

# vt100: file mode, the same bytes.
robust_restart
rm -f "$E2E_DIR/RUVAVADU.TXT"
e2e_start -t vt100 -- F
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
robust_way_out "file mode on a vt100" 0
cmp -s "$E2E_DIR/RUVAVADU.TXT" "$golden" || e2e_fail "the vt100 export differs from the 1991 sheet"

e2e_pass
