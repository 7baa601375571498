#!/usr/bin/env bash
# A year sheet written to a FIFO or a pipe whose reader stalls never holds the program for good:
# the export waits answerable, SIGTERM, SIGHUP and a closed terminal end it at once (143, 129),
# keys typed meanwhile are kept, and once the reader takes the sheet it is whole. The same for
# standard output on a FIFO (the empty path). Ctrl-C while file mode waits is noted: the sheet
# goes out whole, then the closing screen, ^C and 255. After each way out: the exit code and the
# terminal's modes (stty -g) as found, and no temporary file left.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" host_export_waits
source "$(dirname "$0")/lib_host.sh"
golden="$E2E_DATA_DIR/RUVAVADU_1991.TXT"
sheet_bytes=$(stat -c %s "$golden")
fifo="$E2E_DIR/sheet.fifo"
got="$E2E_DIR/sheet.got"
go="$E2E_DIR/sheet.go"

# stalled_export: the calendar, F, the FIFO's path and Y to the question; the reader has a full
# pipe and reads nothing until $go exists, so the program waits in the middle of the sheet.
stalled_export() {
    robust_restart
    rm -f "$fifo" "$got" "$go"
    mkfifo "$fifo" || e2e_fail "mkfifo"
    host_reader "$fifo" "$got" --pipe-size 4096 --fill --stall-until "$go"
    e2e_start "$@"
    e2e_wait_row 25 "ESC=QUIT"
    e2e_keys f
    e2e_wait_row 24 " Enter Path/File Name: "
    e2e_keys -l 'C:\SHEET.FIFO'
    e2e_keys Enter
    e2e_wait_row 24 " Overwrite "
    e2e_keys y
    host_wait_polling
}

for signal in TERM HUP; do
    stalled_export
    kill -s "$signal" "$(e2e_program_pid)"
    robust_way_out "SIG$signal while the sheet's reader stalled" $(( 128 + $(kill -l "$signal") ))
    robust_no_temporary_files
done

stalled_export -R
pid=$(e2e_program_pid)
robust_restart  # the terminal closes
robust_wait_gone "$pid" 5

# Keys typed while the reader stalls are kept; the sheet arrives whole once it reads.
stalled_export
e2e_keys Space Escape
sleep 0.3
: > "$go"
host_wait_bytes "$got" "$sheet_bytes"
robust_way_out "ESC typed while the sheet's reader stalled" 0
cmp -s "$got" "$golden" || e2e_fail "the reader did not get the exact sheet"

# Ctrl-C in file mode while the reader stalls: noted, and honoured once the sheet is out.
robust_restart
rm -f "$fifo" "$got" "$go"
mkfifo "$fifo" || e2e_fail "mkfifo"
host_reader "$fifo" "$got" --pipe-size 4096 --fill --stall-until "$go"
e2e_start -- F
e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
e2e_keys -l 'C:\SHEET.FIFO'
e2e_keys Enter
e2e_wait_row 24 " Overwrite "
e2e_keys y
host_wait_polling
e2e_keys C-c
sleep 0.3
: > "$go"
robust_break_at_the_end "Ctrl-C in file mode while the sheet's reader stalled"
host_wait_bytes "$got" "$sheet_bytes"
cmp -s "$got" "$golden" || e2e_fail "Ctrl-C in file mode cut the sheet short"

# --- Standard output on a FIFO whose reader stalls (the empty path, file mode) -------------------
for way in TERM reads; do
    robust_restart
    rm -f "$fifo" "$got" "$go"
    mkfifo "$fifo" || e2e_fail "mkfifo"
    host_reader "$fifo" "$got" --pipe-size 4096 --fill --stall-until "$go"
    E2E_BIN=$(host_wrapper stdout_fifo "exec > $(printf %q "$fifo")")
    e2e_start -- F
    E2E_BIN=$HOST_BIN
    e2e_wait_row 24 " Enter Path/File Name: C:\\RUVAVADU.TXT"
    e2e_keys Space Enter  # a blank replaces the offered path: the empty path, standard output
    host_wait_polling
    if [ "$way" = TERM ]; then
        kill -s TERM "$(e2e_program_pid)"
        robust_way_out "SIGTERM while standard output's reader stalled" 143
    else
        : > "$go"
        robust_way_out "file mode to a stalled standard output that reads again" 0
        host_wait_bytes "$got" "$sheet_bytes"
        cmp -s "$got" "$golden" || e2e_fail "standard output did not get the exact sheet"
    fi
done

e2e_pass
