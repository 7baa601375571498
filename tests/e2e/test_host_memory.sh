#!/usr/bin/env bash
# Memory under a limit (prlimit --as=9000000 on the running program, about twice what the calendar
# maps):
# - a bracketed paste of 1 MB on the calendar is one key (the page turns once), at the path prompt
#   it is its first 60 characters, and a paste of 20 MB at the prompt is read through to the Enter
#   after it: the program keeps no more of a paste than it can mean;
# - a flood of typed keys (2 MB at the path prompt) that the program could not hold at once is
#   read as the program takes it, the Enter after it still taken: no key is lost, and the memory
#   never runs out;
# - keys without end (`yes` on standard input in mode F, a terminal typing Spaces as fast as the
#   program takes them, key_flood.py) are read no faster than the program uses them: its peak
#   memory stays a few megabytes however long the flood lasts.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" host_memory
command -v prlimit >/dev/null 2>&1 || e2e_fail "prlimit is not installed"
golden="$E2E_DATA_DIR/RUVAVADU_1991.TXT"

mkdir "$E2E_DIR/.limited"
# limit: the running program may map no more than 9000000 bytes from now on.
limit() { prlimit --pid "$(e2e_program_pid)" --as=9000000 || e2e_fail "prlimit could not set the limit"; }

# pasted FILE [-p]: the terminal sends FILE's bytes, as a bracketed paste with -p, else as typed.
pasted() {
    e2e_tmux load-buffer -b host_memory "$1"
    e2e_tmux paste-buffer ${2:+"$2"} -d -b host_memory -t "$E2E_TARGET"
}
# bytes FILE MEGABYTES TEXT: FILE holds TEXT repeated to MEGABYTES MB.
bytes() { python3 -c "import sys; open(sys.argv[1], 'w').write(sys.argv[3] * (int(sys.argv[2]) * 1048576 // len(sys.argv[3])))" "$@"; }

bytes "$E2E_DIR/.limited/1mb" 1 abcdefghij
bytes "$E2E_DIR/.limited/20mb" 20 klmnopqrst
bytes "$E2E_DIR/.limited/2mb-typed" 2 x

# --- Pastes: one key on the calendar, the first 60 characters at the prompt -----------------------
e2e_start
e2e_wait_row 25 "ESC=QUIT"
limit
pasted "$E2E_DIR/.limited/1mb" -p
e2e_wait_row 3 "July" 20
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
pasted "$E2E_DIR/.limited/1mb" -p
e2e_wait_row 24 "GHIJABCDEFGHIJ" 20
e2e_keys Enter
e2e_wait_row 3 "January" 20
name=ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ
cmp -s "$E2E_DIR/$name" "$golden" || e2e_fail "the 1 MB paste did not name the file by its first 60 characters: $(cd "$E2E_DIR" && ls)"

e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: BCDEFGHIJ"  # the path last accepted
pasted "$E2E_DIR/.limited/20mb" -p
e2e_keys Enter
name=KLMNOPQRSTKLMNOPQRSTKLMNOPQRSTKLMNOPQRSTKLMNOPQRSTKLMNOPQRST
e2e_poll 60 test -s "$E2E_DIR/$name" || e2e_fail "the Enter after a 20 MB paste was not seen within 60 s"
e2e_wait_row 3 "July" 10
out=$(cmp "$E2E_DIR/$name" "$golden" 2>&1) || e2e_fail "the file named by the 20 MB paste: $out"
e2e_keys Escape
robust_way_out "ESC after the pastes under the memory limit" 0

# --- Typed keys beyond what the memory could hold: read as they are used, none lost -------------
# 2 MB typed at the path prompt (its first 60 characters kept), then the Enter after them.
robust_restart
e2e_start
e2e_wait_row 25 "ESC=QUIT"
limit
e2e_keys f
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
pasted "$E2E_DIR/.limited/2mb-typed"
e2e_keys Enter
name=$(printf 'X%.0s' $(seq 60))
e2e_poll 60 test -s "$E2E_DIR/$name" || e2e_fail "the Enter after 2 MB of typed keys was not seen within 60 s"
e2e_wait_row 3 "July" 10
e2e_keys Escape
robust_way_out "ESC after a flood of typed keys beyond the memory limit" 0

# --- Keys without end: read as they are used ------------------------------------------------------
while read -r source arguments; do
    # shellcheck disable=SC2086  # the program's arguments, none or one
    peak=$(cd "$E2E_DIR/.limited" && python3 "$E2E_LIB_DIR/key_flood.py" "$source" 3 "$E2E_BIN" $arguments)
    if [ "$peak" -le 0 ] || [ "$peak" -ge 32768 ]; then
        e2e_fail "a flood of keys from $source: peak memory $peak kB"
    fi
done <<'FLOODS'
stdin F
terminal
FLOODS
e2e_pass
