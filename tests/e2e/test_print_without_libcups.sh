#!/usr/bin/env bash
# A machine without libcups still prints to devices and files: the program's library search
# starts in a directory of the test's own where libcups.so.2 is an empty file, so loading it
# fails as it does where the library is not installed (no privilege or mount namespace needed).
# Print mode on a printer file then gives the exact ESC/P stream, and a CUPS destination is a
# printer that is not there.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" print_without_libcups

no_cups="$E2E_DIR/no-libcups"
if ! mkdir "$no_cups" || ! : > "$no_cups/libcups.so.2"; then e2e_fail "could not make $no_cups"; fi
hidden="LD_LIBRARY_PATH=$no_cups"

spool="$E2E_DIR/spool.prn"
e2e_start -e "$hidden" -e "KESTRO1_LPT1=$spool" -- P
e2e_expect_exit 0 "print mode on a printer file" 10
out_wait_same "$spool" "$E2E_DATA_DIR/LPT1_1991.PRN"
out_stop

# cups_mapped: true when the program has libcups mapped.
cups_mapped() { grep -q 'libcups\.so' "/proc/$(e2e_program_pid)/maps"; }

# A CUPS destination without libcups: not there. With libcups to be had, the same run loads it,
# so the first check would have seen it.
for library in hidden found; do
    environment=(-e "KESTRO1_LPT1=raw")
    [ "$library" = hidden ] && environment+=(-e "$hidden")
    e2e_start "${environment[@]}" -- P
    e2e_wait_row 24 " Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key>"
    if [ "$library" = hidden ]; then
        cups_mapped && e2e_fail "libcups was loaded all the same"
    else
        cups_mapped || e2e_fail "libcups was not loaded where it is installed"
    fi
    e2e_keys Escape
    e2e_expect_exit 91 "ESC after the error line"  # P: the printer was not ready
    out_stop
done
e2e_pass
