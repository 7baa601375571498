# Helpers of the output end-to-end tests (year sheet files and the printer), on top of lib.sh.

E2E_DATA_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../data" && pwd)

# out_row ROW: the text of screen row ROW (1-based), trailing blanks removed.
out_row() { e2e_text | sed -n "${1}p" | sed 's/[[:space:]]*$//'; }

# out_wait_row_empty ROW [SECONDS]: waits until row ROW is blank.
out_wait_row_empty() {
    local row=$1 limit=${2:-5} tries
    tries=$(( limit * 20 ))
    while [ "$tries" -gt 0 ]; do
        [ -z "$(out_row "$row")" ] && return 0
        sleep 0.05
        tries=$(( tries - 1 ))
    done
    e2e_fail "row $row stayed \"$(out_row "$row")\""
}

# out_wait_same FILE EXPECTED [SECONDS]: waits until FILE has exactly the bytes of EXPECTED.
out_wait_same() {
    local file=$1 expected=$2 limit=${3:-5} tries
    tries=$(( limit * 20 ))
    while [ "$tries" -gt 0 ]; do
        cmp -s "$file" "$expected" && return 0
        sleep 0.05
        tries=$(( tries - 1 ))
    done
    e2e_fail "$(basename "$file") differs from $(basename "$expected"): $(cmp "$file" "$expected" 2>&1)"
}

# out_stop: ends the session of the last program so e2e_start can run another.
out_stop() { e2e_tmux kill-session -t "$E2E_TARGET" >/dev/null 2>&1; rm -f "$E2E_DIR/.exit_code"; }
