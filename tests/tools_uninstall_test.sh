#!/usr/bin/env bash
# make uninstall after make install into a staging DESTDIR, with the install manifest gone as
# `make clean` leaves it: every installed file is removed, the program's own folder of documents
# too, and nothing else (a file of another program in the same folders, the shared folders).
#   tools_uninstall_test.sh BUILD_DIR
set -u
SOURCE="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kestro1-uninstall.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL tools_uninstall: $*"; exit 1; }
export KESTRO1_NO_PACKAGE_CHECK=1

stage=$WORK/stage prefix=/opt/kestro1
mkdir -p "$stage$prefix/bin" "$stage$prefix/share/doc/other" "$stage$prefix/share/man/man1"
echo other > "$stage$prefix/bin/other"
echo other > "$stage$prefix/share/doc/other/README"
(cd "$WORK" && find stage | LC_ALL=C sort) > "$WORK/before"

make -C "$SOURCE" --no-print-directory install BUILD="$BUILD_DIR" PREFIX="$prefix" DESTDIR="$stage" \
    > "$WORK/log" 2>&1 || fail "make install: $(cat "$WORK/log")"
[ -x "$stage$prefix/bin/kestro1" ] || fail "make install put no program in $prefix/bin"
rm -f "$BUILD_DIR/install_manifest.txt"
make -C "$SOURCE" --no-print-directory uninstall BUILD="$BUILD_DIR" PREFIX="$prefix" DESTDIR="$stage" \
    > "$WORK/log" 2>&1 || fail "make uninstall: $(cat "$WORK/log")"
(cd "$WORK" && find stage | LC_ALL=C sort) > "$WORK/after"
diff "$WORK/before" "$WORK/after" > "$WORK/diff" || fail "left behind or removed: $(cat "$WORK/diff")"
echo "PASS tools_uninstall"
