#!/usr/bin/env bash
# tools/packages.sh against stand-ins for dpkg-query, apt-get, id, sudo and clang: nothing to do
# when all is installed; as root, or with sudo that needs no password, it installs what is missing
# and says so, fetching the package lists when the first try fails; otherwise it stops at once
# with the one command to run; the fuzz set adds the sanitizer runtime of the clang installed.
set -u
SCRIPT="$(cd "$(dirname "$0")/.." && pwd)/tools/packages.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kestro1-packages.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL tools_packages: $*"; exit 1; }

# stand_ins UID SUDO(yes/no) LISTS(yes/no) INSTALLED...: a PATH where id -u gives UID, sudo -n
# works or not, apt-get install fails until apt-get update ran (LISTS no), and dpkg-query knows the
# packages named as installed. Every apt-get call is logged to $WORK/log.
stand_ins() {
    local uid=$1 sudo=$2 lists=$3
    shift 3
    rm -rf "${WORK:?}/bin" "$WORK/log" "$WORK/lists"
    mkdir -p "$WORK/bin"
    [ "$lists" = yes ] && : > "$WORK/lists"
    printf '%s\n' "$@" > "$WORK/installed"
    cat > "$WORK/bin/dpkg-query" <<STUB
#!/bin/sh
for last; do :; done
grep -qx "\$last" "$WORK/installed" && printf 'ii '
exit 0
STUB
    cat > "$WORK/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >> "$WORK/log"
case "\$*" in *update*) : > "$WORK/lists"; exit 0 ;; esac
[ -e "$WORK/lists" ]
STUB
    printf '#!/bin/sh\necho %s\n' "$uid" > "$WORK/bin/id"
    if [ "$sudo" = yes ]; then
        # shellcheck disable=SC2016  # the stand-in's own $1, $* and $@
        printf '#!/bin/sh\n[ "$1" = -n ] && shift\necho "sudo $*" >> "%s/log"\nexec "$@"\n' "$WORK" > "$WORK/bin/sudo"
    else
        printf '#!/bin/sh\nexit 1\n' > "$WORK/bin/sudo"
    fi
    printf '#!/bin/sh\necho 16.0.6\n' > "$WORK/bin/clang"
    chmod +x "$WORK"/bin/*
}

# run SET...: the script with the stand-ins first on PATH; output in $WORK/out, status in $code.
run() {
    PATH="$WORK/bin:/usr/bin:/bin" sh "$SCRIPT" "$@" > "$WORK/out" 2>&1
    code=$?
}

everything="make cmake g++ libncurses-dev libcups2-dev ninja-build libgtest-dev tmux faketime procps python3 ncurses-term kitty-terminfo libvterm-dev attr acl e2fsprogs xvfb xterm xdotool cups cups-client cups-ipp-utils dbus-daemon"

# All there: nothing said, nothing run.
# shellcheck disable=SC2086  # the package names are words
stand_ins 1000 no yes $everything
run test
[ "$code" = 0 ] || fail "all installed: status $code: $(cat "$WORK/out")"
[ -s "$WORK/out" ] && fail "all installed, yet it said: $(cat "$WORK/out")"
[ -e "$WORK/log" ] && fail "all installed, yet apt-get ran"

# As root on a fresh machine: says what it installs, fetches the lists, installs only the missing.
stand_ins 0 no no make cmake g++ libncurses-dev libcups2-dev ninja-build python3 attr acl e2fsprogs xvfb xterm xdotool cups cups-client cups-ipp-utils dbus-daemon
run test
[ "$code" = 0 ] || fail "as root: status $code: $(cat "$WORK/out")"
grep -qx "kestro1: installing the missing Debian packages: libgtest-dev tmux faketime procps ncurses-term kitty-terminfo libvterm-dev" "$WORK/out" ||
    fail "as root it said: $(cat "$WORK/out")"
if [ "$(grep -c 'apt-get install' "$WORK/log")" != 2 ] || ! grep -q 'apt-get update' "$WORK/log"; then
    fail "as root without package lists apt-get ran: $(cat "$WORK/log")"
fi
grep -q 'install -y -q --no-install-recommends libgtest-dev tmux faketime procps ncurses-term kitty-terminfo libvterm-dev$' "$WORK/log" ||
    fail "as root apt-get was asked for: $(cat "$WORK/log")"

# A user with sudo that asks for no password: through sudo.
stand_ins 1000 yes yes make cmake g++ libcups2-dev
run run
[ "$code" = 0 ] || fail "with sudo: status $code: $(cat "$WORK/out")"
grep -q '^sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libncurses-dev$' "$WORK/log" ||
    fail "with sudo the log reads: $(cat "$WORK/log" 2>/dev/null)"

# A user without: stops at once, with the one command, and installs nothing.
stand_ins 1000 no yes make cmake
run run
[ "$code" = 1 ] || fail "without sudo: status $code"
grep -qx 'kestro1: install them with:  sudo apt-get install g++ libncurses-dev libcups2-dev' "$WORK/out" ||
    fail "without sudo it said: $(cat "$WORK/out")"
[ -e "$WORK/log" ] && fail "without sudo apt-get ran: $(cat "$WORK/log")"

# The fuzz set: the sanitizer runtime of the clang found, whatever its version.
stand_ins 0 no yes make cmake clang libncurses-dev libcups2-dev libgtest-dev libvterm-dev ncurses-term
run fuzz
[ "$code" = 0 ] || fail "fuzz: status $code: $(cat "$WORK/out")"
grep -q 'apt-get install -y -q --no-install-recommends libclang-rt-16-dev$' "$WORK/log" ||
    fail "fuzz installed: $(cat "$WORK/log" 2>/dev/null)"

# The list, each package once; an unknown set is refused.
PATH="$WORK/bin:/usr/bin:/bin" sh "$SCRIPT" --list run test > "$WORK/out"
if [ -n "$(sort "$WORK/out" | uniq -d)" ] || [ "$(wc -l < "$WORK/out")" != 24 ]; then
    fail "--list run test gives: $(tr '\n' ' ' < "$WORK/out")"
fi
run nonsense
[ "$code" = 2 ] || fail "an unknown set: status $code"

# ./make.sh on a machine without make: make installed first (the lists fetched), then make run at
# the top of the tree with the arguments given. A PATH of stand-ins and the few tools it needs.
stand_ins 0 no no
for tool in sh dirname cat env chmod; do ln -s "$(command -v "$tool")" "$WORK/bin/$tool"; done
# Once the package lists are there, apt-get "installs" a make that says how it was run.
cat > "$WORK/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >> "$WORK/log"
case "\$*" in *update*) : > "$WORK/lists"; exit 0 ;; esac
[ -e "$WORK/lists" ] || exit 1
printf '#!/bin/sh\\necho "make \$* in \$PWD"\\n' > "$WORK/bin/make"
chmod +x "$WORK/bin/make"
STUB
top=$(dirname "$SCRIPT")/..
top=$(cd "$top" && pwd)
(cd "$WORK" && PATH="$WORK/bin" sh "$top/make.sh" test JOBS=3) > "$WORK/out" 2>&1
code=$?
[ "$code" = 0 ] || fail "make.sh without make: status $code: $(cat "$WORK/out")"
grep -q 'apt-get install -y -q --no-install-recommends make$' "$WORK/log" ||
    fail "make.sh without make: apt-get was asked for: $(cat "$WORK/log")"
grep -qx "make test JOBS=3 in $top" "$WORK/out" || fail "make.sh without make said: $(cat "$WORK/out")"

echo "PASS tools_packages"
