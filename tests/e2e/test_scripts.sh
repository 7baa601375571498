#!/usr/bin/env bash
# The program in scripts and cron: standard input is no terminal, so the keys come from it,
# decoded as from a terminal, and at its end every wait takes Esc (the prompt cancels, an error
# line goes, the calendar leaves, the overwrite question is answered N).
# - With no terminal at all (setsid, as cron runs it) and TERM unset or dumb: the picture stays in
#   video memory; standard output carries the sheet alone, standard error the one line of a failed
#   job, the run-time error report or "^C"; SIGTERM ends it as ever.
# - With a terminal: the picture is shown there as usual and left under the shell, the terminal's
#   modes as found; the terminal's Ctrl-C is Ctrl-Break. A terminal that cannot show the picture
#   (TERM=dumb) leaves it in video memory.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" scripts
source "$(dirname "$0")/lib_host.sh"
sheet="$E2E_DATA_DIR/RUVAVADU_1991.TXT"
out="$E2E_DIR/.out" err="$E2E_DIR/.err"

# headless KEYS ARGS...: the program without a terminal, the keys KEYS (printf's form) on its
# standard input, TERM unset, in the start directory; its status in $code.
headless() {
    local keys=$1
    shift
    # shellcheck disable=SC2059  # the keys are printf's format
    (cd "$E2E_DIR" && printf "$keys" | e2e_faked setsid -w env -u TERM "$E2E_BIN" "$@" > "$out" 2> "$err")
    code=$?
}

# expect WHAT CODE OUT ERR: the status, standard output (a file to compare, or "empty") and
# standard error (one line, or "empty").
expect() {
    local what=$1 status=$2 stdout=$3 stderr=$4
    [ "$code" = "$status" ] || e2e_fail "$what: exit code $code, not $status (stderr: $(cat "$err"))"
    if [ "$stdout" = empty ]; then
        [ -s "$out" ] && e2e_fail "$what: standard output holds $(wc -c < "$out") bytes"
    else
        cmp -s "$out" "$stdout" || e2e_fail "$what: standard output is not $(basename "$stdout")"
    fi
    if [ "$stderr" = empty ]; then
        [ -s "$err" ] && e2e_fail "$what: standard error says: $(cat "$err")"
    else
        [ "$(cat "$err")" = "$stderr" ] || e2e_fail "$what: standard error says: $(cat "$err")"
    fi
    return 0
}

# --- No terminal at all ---------------------------------------------------------------------------
spool="$E2E_DIR/spool.prn"
headless '' P </dev/null
expect "P without a printer" 91 empty 'kestro1: Error sending C:\RUVAVADU.TXT to printer LPT1 !'
KESTRO1_LPT1=$spool headless '' P
expect "P to a printer file" 0 empty empty
cmp -s "$spool" "$E2E_DATA_DIR/LPT1_1991.PRN" || e2e_fail "P without a terminal printed other bytes"

headless '' F
expect "F with no keys" 93 empty empty
[ -e "$E2E_DIR/RUVAVADU.TXT" ] && e2e_fail "F with no keys wrote RUVAVADU.TXT"
headless 'YEAR.TXT\r' F
expect "F with a path and Enter" 0 empty empty
cmp -s "$E2E_DIR/YEAR.TXT" "$sheet" || e2e_fail "YEAR.TXT is not the sheet of 1991"
echo old > "$E2E_DIR/OLD.TXT"
headless 'old.txt\r' F
expect "F over a file, no answer" 93 empty empty
[ "$(cat "$E2E_DIR/OLD.TXT")" = old ] || e2e_fail "OLD.TXT was replaced without a Y"
headless 'old.txt\ry' F
expect "F over a file, Y" 0 empty empty
cmp -s "$E2E_DIR/OLD.TXT" "$sheet" || e2e_fail "OLD.TXT was not replaced after Y"
headless 'nodir/x.txt\r' F
expect "F to a missing directory" 92 empty 'kestro1: Error creating NODIR/X.TXT !'
# The empty path: the sheet alone on standard output, nothing of the picture with it.
headless ' \177\r' F
expect "F to standard output" 0 "$sheet" empty

# The calendar: arrow keys decoded as from a terminal (a year on and back), then F and Enter.
rm -f "$E2E_DIR/RUVAVADU.TXT"
headless '\033[A\033OB f\r' S
expect "the calendar's keys" 0 empty empty
cmp -s "$E2E_DIR/RUVAVADU.TXT" "$sheet" || e2e_fail "the calendar's F wrote no sheet of 1991"
headless '' </dev/null
expect "the calendar with no keys" 0 empty empty
# A lone Esc at the end is the Esc key, at once.
headless 'f\033' F
expect "Esc at the prompt" 93 empty empty

# Ctrl-C among the keys, a run-time error: on standard error, never on standard output.
headless '\003' S
expect "Ctrl-C" 255 empty '^C'
headless '/dev/full\ry' F
[ "$code" = 101 ] || e2e_fail "a full device: exit code $code, not 101"
grep -Eqx 'Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\.' "$err" ||
    e2e_fail "a full device: standard error says: $(cat "$err")"
[ -s "$out" ] && e2e_fail "a full device: standard output holds $(wc -c < "$out") bytes"

# A signal while it waits for input that has not ended (a FIFO whose writer stays).
mkfifo "$E2E_DIR/.keys"
sleep 60 > "$E2E_DIR/.keys" 2> /dev/null &
writer=$!
(cd "$E2E_DIR" && exec setsid -w env TERM=dumb "$E2E_BIN" < "$E2E_DIR/.keys" > "$out" 2> "$err") &
runner=$!  # setsid makes the session without a fork here: the program itself
waits_for_keys() { host_sleeps_in_poll "$runner"; }
e2e_poll 5 waits_for_keys || e2e_fail "the program does not wait for its keys"
kill -TERM "$runner"
wait "$runner"
code=$?
kill "$writer" 2> /dev/null
expect "SIGTERM while the keys have not ended" 143 empty empty

# --- A terminal, the keys from a pipe -------------------------------------------------------------
# piped NAME PRODUCER E2E_START_ARGS...: the program in the pane with PRODUCER's output (a shell
# command) as its standard input.
piped() {
    local name=$1 producer=$2
    shift 2
    printf '#!/bin/sh\n%s | exec %q "$@"\n' "$producer" "$HOST_BIN" > "$E2E_DIR/.$name"
    chmod +x "$E2E_DIR/.$name"
    E2E_BIN="$E2E_DIR/.$name"
    e2e_start "$@"
    E2E_BIN=$HOST_BIN
}

rm -f "$E2E_DIR/YEAR.TXT"
piped file_keys "printf 'YEAR.TXT\\r'" -- F
e2e_expect_exit 0 "F with its keys from a pipe"
e2e_modes_restored || e2e_fail "F from a pipe: the terminal's modes differ from those found"
e2e_wait_text "Thanks for using KESTRO1.EXE calendar utility."
cmp -s "$E2E_DIR/YEAR.TXT" "$sheet" || e2e_fail "F from a pipe wrote no sheet of 1991"
out_stop

# The terminal's Ctrl-C reaches the program as Ctrl-Break while the keys come from a pipe (the
# pipeline the foreground job of a shell with job control, which the terminal's SIGINT is for).
printf '#!/usr/bin/env bash\nexec %q "$@" < <(exec sleep 60)\n' "$HOST_BIN" > "$E2E_DIR/.open_pipe"
chmod +x "$E2E_DIR/.open_pipe"
E2E_BIN=$(HOST_BIN="$E2E_DIR/.open_pipe" host_job_wrapper)
e2e_start -- S
E2E_BIN=$HOST_BIN
e2e_wait_row 25 "ESC=QUIT"
e2e_keys C-c
e2e_expect_exit 255 "the terminal's Ctrl-C"
e2e_modes_restored || e2e_fail "Ctrl-C: the terminal's modes differ from those found"
e2e_tmux kill-server

# A terminal that cannot show the picture: it stays in video memory, the job is done.
rm -f "$E2E_DIR/YEAR.TXT"
piped dumb_keys "printf 'YEAR.TXT\\r'" -t dumb -- F
e2e_expect_exit 0 "F on a dumb terminal with its keys from a pipe"
e2e_text | grep -qF "Thanks for using" && e2e_fail "the picture was shown on a dumb terminal"
cmp -s "$E2E_DIR/YEAR.TXT" "$sheet" || e2e_fail "F on a dumb terminal wrote no sheet of 1991"
e2e_pass
