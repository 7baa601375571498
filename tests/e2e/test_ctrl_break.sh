#!/usr/bin/env bash
# Ctrl-C on the calendar screen is Ctrl-Break: "^C" at the cursor and exit code 255.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" ctrl_break

e2e_start
e2e_wait_text "ESC=QUIT"
e2e_keys C-c
e2e_expect_exit 255
e2e_text | grep -q '^\^C' || e2e_fail "no ^C on the screen"
e2e_text | grep -q 'Thanks for using' && e2e_fail "the closing screen was shown"
e2e_pass
