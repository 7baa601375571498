#!/usr/bin/env bash
# Signals, job control and descriptor limits, on the calendar screen:
# - the asynchronous signals that end a process end the program through its one ending path
#   (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPWR, SIGXCPU, SIGSTKFLT, a real-time signal: exit
#   128 + the signal); SIGVTALRM, SIGPROF and SIGIO mean nothing and change nothing;
# - the crash signals restore the terminal and then kill the process as they would;
# - SIGTSTP hands the terminal back before the program stops, SIGSTOP does not, and either way
#   `fg` (SIGCONT) finds the program's modes set again and the screen drawn again;
# - a terminal that closes while SIGHUP is blocked ends the program instead of spinning;
# - too low a limit of open files (ulimit -n 4, 5, 6, 11, or 12 with five descriptors held from
#   the start) stops the program at once with one line that names the limit, the terminal
#   untouched; at 12 it runs, prints and writes its file.
# After each way out: the exit code, the terminal's modes (stty -g) as found, and the normal screen
# with a visible cursor.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" host_signals
source "$(dirname "$0")/lib_host.sh"

# The pane shows the normal screen and the cursor again.
screen_restored() {
    local what=$1 state
    state=$(e2e_tmux display-message -p -t "$E2E_TARGET" '#{alternate_on} #{cursor_flag}')
    [ "$state" = "0 1" ] || e2e_fail "$what: alternate screen and cursor flag are \"$state\", not \"0 1\""
}

calendar() {
    robust_restart
    e2e_start "$@"
    e2e_wait_row 25 "ESC=QUIT"
}

# --- Signals that end the program ----------------------------------------------------------------
for signal in QUIT USR1 USR2 ALRM PWR XCPU STKFLT RTMIN; do
    calendar
    kill -s "$signal" "$(e2e_program_pid)"
    robust_way_out "SIG$signal" $(( 128 + $(kill -l "$signal") ))
    screen_restored "SIG$signal"
done

# --- Signals that mean nothing to the program ----------------------------------------------------
calendar
for signal in VTALRM PROF IO; do kill -s "$signal" "$(e2e_program_pid)"; done
e2e_keys Space
e2e_wait_row 3 "July"
e2e_keys Escape
robust_way_out "ESC after SIGVTALRM, SIGPROF and SIGIO" 0

# --- Crash signals: the terminal back, then the signal's own death -------------------------------
E2E_BIN=$(host_wrapper no_core "ulimit -c 0")
for signal in SEGV BUS FPE ILL ABRT SYS TRAP; do
    calendar
    kill -s "$signal" "$(e2e_program_pid)"
    robust_way_out "SIG$signal" $(( 128 + $(kill -l "$signal") ))
    screen_restored "SIG$signal"
done
E2E_BIN=$HOST_BIN

# --- Job control: stopped and continued ----------------------------------------------------------
# stopped_calendar SIGNAL: the calendar as a shell's job (host_job_wrapper), stopped by SIGNAL;
# sets pid to the program's.
stopped_calendar() {
    E2E_BIN=$(host_job_wrapper)
    calendar
    E2E_BIN=$HOST_BIN
    pid=$(e2e_program_pid)
    kill -s "$1" "$pid"
    e2e_poll 5 test -e "$E2E_DIR/.stopped" || e2e_fail "SIG$1 did not stop the program"
}
for signal in TSTP STOP; do
    stopped_calendar "$signal"
    if [ "$signal" = TSTP ]; then
        # The program handed the terminal back before it stopped.
        cmp -s "$E2E_DIR/.stty_before" "$E2E_DIR/.stty_stopped" ||
            e2e_fail "SIGTSTP stopped the program with the terminal's modes not as found"
    fi
    e2e_wait_row 1 "[stopped]"
    : > "$E2E_DIR/.fg"
    # Continued: the calendar is drawn again and keys work at once (raw, no echo).
    e2e_wait_row 25 "ESC=QUIT"
    e2e_wait_row 3 "January"
    e2e_keys Space
    e2e_wait_row 3 "July"
    e2e_text | grep -qF "[stopped]" && e2e_fail "the screen was not drawn again after SIG$signal"
    e2e_keys Escape
    robust_way_out "ESC after SIG$signal and SIGCONT" 0
    screen_restored "ESC after SIG$signal"
done

# --- Killed while stopped, as the shell's `kill %1` does it (TERM, then CONT) --------------------
# The run ends at once (143), never stopped again from the background by SIGTTOU while it gives
# the terminal back: after SIGTSTP the terminal is the shell's already, after SIGSTOP the modes
# are put back from the background.
for signal in TSTP STOP; do
    stopped_calendar "$signal"
    kill -s TERM "$pid"
    kill -s CONT "$pid"
    robust_way_out "SIGTERM and SIGCONT after SIG$signal" 143
done

# --- Endings a pseudo-terminal of the test's own plays (ending_terminal.py) ------------------------
# CASE STATUS WITHIN: the exit status each case must end with, and where given the milliseconds
# from its last signal it must end within; none leaves anything for the shell. A terminal that
# stops reading holds off neither SIGTERM nor SIGHUP; the width answer of a slow link is waited
# for on the way out, and a second SIGTERM, 200 ms after the question, ends that wait, which would
# last until a second after it (the bound is far above any machine's reaction); a SIGTERM during
# the closing wait of an Esc ends the run as SIGTERM does.
while read -r case expected within; do
    read -r _ status _ ended _ left < <(python3 "$E2E_LIB_DIR/ending_terminal.py" "$case" "$HOST_BIN")
    [ "$status" = "$expected" ] || e2e_fail "$case: exit status $status, not $expected (ended ${ended} ms after the signal)"
    [ "$left" = 0 ] || e2e_fail "$case: $left bytes were left on the terminal for the shell"
    [ "$within" = - ] || [ "$ended" -lt "$within" ] || e2e_fail "$case: the run ended ${ended} ms after the signal"
done <<'CASES'
stalled 143 -
stalled-hup 129 -
slow 143 -
twice 143 700
closing 143 -
CASES

# --- The terminal closes while SIGHUP is blocked ---------------------------------------------------
E2E_BIN=$(host_wrapper blocked_hup \
    "exec python3 -c 'import os, signal, sys; signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGHUP]); os.execv(sys.argv[1], sys.argv[1:])' $(printf %q "$HOST_BIN") \"\$@\"")
calendar -R
E2E_BIN=$HOST_BIN
pid=$(e2e_program_pid)
grep -q '^SigBlk:.*[13579bdf]$' "/proc/$pid/status" || e2e_fail "SIGHUP is not blocked in the program"
robust_restart
robust_wait_gone "$pid" 5

# --- Descriptor limits ---------------------------------------------------------------------------
for limit in 4 5 6 11; do
    E2E_BIN=$(host_wrapper "limit_$limit" "ulimit -n $limit")
    robust_restart
    e2e_start
    E2E_BIN=$HOST_BIN
    robust_way_out "ulimit -n $limit" 1
    e2e_wait_text "kestro1: too few file descriptors (ulimit -n is $limit; kestro1 needs 12)"
    [ "$(e2e_text | grep -c '[^ ]')" = 1 ] || e2e_fail "ulimit -n $limit: more than one line on the screen"
done
# The free descriptors count, not the limit: five held from the start leave too few under 12,
# in every mode, with the same one line. (Without libfaketime, whose shared clock holds one more.)
for mode in "" F P; do
    E2E_BIN=$(host_wrapper "held_five" "ulimit -n 12" "exec 3</dev/null 4</dev/null 5</dev/null 6</dev/null 7</dev/null")
    robust_restart
    e2e_start -R -e "KESTRO1_LPT1=$E2E_DIR/lpt1.out" -- $mode
    E2E_BIN=$HOST_BIN
    robust_way_out "ulimit -n 12 with five held, mode ${mode:-calendar}" 1
    e2e_wait_text "kestro1: too few file descriptors (ulimit -n 12 less 5 held; kestro1 needs 12)"
    [ "$(e2e_text | grep -c '[^ ]')" = 1 ] || e2e_fail "five held, mode ${mode:-calendar}: more than one line on the screen"
done
: > "$E2E_DIR/lpt1.out"
# Twelve free: libfaketime's shared clock holds one more. The sheet is written to a new file, then
# over it.
E2E_BIN=$(host_wrapper limit_12 "ulimit -n 13")
calendar -e "KESTRO1_LPT1=$E2E_DIR/lpt1.out"
E2E_BIN=$HOST_BIN
e2e_keys p
e2e_wait_row 3 "July"
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
e2e_wait_row 3 "January"
first=$(stat -c %i "$E2E_DIR/RUVAVADU.TXT")
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys Enter
e2e_wait_row 24 " Overwrite"
e2e_keys y
replaced() { [ "$(stat -c %i "$E2E_DIR/RUVAVADU.TXT")" != "$first" ]; }
e2e_poll 5 replaced || e2e_fail "ulimit -n 12: the sheet file was not replaced: $(e2e_row 24)"
e2e_keys Escape
robust_way_out "ulimit -n 12" 0
cmp -s "$E2E_DIR/RUVAVADU.TXT" "$E2E_DATA_DIR/RUVAVADU_1991.TXT" || e2e_fail "ulimit -n 12: the sheet file differs"
cmp -s "$E2E_DIR/lpt1.out" "$E2E_DATA_DIR/LPT1_1991.PRN" || e2e_fail "ulimit -n 12: the printer got other bytes"

e2e_pass
