# shellcheck shell=bash
# Shared helpers of the end-to-end tests: the real kestro1 under a private tmux server.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "${1:-}" screen_25          # the binary, a name for messages; sets up cleanup
#   e2e_start -r 25 -- S                 # start it (options below), arguments after --
#   e2e_wait_text "ESC=QUIT"             # bounded poll for text on the screen
#   e2e_keys Space                       # tmux key names
#   e2e_capture > screen.txt             # the screen with its SGR attributes (capture-pane -e)
#   e2e_check_screen expected.txt        # compare cells (screen_cells.py), diff on failure
#   e2e_expect_exit 0 "ESC"              # the program ends with this exit code, or the test fails
#   e2e_pass                             # or e2e_fail "why"
#
# Every wait is e2e_poll: a condition tried every 50 ms until it holds or its time is up.
#
# Each script gets a tmux server of its own (no configuration file) whose socket is in a fresh
# temporary directory (tmux -S: no tmux-UID directory in /tmp), which is also the program's start
# directory (drive C:), and removes both on exit.

set -u
unset TMUX  # the private server is no nested session
# The screens are read as UTF-8 whatever the caller's locale (a fresh machine has none): tmux, the
# program and the checks run in C.UTF-8. A test that wants another locale gives it with -e.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_BIN=""
E2E_NAME=""
E2E_SOCKET=""
E2E_DIR=""
E2E_TARGET="main"
E2E_FAKETIME_DEFAULT="1991-12-31 23:05:09"
E2E_CLOCK_SHARED=""

e2e_tmux() { tmux -S "$E2E_SOCKET" "$@"; }

e2e_cleanup() {
    # A killed server leaves its socket behind; it goes with the directory.
    [ -n "$E2E_SOCKET" ] && tmux -S "$E2E_SOCKET" kill-server >/dev/null 2>&1
    [ -n "$E2E_DIR" ] && rm -rf "$E2E_DIR"
    e2e_clock_remove
    return 0
}

# The faked clock's shared objects. libfaketime (0.9.10) makes a shared memory object and a
# semaphore named by the process id in every process it is loaded into that finds none named in
# FAKETIME_SHARED, and leaves both behind when the process ends (killed or not); a later process
# given the same id then cannot start. So each script makes one pair, through libfaketime itself
# in a process of its own, gives it a name of the script's own (its temporary directory's, so no
# process id can reach it), names it in FAKETIME_SHARED for every program it starts, and removes
# it when it ends, however it ends: the programs make none.
E2E_CLOCK_OBJECTS=()
e2e_clock_make() {
    local shared sem shm name
    name="kestro1-e2e-clock.${E2E_DIR##*.}"
    # shellcheck disable=SC2016  # the variable of the child, which libfaketime set
    shared=$(unset FAKETIME_SHARED
             env LD_PRELOAD="$E2E_LIBFAKETIME" FAKETIME="@$E2E_FAKETIME_DEFAULT" \
                 sh -c 'printf %s "$FAKETIME_SHARED"') || shared=""
    sem=${shared% *} shm=${shared#* }
    case "$sem $shm" in
        /faketime_sem_[0-9]*" "/faketime_shm_[0-9]*) ;;
        *) e2e_fail "libfaketime made no shared clock objects (FAKETIME_SHARED \"$shared\")" ;;
    esac
    # POSIX names: /dev/shm/NAME for shared memory, /dev/shm/sem.NAME for a semaphore.
    E2E_CLOCK_OBJECTS=("/dev/shm/sem.${sem#/}" "/dev/shm/${shm#/}" "/dev/shm/sem.$name.sem"
                       "/dev/shm/$name.shm")
    if ! mv -f "/dev/shm/sem.${sem#/}" "/dev/shm/sem.$name.sem" ||
        ! mv -f "/dev/shm/${shm#/}" "/dev/shm/$name.shm"; then
        e2e_fail "the shared clock objects could not be named $name"
    fi
    E2E_CLOCK_SHARED="/$name.sem /$name.shm"
}
e2e_clock_remove() {
    [ "${#E2E_CLOCK_OBJECTS[@]}" -gt 0 ] && rm -f "${E2E_CLOCK_OBJECTS[@]}"
    E2E_CLOCK_OBJECTS=()
}

# e2e_poll SECONDS COMMAND [ARGS...]: runs COMMAND every 50 ms until it succeeds (status 0) or
# SECONDS have passed (status 1). The one wait loop of the tests; the caller says what failed.
e2e_poll() {
    local limit=$1 tries
    shift
    tries=$(( limit * 20 ))
    while [ "$tries" -gt 0 ]; do
        "$@" && return 0
        sleep 0.05
        tries=$(( tries - 1 ))
    done
    return 1
}

e2e_fail() {
    echo "FAIL $E2E_NAME: $*"
    if [ -n "$E2E_SOCKET" ] && e2e_tmux has-session -t "$E2E_TARGET" 2>/dev/null; then
        echo "--- screen at failure ---"
        e2e_tmux capture-pane -p -t "$E2E_TARGET" 2>/dev/null
        echo "-------------------------"
    fi
    exit 1
}

e2e_pass() {
    echo "PASS $E2E_NAME"
    exit 0
}

# e2e_skip WHY: the test cannot run here (ctest counts exit code 77 as skipped).
e2e_skip() {
    echo "SKIP $E2E_NAME: $*"
    exit 77
}

# e2e_init BINARY NAME
e2e_init() {
    E2E_BIN=${1:-}
    E2E_NAME=${2:-$(basename "$0" .sh)}
    [ -x "$E2E_BIN" ] || { echo "FAIL $E2E_NAME: no kestro1 binary given ($E2E_BIN)"; exit 1; }
    case "$E2E_BIN" in /*) ;; *) E2E_BIN="$PWD/$E2E_BIN" ;; esac
    for tool in tmux faketime python3; do
        command -v "$tool" >/dev/null 2>&1 || { echo "FAIL $E2E_NAME: $tool is not installed"; exit 1; }
    done
    # libfaketime is preloaded directly rather than through the faketime wrapper, which leaves its
    # shared objects behind when it is killed; the clock's objects are the script's own (below).
    E2E_LIBFAKETIME=""
    local candidate
    for candidate in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
        [ -e "$candidate" ] && { E2E_LIBFAKETIME=$candidate; break; }
    done
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kestro1-e2e.XXXXXX") || e2e_fail "no temporary directory"
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM HUP
    # A socket's path has at most 107 bytes.
    [ "$(printf %s "$E2E_DIR/.tmux" | wc -c)" -le 107 ] ||
        e2e_fail "TMPDIR is too long for a socket in $E2E_DIR"
    E2E_SOCKET="$E2E_DIR/.tmux"
    [ -n "$E2E_LIBFAKETIME" ] && e2e_clock_make
    return 0
}

# e2e_start [-r ROWS] [-c COLS] [-t TERM] [-T FAKETIME | -R] [-e NAME=VALUE]... [-d DIR]
#           [-u USER[:GROUP,...]] [-s STTY_SETTINGS] [-- ARGS...]
#   -r/-c  terminal size (default 80 x 25)
#   -t     TERM inside the pane (default tmux-256color)
#   -T     the time the clock starts from, running on (default 1991-12-31 23:05:09); -R real time
#   -e     more environment for the program (LANG=C, KESTRO1_LPT1=...)
#   -d     the directory the program starts in (drive C:; default $E2E_DIR)
#   -u     run the program as USER (root only, with setpriv), with its own group and no other
#          groups than those listed
#   -s     terminal settings made with stty in the pane before the program starts ("olcuc")
# The program runs in $E2E_DIR; its exit code lands in $E2E_DIR/.exit_code and the pane then
# stays as the program left it (nothing more is written to it).
e2e_start() {
    local rows=25 cols=80 term=tmux-256color faketime_at=$E2E_FAKETIME_DEFAULT use_faketime=1
    local dir=$E2E_DIR user="" settings=""
    local -a env=()
    while [ $# -gt 0 ]; do
        case "$1" in
            -r) rows=$2; shift 2 ;;
            -c) cols=$2; shift 2 ;;
            -t) term=$2; shift 2 ;;
            -T) faketime_at=$2; shift 2 ;;
            -R) use_faketime=0; shift ;;
            -e) env+=("$2"); shift 2 ;;
            -d) dir=$2; shift 2 ;;
            -u) user=$2; shift 2 ;;
            -s) settings=$2; shift 2 ;;
            --) shift; break ;;
            *) e2e_fail "e2e_start: unknown option $1" ;;
        esac
    done
    rm -f "$E2E_DIR/.exit_code" "$E2E_DIR/.stty_before" "$E2E_DIR/.stty_after"
    # A sanitizer build must accept libfaketime loaded ahead of it.
    local cmd
    cmd="cd $(printf %q "$E2E_DIR") && exec env TERM=$(printf %q "$term")"
    cmd+=" ASAN_OPTIONS=verify_asan_link_order=0"
    local item
    for item in "${env[@]+"${env[@]}"}"; do cmd+=" $(printf %q "$item")"; done
    local run
    run="cd $(printf %q "$dir") && exec "
    if [ -n "$user" ]; then
        local name=${user%%:*} groups="--clear-groups"
        [ "$name" != "$user" ] && groups="--groups=${user#*:}"
        run+="setpriv --reuid=$(printf %q "$name") --regid=$(id -g "$name") $groups "
    fi
    if [ "$use_faketime" = 1 ] && [ -n "$E2E_LIBFAKETIME" ]; then
        run+="env LD_PRELOAD=$(printf %q "$E2E_LIBFAKETIME") FAKETIME=$(printf %q "@$faketime_at")"
        run+=" FAKETIME_SHARED=$(printf %q "$E2E_CLOCK_SHARED") "
    elif [ "$use_faketime" = 1 ]; then
        run+="faketime $(printf %q "$faketime_at") "
    fi
    run+="$(printf %q "$E2E_BIN")"
    for item in "$@"; do run+=" $(printf %q "$item")"; done
    # The terminal's modes are noted before and after, so tests can see them restored.
    local wrapper=""
    [ -n "$settings" ] && wrapper="stty $settings; "
    wrapper+="stty -g > .stty_before 2>/dev/null; ($run); rc=\$?; stty -g > .stty_after 2>/dev/null; echo \$rc > .exit_code; exec sleep 3600"
    cmd+=" sh -c $(printf %q "$wrapper")"
    # Right after a kill-server the old server may still be going away: a client that reaches it
    # gets "server exited unexpectedly" and starts nothing, so it tries again (for up to 2 s).
    local tries=40
    until e2e_tmux -f /dev/null new-session -d -s "$E2E_TARGET" -x "$cols" -y "$rows" "$cmd" 2>/dev/null; do
        tries=$(( tries - 1 ))
        [ "$tries" -gt 0 ] || e2e_fail "tmux could not start"
        sleep 0.05
    done
}

# e2e_faked COMMAND [ARGS...]: runs COMMAND with the clock of the tests (the default time, running
# on), outside tmux: for runs without a terminal.
e2e_faked() {
    if [ -n "$E2E_LIBFAKETIME" ]; then
        LD_PRELOAD="$E2E_LIBFAKETIME" FAKETIME="@$E2E_FAKETIME_DEFAULT" \
            FAKETIME_SHARED="$E2E_CLOCK_SHARED" "$@"
    else
        faketime "$E2E_FAKETIME_DEFAULT" "$@"
    fi
}

# The screen as text (no attributes), trailing blanks kept.
e2e_text() { e2e_tmux capture-pane -p -N -t "$E2E_TARGET"; }

# The screen with its attributes as SGR sequences, trailing blanks kept.
e2e_capture() { e2e_tmux capture-pane -p -e -N -t "$E2E_TARGET"; }

# e2e_shows TEXT: true when TEXT stands on the screen.
e2e_shows() { e2e_text | grep -qF -- "$1"; }

# e2e_row ROW: the text of screen row ROW (1-based), trailing blanks kept.
e2e_row() { e2e_text | sed -n "${1}p"; }

# e2e_row_shows ROW TEXT: true when screen row ROW contains TEXT.
e2e_row_shows() { e2e_row "$1" | grep -qF -- "$2"; }

# e2e_wait_text TEXT [SECONDS]: waits until TEXT stands on the screen (default up to 5 s).
e2e_wait_text() {
    local text=$1 limit=${2:-5}
    e2e_poll "$limit" e2e_shows "$text" || e2e_fail "\"$text\" did not appear within ${limit}s"
}

# e2e_wait_row ROW TEXT [SECONDS]: waits until screen row ROW (1-based) contains TEXT.
e2e_wait_row() {
    local row=$1 text=$2 limit=${3:-5}
    e2e_poll "$limit" e2e_row_shows "$row" "$text" ||
        e2e_fail "row $row did not show \"$text\" within ${limit}s; it shows \"$(e2e_row "$row")\""
}

# e2e_keys KEY...: tmux key names (Space, Escape, Up, Home, M, NPage, F1 ...).
e2e_keys() { e2e_tmux send-keys -t "$E2E_TARGET" "$@"; }

# e2e_ended: true once the program has ended (its exit code is written).
e2e_ended() { [ -s "$E2E_DIR/.exit_code" ]; }

# e2e_wait_exit [SECONDS]: waits for the program to end and prints its exit code.
e2e_wait_exit() {
    local limit=${1:-5}
    e2e_poll "$limit" e2e_ended || e2e_fail "the program did not end within ${limit}s"
    cat "$E2E_DIR/.exit_code"
}

# e2e_expect_exit CODE [WHAT] [SECONDS]: waits for the program to end (default up to 5 s) and
# fails unless its exit code is CODE; WHAT names the way out in the message.
e2e_expect_exit() {
    local expected=$1 what=${2:-the program} limit=${3:-5} code
    e2e_poll "$limit" e2e_ended || e2e_fail "$what: the program did not end within ${limit}s"
    code=$(cat "$E2E_DIR/.exit_code")
    [ "$code" = "$expected" ] || e2e_fail "$what ended with exit code $code, not $expected"
}

# True when the terminal's modes after the program are those it found (stty -g).
e2e_modes_restored() {
    [ -s "$E2E_DIR/.stty_before" ] && cmp -s "$E2E_DIR/.stty_before" "$E2E_DIR/.stty_after"
}

# e2e_resize COLS ROWS: the terminal changes size.
e2e_resize() { e2e_tmux resize-window -t "$E2E_TARGET" -x "$1" -y "$2"; }

# The terminal cursor as "column,row", 1-based.
e2e_cursor() {
    local xy
    xy=$(e2e_tmux display-message -p -t "$E2E_TARGET" '#{cursor_x},#{cursor_y}')
    echo "$(( ${xy%,*} + 1 )),$(( ${xy#*,} + 1 ))"
}

# e2e_check_screen EXPECTED [OPTIONS...]: compares the screen with an expectation file of
# screen_cells.py (rows of text and an attribute legend); prints the differences and fails.
e2e_check_screen() {
    local expected=$1
    shift
    local actual="$E2E_DIR/.screen"
    e2e_capture > "$actual"
    python3 "$E2E_LIB_DIR/screen_cells.py" compare "$actual" "$expected" "$@" ||
        e2e_fail "the screen differs from $(basename "$expected")"
}

# The program's process (for CPU figures and signals): the pane's shell runs it as its child
# (under faketime, the program may be faketime's child in turn).
e2e_program_pid() {
    local pid child
    pid=$(e2e_tmux display-message -p -t "$E2E_TARGET" '#{pane_pid}')
    pid=$(pgrep -P "$pid" | head -n 1)
    while [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != "kestro1" ]; do
        child=$(pgrep -P "$pid" | head -n 1)
        pid=$child
    done
    echo "$pid"
}
