#!/usr/bin/env bash
# --help, -h and --version print on standard output and end with 0, without a terminal and without
# touching the screen; any other argument that starts with "-" is refused with one line on standard
# error and status 2, the screen untouched; an argument without "-" keeps the rule of the mode letter.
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
# The version is the one of the manual's header and of the Debian changelog, the copyright line
# the holders of debian/copyright.
source_dir="$E2E_LIB_DIR/../.."
manual=$(sed -n 's/^\.TH [^"]*"[^"]*" "kestro1 \([^"]*\)".*/\1/p' "$source_dir/man/kestro1.1")
changelog=$(sed -n '1s/^kestro1 (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")
holders=$(sed -n 's/^Copyright: //p' "$source_dir/debian/copyright")
if [ -z "$manual" ] || [ "$manual" != "$changelog" ]; then e2e_fail "manual $manual, changelog $changelog"; fi
printf 'kestro1 %s\nCopyright (C) %s\n' "$manual" "$holders" | cmp -s - "$E2E_DIR/out--version" ||
    e2e_fail "--version: $(cat "$E2E_DIR/out--version")"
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

# Any other argument that starts with "-": one line on standard error naming it, status 2, nothing
# on standard output, with no terminal as on one.
for argument in --frobnicate -v --verison --help=x -H --helpme - --; do
    setsid -w "$E2E_BIN" S "$argument" < /dev/null > "$E2E_DIR/out" 2> "$E2E_DIR/err"
    code=$?
    [ "$code" = 2 ] || e2e_fail "$argument without a terminal: exit status $code"
    [ -s "$E2E_DIR/out" ] && e2e_fail "$argument wrote on standard output: $(cat "$E2E_DIR/out")"
    [ "$(cat "$E2E_DIR/err")" = "kestro1: unrecognized option '$argument'; try 'kestro1 --help'" ] ||
        e2e_fail "$argument: $(cat "$E2E_DIR/err")"
done
E2E_BIN=$wrapper
e2e_tmux kill-server
e2e_start -r 50 -- --verison
E2E_BIN=$program
e2e_expect_exit 2 "--verison on a terminal"
[ "$(e2e_text | sed -n 1p | sed 's/ *$//')" = "a line before" ] || e2e_fail "--verison cleared the screen"
[ "$(e2e_text | sed -n 2p | sed 's/ *$//')" = "kestro1: unrecognized option '--verison'; try 'kestro1 --help'" ] ||
    e2e_fail "no refusal under the line: $(e2e_text | sed -n 2p)"
[ -z "$(e2e_text | sed -n '3,$p' | tr -d ' ')" ] || e2e_fail "more than one line for --verison"
e2e_modes_restored || e2e_fail "--verison changed the terminal's modes"

# Near misses without "-" are mode letters as ever: "h" is no mode letter, so the screen is
# cleared, status 0.
for argument in h help; do
    e2e_tmux kill-server
    e2e_start -- "$argument"
    e2e_expect_exit 0 "$argument"
    e2e_text | grep -q '[^ ]' && e2e_fail "$argument did not leave the cleared screen"
done
e2e_pass
