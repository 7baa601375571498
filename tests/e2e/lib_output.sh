# shellcheck shell=bash
# Helpers of the output end-to-end tests (year sheet files and the printer), on top of lib.sh.

# shellcheck disable=SC2034  # read by the scripts that source this file
E2E_DATA_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../data" && pwd)

# out_row ROW: the text of screen row ROW (1-based), trailing blanks removed.
out_row() { e2e_row "$1" | sed 's/[[:space:]]*$//'; }

# out_row_empty ROW: true when row ROW is blank.
out_row_empty() { [ -z "$(out_row "$1")" ]; }

# out_wait_row_empty ROW [SECONDS]: waits until row ROW is blank.
out_wait_row_empty() {
    local row=$1 limit=${2:-5}
    e2e_poll "$limit" out_row_empty "$row" || e2e_fail "row $row stayed \"$(out_row "$row")\""
}

# out_wait_same FILE EXPECTED [SECONDS]: waits until FILE has exactly the bytes of EXPECTED.
out_wait_same() {
    local file=$1 expected=$2 limit=${3:-5}
    e2e_poll "$limit" cmp -s "$file" "$expected" ||
        e2e_fail "$(basename "$file") differs from $(basename "$expected"): $(cmp "$file" "$expected" 2>&1)"
}

# out_stop: ends the session of the last program so e2e_start can run another.
out_stop() { e2e_tmux kill-session -t "$E2E_TARGET" >/dev/null 2>&1; rm -f "$E2E_DIR/.exit_code"; }

# out_export_to NAME: F on the calendar screen, NAME typed over the offered path, Enter.
out_export_to() {
    e2e_keys f
    e2e_wait_row 24 " Enter Path/File Name: "
    e2e_keys -l "$1"
    e2e_keys Enter
}

# out_refused NAME: the error line for NAME; a key dismisses it and the calendar goes on.
out_refused() {
    e2e_wait_row 24 " Error creating $1 !    <press any key>"
    e2e_keys x
    out_wait_row_empty 24
}
