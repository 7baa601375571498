# shellcheck shell=bash
# Helpers of the end-to-end tests of the program against its host (waits, keys, signals), on top
# of lib.sh and lib_robust.sh; sourced after e2e_init.

HOST_READERS=()
HOST_BIN=$E2E_BIN

host_cleanup() {
    local pid
    for pid in "${HOST_READERS[@]+"${HOST_READERS[@]}"}"; do kill "$pid" 2>/dev/null; done
    e2e_cleanup
}
trap host_cleanup EXIT

# host_reader FIFO OUT [fifo_reader.py options]: starts a reader of FIFO in the background (see
# fifo_reader.py); its pid is in HOST_READER.
host_reader() {
    python3 "$E2E_LIB_DIR/fifo_reader.py" "$@" &
    HOST_READER=$!
    HOST_READERS+=("$HOST_READER")
    # A FIFO without a reader is a printer that is not there: wait until the reader has it open.
    e2e_poll 2 host_has_open "$HOST_READER" "$1"
}

# host_has_open PID PATH: true when process PID has PATH open.
host_has_open() {
    local fd
    for fd in "/proc/$1/fd/"*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$2" ] && return 0
    done
    return 1
}

# host_wait_bytes FILE COUNT [SECONDS]: waits until FILE holds COUNT bytes.
host_wait_bytes() {
    local file=$1 count=$2 limit=${3:-10}
    e2e_poll "$limit" host_holds_bytes "$file" "$count" ||
        e2e_fail "$(basename "$file") holds $(stat -c %s "$file" 2>/dev/null || echo no) bytes, not $count"
}

# host_holds_bytes FILE COUNT: true when FILE holds COUNT bytes.
host_holds_bytes() { [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" = "$2" ]; }

# host_wait_polling: waits (up to 5 s) until the program sleeps in poll, the waits of the
# terminal machine, so a test acts while the program is held up, not before.
host_wait_polling() {
    local pid
    pid=$(e2e_program_pid)
    e2e_poll 5 host_sleeps_in_poll "$pid" ||
        e2e_fail "the program does not wait in poll; it sleeps in $(cat "/proc/$pid/wchan" 2>/dev/null)"
}

# host_sleeps_in_poll PID: true when process PID sleeps in poll.
host_sleeps_in_poll() {
    case "$(cat "/proc/$1/wchan" 2>/dev/null)" in
        do_sys_poll | *poll*) return 0 ;;
        *) return 1 ;;
    esac
}

# host_job_wrapper: a wrapper (as host_wrapper) that runs the program as the foreground job of
# job_shell.py, a shell with job control.
host_job_wrapper() {
    local path="$E2E_DIR/.job_shell"
    printf '#!/bin/sh\nexec python3 %q %q "$@"\n' "$E2E_LIB_DIR/job_shell.py" "$HOST_BIN" > "$path"
    chmod +x "$path"
    echo "$path"
}

# host_wrapper NAME LINE...: an executable script in the start directory whose lines run before
# `exec` of the program with the script's arguments; prints its path. Set E2E_BIN to it for
# e2e_start (and back to $HOST_BIN after). The program keeps its name, so e2e_program_pid finds it.
host_wrapper() {
    local name=$1
    shift
    local path="$E2E_DIR/.$name"
    {
        echo '#!/bin/sh'
        local line
        for line in "$@"; do echo "$line"; done
        echo "exec $(printf %q "$HOST_BIN") \"\$@\""
    } > "$path"
    chmod +x "$path"
    echo "$path"
}
