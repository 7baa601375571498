#!/usr/bin/env bash
# Not a test: how much the calendar costs while it waits. Runs kestro1 under tmux on the real
# clock, lets it wait with the clock line ticking, and prints the processor time it used
# (utime + stime from /proc/PID/stat) and its voluntary context switches over that time.
#
#   bash tests/e2e/measure_idle.sh build/kestro1 [SECONDS]     (default 60)
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" measure_idle
seconds=${2:-60}

# cpu_ticks PID: utime + stime in clock ticks (fields 14 and 15; the name in field 2 has no blanks).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }

e2e_start -R -r 25
e2e_wait_row 25 "ESC=QUIT"
pid=$(e2e_program_pid)
[ -n "$pid" ] || e2e_fail "no kestro1 process found"
sleep 1  # past the start-up

ticks0=$(cpu_ticks "$pid"); switches0=$(switches "$pid")
sleep "$seconds"
ticks1=$(cpu_ticks "$pid"); switches1=$(switches "$pid")

hz=$(getconf CLK_TCK)
cpu_ms=$(( (ticks1 - ticks0) * 1000 / hz ))
woke=$(( switches1 - switches0 ))
echo "kestro1 waiting ${seconds}s with the clock ticking: ${cpu_ms} ms of CPU" \
     "($(awk -v ms="$cpu_ms" -v s="$seconds" 'BEGIN { printf "%.3f", ms / (s * 10) }')% of one core)," \
     "${woke} voluntary context switches ($(awk -v n="$woke" -v s="$seconds" 'BEGIN { printf "%.1f", n / s }') a second)"
e2e_keys Escape
e2e_wait_exit > /dev/null
