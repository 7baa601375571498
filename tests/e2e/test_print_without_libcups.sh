#!/usr/bin/env bash
# A machine without libcups still prints to devices and files: libcups is hidden in a mount
# namespace of the test's own (root only; skipped otherwise, exit 77), then print mode on a printer
# file gives the exact ESC/P stream, and a CUPS destination is a printer that is not there.
if [ "${KESTRO1_NO_LIBCUPS:-}" != 1 ]; then
    if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null 2>&1; then
        echo "SKIP: needs root and unshare"
        exit 77
    fi
    KESTRO1_NO_LIBCUPS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" print_without_libcups

library=$(ldconfig -p | awk '/libcups\.so\.2 .*x86-64|libcups\.so\.2 / { print $NF; exit }')
[ -n "$library" ] || e2e_fail "libcups.so.2 is not installed, nothing to hide"
mount --bind /dev/null "$(readlink -f "$library")" || e2e_fail "could not hide $library"

spool="$E2E_DIR/spool.prn"
e2e_start -e "KESTRO1_LPT1=$spool" -- P
e2e_expect_exit 0 "print mode on a printer file" 10
out_wait_same "$spool" "$E2E_DATA_DIR/LPT1_1991.PRN"
out_stop

e2e_start -e "KESTRO1_LPT1=raw" -- P
e2e_wait_row 24 " Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key>"
e2e_keys Escape
e2e_expect_exit 91 "ESC after the error line"  # P: the printer was not ready
e2e_pass
