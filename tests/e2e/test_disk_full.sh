#!/usr/bin/env bash
# A sheet written to a full device ends the program with run-time error 101 and exit code 101.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" disk_full

[ -w /dev/full ] || e2e_fail "/dev/full is not there"
e2e_start -- F
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys -l "/dev/full"
e2e_wait_row 24 "/DEV/FULL"
e2e_keys Enter
e2e_wait_row 24 " Overwrite /DEV/FULL ?  (Y/N)"
e2e_keys y
e2e_expect_exit 101
e2e_text | grep -Eq '^Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\.' || e2e_fail "no run-time error report"
e2e_text | grep -q 'Thanks for using' && e2e_fail "the closing screen was shown"
e2e_pass
