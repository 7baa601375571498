#!/usr/bin/env bash
# The end-to-end scripts leave nothing behind, however their programs and they themselves end:
# the programs under the faked clock make no shared objects of their own in /dev/shm
# (libfaketime's are named by the process id, and a later process given that id could not
# start), and the pair of the script's own goes with it, and so does its tmux server's socket,
# also when the script is ended by a signal or fails: tmux makes no directory of its own
# (tmux-UID in TMUX_TMPDIR or /tmp). The X server of the real xterm's tests makes nothing in
# /tmp (no /tmp/.X11-unix, socket or lock).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_xterm.sh"
e2e_init "${1:-}" leaves_nothing

# no_objects_of PID WHAT: nothing in /dev/shm named by process PID.
no_objects_of() {
    local left
    left=$(find /dev/shm -maxdepth 1 \( -name "*_$1" -o -name "*_$1.*" \) -printf '%f ' 2>/dev/null)
    [ -z "$left" ] || e2e_fail "$2 left $left in /dev/shm"
}

# A program that ends by itself, and one that is killed.
e2e_start
e2e_wait_row 25 "ESC=QUIT"
pid=$(e2e_program_pid)
e2e_keys Escape
e2e_expect_exit 0 "ESC"
no_objects_of "$pid" "a program that ended by itself"
e2e_tmux kill-server
e2e_start
e2e_wait_row 25 "ESC=QUIT"
pid=$(e2e_program_pid)
kill -KILL "$pid"
e2e_poll 5 e2e_ended || e2e_fail "the killed program did not end"
no_objects_of "$pid" "a killed program"

# A script that passes, one ended by SIGTERM while its program runs, and one that fails: neither
# its program, nor its own clock objects, nor anything in TMUX_TMPDIR (here an empty directory
# of this test's, where tmux would make its tmux-UID) stays behind.
for ending in 'e2e_pass' 'kill -TERM $$' 'e2e_fail "on purpose"'; do
    state="$E2E_DIR/nested"
    rm -rf "$state" && mkdir -p "$state/tmux"
    TMUX_TMPDIR="$state/tmux" bash -c '
        source "$1/lib.sh"
        e2e_init "$2" nested
        echo "$E2E_CLOCK_SHARED" > "$3/shared"
        e2e_start
        e2e_wait_row 25 "ESC=QUIT"
        e2e_program_pid > "$3/pid"
        eval "$4"
    ' nested "$E2E_LIB_DIR" "$E2E_BIN" "$state" "$ending" > /dev/null 2>&1
    [ -s "$state/pid" ] || e2e_fail "the script to be ended ($ending) did not start its program"
    no_objects_of "$(cat "$state/pid")" "a script ended by $ending"
    read -r -a names < "$state/shared"
    for name in "${names[@]}"; do
        if [ -e "/dev/shm/${name#/}" ] || [ -e "/dev/shm/sem.${name#/}" ]; then
            e2e_fail "a script ended by $ending left its clock object $name"
        fi
    done
    [ -z "$(ls -A "$state/tmux")" ] ||
        e2e_fail "a script ended by $ending left $(ls -A "$state/tmux") in TMUX_TMPDIR"
done

# The X server of a real xterm: while it runs, no socket or lock of its display in /tmp that was
# not there before, and no /tmp/.X11-unix once it has gone where there was none.
x_entries() { LC_ALL=C ls -d /tmp/.X11-unix /tmp/.X11-unix/* /tmp/.X*-lock 2>/dev/null; }
x_made() { comm -13 <(echo "$x_before") <(x_entries) | grep -Fx "$@"; }
x_before=$(x_entries)
xterm_start
display=${XTERM_DISPLAY#:}
made=$(x_made -e /tmp/.X11-unix -e "/tmp/.X11-unix/X$display" -e "/tmp/.X$display-lock" |
       tr '\n' ' ')
[ -z "$made" ] || e2e_fail "the X server of display :$display made $made"
xterm_stop
[ -z "$(x_made /tmp/.X11-unix)" ] || e2e_fail "the X server left /tmp/.X11-unix"
e2e_pass
