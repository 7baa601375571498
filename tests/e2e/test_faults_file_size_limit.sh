#!/usr/bin/env bash
# A disk that is full for this program: a file size limit (ulimit -f) smaller than the sheet. The
# write past the limit fails like a full disk: run-time error 101, exit code 101, the terminal's
# modes restored, no temporary file left, and an existing file untouched. (The limit's signal,
# SIGXFSZ, must not kill the program on the way.)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" faults_file_size_limit

# The program under a limit of one 1024-byte block; the sheet has 2595 bytes.
limited="$E2E_DIR/kestro1-limited"
printf '#!/bin/sh\nulimit -f 1\nexec %q "$@"\n' "$E2E_BIN" > "$limited"
chmod +x "$limited"
E2E_BIN=$limited

for case in new existing; do
    robust_restart
    rm -f "$E2E_DIR/RUVAVADU.TXT"
    [ "$case" = existing ] && printf 'old' > "$E2E_DIR/RUVAVADU.TXT"
    e2e_start -- F
    e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
    e2e_keys Enter
    if [ "$case" = existing ]; then
        e2e_wait_row 24 " Overwrite C:\\RUVAVADU.TXT ?  (Y/N)"
        e2e_keys y
    fi
    robust_way_out "the file size limit ($case file)" 101
    e2e_text | grep -Eq 'Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}' || e2e_fail "no run-time error report"
    robust_no_temporary_files
    if [ "$case" = existing ]; then
        [ "$(cat "$E2E_DIR/RUVAVADU.TXT")" = old ] || e2e_fail "the existing file was changed"
    else
        [ -e "$E2E_DIR/RUVAVADU.TXT" ] && e2e_fail "a part of the sheet was left as RUVAVADU.TXT"
    fi
done

e2e_pass
