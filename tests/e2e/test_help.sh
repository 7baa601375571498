#!/usr/bin/env bash
# --help, -h and --version print on standard output and end with 0, without a terminal and without
# touching the screen; an argument merely like them (-H, --helpme) keeps the rule of the mode letter.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" help

# No terminal at all: the answer all the same, nothing on standard error.
for argument in --help -h --version; do
    setsid -w "$E2E_BIN" "$argument" < /dev/null > "$E2E_DIR/out" 2> "$E2E_DIR/err"
    code=$?
    [ "$code" = 0 ] || e2e_fail "$argument without a terminal: exit status $code"
    [ -s "$E2E_DIR/err" ] && e2e_fail "$argument wrote on standard error: $(cat "$E2E_DIR/err")"
    cp "$E2E_DIR/out" "$E2E_DIR/out$argument"
done
head -n 1 "$E2E_DIR/out--help" | grep -qx 'Usage: kestro1 \[S | P | F\]' || e2e_fail "--help: $(head -n 1 "$E2E_DIR/out--help")"
cmp -s "$E2E_DIR/out--help" "$E2E_DIR/out-h" || e2e_fail "-h and --help differ"
grep -qx 'kestro1 [0-9.]* (KESTRO1.EXE V1.00)' "$E2E_DIR/out--version" || e2e_fail "--version: $(cat "$E2E_DIR/out--version")"
grep -q 'man kestro1' "$E2E_DIR/out--help" || e2e_fail "--help does not point to the manual"

# On a terminal: what stood on the screen stays, the usage follows it.
wrapper="$E2E_DIR/after_a_line.sh"
printf '#!/bin/sh\necho "a line before"\nexec "%s" "$@"\n' "$E2E_BIN" > "$wrapper"
chmod +x "$wrapper"
program=$E2E_BIN
E2E_BIN=$wrapper
e2e_start -r 50 -- --help
E2E_BIN=$program
e2e_expect_exit 0 "--help on a terminal"
[ "$(e2e_text | sed -n 1p | sed 's/ *$//')" = "a line before" ] || e2e_fail "--help cleared the screen"
[ "$(e2e_text | sed -n 2p | sed 's/ *$//')" = "Usage: kestro1 [S | P | F]" ] || e2e_fail "no usage under the line"
e2e_modes_restored || e2e_fail "--help changed the terminal's modes"

# Near misses are mode letters as ever: "-" is no mode letter, so the screen is cleared, status 0.
for argument in -H --helpme; do
    e2e_tmux kill-server
    e2e_start -- "$argument"
    e2e_expect_exit 0 "$argument"
    e2e_text | grep -q '[^ ]' && e2e_fail "$argument did not leave the cleared screen"
done
e2e_pass
