#!/usr/bin/env bash
# Exports on a machine shared with another user, run as root and as nobody in directories the
# test makes (a sticky world-writable one, as /tmp is, and one shared by the group users):
# links planted by another user are not followed, a followed link is named in the question, a
# replaced file keeps its group, attributes and ACL, a replace the system would refuse is refused
# before writing and the calendar goes on, the temporaries of killed runs are cleaned up, a link
# nobody puts in place of the file while the overwrite question is open is neither followed nor
# replaced, and nobody's link as root's printer file is a printer that is not there.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_output.sh"
e2e_init "${1:-}" files_shared
golden="$E2E_DATA_DIR/RUVAVADU_1991.TXT"

[ "$(id -u)" = 0 ] || e2e_skip "needs root to act as two users (setpriv) and for chattr"
for tool in setpriv setfattr getfattr setfacl getfacl chattr; do
    command -v "$tool" >/dev/null 2>&1 || e2e_fail "$tool is not installed"
done
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
as_member() { setpriv --reuid=nobody --regid=nogroup --groups=users "$@"; }  # of the group users
chmod 755 "$E2E_DIR"
# nobody cannot run a program below a directory it may not enter (a checkout in /root, or a clone
# in a directory of mktemp -d, mode 0700): the program runs from a copy in the test's own
# directory, which goes with it.
if ! mkdir "$E2E_DIR/bin" || ! cp "$E2E_BIN" "$E2E_DIR/bin/kestro1" ||
    ! chmod 755 "$E2E_DIR/bin/kestro1"; then
    e2e_fail "the program could not be copied for nobody"
fi
E2E_BIN="$E2E_DIR/bin/kestro1"

# finish: ESC leaves the calendar with exit code 0.
finish() {
    e2e_keys Escape
    e2e_expect_exit 0 "ESC"
    out_stop
}

# --- Links in a sticky world-writable directory, followed by root ---------------------------------
sticky="$E2E_DIR/sticky"
mkdir "$sticky" && chmod 1777 "$sticky"
echo precious > "$E2E_DIR/precious.txt"
as_nobody ln -s "$E2E_DIR/planted.txt" "$sticky/dangling.txt"  # no file there: no question
as_nobody ln -s "$E2E_DIR/precious.txt" "$sticky/cal.txt"      # would name the link
echo mine > "$E2E_DIR/mine.txt"
ln -s ../mine.txt "$sticky/mine.txt"                             # root's own link

e2e_start -d "$sticky"
e2e_wait_text "ESC=QUIT"
out_export_to dangling.txt
out_refused "DANGLING.TXT"
out_export_to cal.txt
out_refused "CAL.TXT"
[ ! -e "$E2E_DIR/planted.txt" ] || e2e_fail "another user's dangling link created planted.txt"
[ "$(cat "$E2E_DIR/precious.txt")" = precious ] || e2e_fail "another user's link replaced precious.txt"
out_export_to mine.txt
e2e_wait_row 24 " Overwrite $E2E_DIR/mine.txt ?  (Y/N)"
e2e_keys y
out_wait_same "$E2E_DIR/mine.txt" "$golden"
[ -L "$sticky/mine.txt" ] || e2e_fail "the followed link is no longer a link"
finish

# --- A file shared by the group users, replaced by nobody, a member -------------------------------
team="$E2E_DIR/team"
mkdir "$team" && chgrp users "$team" && chmod 775 "$team"
echo old > "$team/plan.txt"
chgrp users "$team/plan.txt" && chmod 664 "$team/plan.txt"
setfattr -n user.note -v keep "$team/plan.txt" || e2e_skip "no extended attributes on this file system"
setfacl -m u:daemon:rw "$team/plan.txt" || e2e_skip "no ACLs on this file system"
attributes=$(cd "$team" && getfattr -d -m - plan.txt)
acl=$(cd "$team" && getfacl -c plan.txt)
# Left by killed runs of nobody: the one whose process is gone goes, the live one's stays. The live
# one is nobody's sleep itself (setpriv runs it in its own place), which holds none of the test's
# output open and is ended as soon as it has served, or with the test.
gone=$(sh -c 'echo $$')
setpriv --reuid=nobody --regid=nogroup --clear-groups sleep 60 < /dev/null > /dev/null 2>&1 &
alive=$!
trap 'kill "$alive" 2>/dev/null; e2e_cleanup' EXIT
for pid in "$gone" "$alive"; do
    as_member touch -d 1990-01-01 "$team/.PLAN.TXT.kestro1-tmp-$pid-0"
done

e2e_start -u nobody:users -d "$team"
e2e_wait_text "ESC=QUIT"
out_export_to plan.txt
e2e_wait_row 24 " Overwrite PLAN.TXT ?  (Y/N)"
e2e_keys y
out_wait_same "$team/plan.txt" "$golden"
finish
kill "$alive" 2>/dev/null
[ "$(stat -c '%U:%G %a' "$team/plan.txt")" = "nobody:users 664" ] ||
    e2e_fail "plan.txt is $(stat -c '%U:%G %a' "$team/plan.txt"), not nobody:users 664"
[ "$(cd "$team" && getfattr -d -m - plan.txt)" = "$attributes" ] || e2e_fail "the attributes were not kept"
[ "$(cd "$team" && getfacl -c plan.txt)" = "$acl" ] || e2e_fail "the ACL was not kept: $(getfacl -c "$team/plan.txt")"
[ "$(ls -A "$team")" = "$(printf '%s\n' ".PLAN.TXT.kestro1-tmp-$alive-0" plan.txt)" ] ||
    e2e_fail "the temporaries beside plan.txt are not as expected: $(ls -A "$team")"

# --- Replaces the system would refuse: the old file stays and the calendar goes on -----------------
echo old > "$sticky/roots.txt" && chmod 666 "$sticky/roots.txt"
e2e_start -u nobody -d "$sticky"
e2e_wait_text "ESC=QUIT"
out_export_to roots.txt  # root's file in a sticky directory: nobody may write it, not replace it
e2e_wait_row 24 " Overwrite ROOTS.TXT ?  (Y/N)"
e2e_keys y
out_refused "ROOTS.TXT"
finish
[ "$(cat "$sticky/roots.txt")" = old ] || e2e_fail "roots.txt was replaced"

echo old > "$E2E_DIR/append.txt"
if chattr +a "$E2E_DIR/append.txt" 2>/dev/null; then
    e2e_start
    e2e_wait_text "ESC=QUIT"
    out_export_to append.txt
    e2e_wait_row 24 " Overwrite APPEND.TXT ?  (Y/N)"
    e2e_keys y
    out_refused "APPEND.TXT"
    finish
    chattr -a "$E2E_DIR/append.txt"
    [ "$(cat "$E2E_DIR/append.txt")" = old ] || e2e_fail "the append-only file was replaced"
else
    echo "note $E2E_NAME: chattr +a cannot be set here (the file system, or no CAP_LINUX_IMMUTABLE); the append-only case was not run"
fi
# --- The file the question named is the file replaced: root exports into nobody's directory ------
theirs="$E2E_DIR/theirs"
mkdir "$theirs" && chown nobody:nogroup "$theirs"
as_nobody sh -c "echo old > '$theirs/x.txt'"
echo secret > "$E2E_DIR/victim.txt" && chmod 600 "$E2E_DIR/victim.txt"
e2e_start -d "$theirs"
e2e_wait_text "ESC=QUIT"
out_export_to x.txt
e2e_wait_row 24 " Overwrite X.TXT ?  (Y/N)"
# While the question is open, nobody puts a link to root's file in place of x.txt.
as_nobody sh -c "ln -s '$E2E_DIR/victim.txt' '$theirs/.swap' && mv -T '$theirs/.swap' '$theirs/x.txt'"
e2e_keys y
out_refused "X.TXT"
finish
[ "$(cat "$E2E_DIR/victim.txt")" = secret ] || e2e_fail "the link put in place of x.txt replaced victim.txt"
[ -L "$theirs/x.txt" ] || e2e_fail "the link put in place of x.txt was replaced"

# --- The printer file: another user's link in the sticky directory is a printer not there ---------
as_nobody ln -s "$E2E_DIR/victim.txt" "$sticky/lpt1.prn"
e2e_start -e "KESTRO1_LPT1=$sticky/lpt1.prn" -- P
e2e_wait_row 24 " Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key>"
e2e_keys Escape
e2e_expect_exit 91 "ESC after the error line"
[ "$(cat "$E2E_DIR/victim.txt")" = secret ] || e2e_fail "the printer followed nobody's link to victim.txt"
out_stop

left=$(find "$E2E_DIR" "$sticky" "$theirs" -maxdepth 1 -name '*kestro1-tmp*' -printf '%f\n' | head -n 1)
[ -z "$left" ] || e2e_fail "a temporary file was left: $left"
e2e_pass
