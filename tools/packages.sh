#!/bin/sh
# The Debian packages each job needs, named once: `make run`, `make test`, the other make targets
# and .ci/run ask this script before they build.
#
#   sh tools/packages.sh SET...          check the packages of these sets, install what is missing
#   sh tools/packages.sh --list SET...   print the packages of these sets, one a line
#
# Sets: make (make alone: ./make.sh installs it before it hands over to the Makefile), run (build
# and start the program), test (make test), fuzz (make fuzz: clang, the sanitizer runtime of the
# clang installed, libvterm), package (make package and its lintian check; the package build
# also needs the test set unless DEB_BUILD_OPTIONS has nocheck), autopkgtest (make
# check-installed: the packages the tests need it installs itself), lint (clang-format,
# clang-tidy, shellcheck and include-what-you-use), bench (make bench).
#
# Missing packages are installed with apt-get where that needs no password (as root, or with sudo
# that asks for none), saying which; otherwise the script stops at once with the one command that
# installs them. Without dpkg (not a Debian system) it checks nothing; KESTRO1_NO_PACKAGE_CHECK=1
# skips the check for packages installed some other way.
set -eu

# What building the program needs: the compiler, CMake, the terminfo (libtinfo: libncurses-dev)
# and CUPS headers.
build="make cmake g++ libncurses-dev libcups2-dev"

packages_of() {
    case "$1" in
        make) echo "make" ;;
        run) echo "$build" ;;
        # The tests: GoogleTest, the terminal and clock of the end-to-end tests (pgrep of procps
        # finds their programs), the terminfo entries and libvterm of the replays, the file tests'
        # attribute tools, the printer tests' own CUPS server and IPP printer (with a D-Bus bus), and a real
        # xterm on an X server of its own (Xvfb), typed into by xdotool.
        test) echo "$build ninja-build libgtest-dev tmux faketime procps python3 ncurses-term kitty-terminfo libvterm-dev attr acl e2fsprogs xvfb xterm xdotool" \
                   "cups cups-client cups-ipp-utils dbus-daemon" ;;
        fuzz) echo "make cmake clang libncurses-dev libcups2-dev libgtest-dev libvterm-dev ncurses-term" ;;
        package) echo "$build ninja-build debhelper dpkg-dev lintian" ;;
        autopkgtest) echo "autopkgtest" ;;
        lint) echo "clang-format clang-tidy shellcheck iwyu" ;;
        bench) echo "$build ninja-build libbenchmark-dev python3 ncal calcurse valgrind strace" ;;
        *) echo "tools/packages.sh: unknown set \"$1\" (make, run, test, fuzz, package, autopkgtest, lint, bench)" >&2; exit 2 ;;
    esac
}

installed() {
    [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]
}

# The packages of the sets "$@", each once, that are not installed.
missing_of() {
    seen=" "
    for set in "$@"; do
        for package in $(packages_of "$set"); do
            case "$seen" in *" $package "*) continue ;; esac
            seen="$seen$package "
            installed "$package" || printf '%s ' "$package"
        done
    done
}

# Installs the packages "$@" with apt-get, as root or through sudo without a password; fails when
# neither is possible or apt-get fails.
install() {
    if [ "$(id -u)" = 0 ]; then
        as_root=""
    elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        as_root="sudo -n"
    else
        return 1
    fi
    echo "kestro1: installing the missing Debian packages: $*"
    # A fresh machine may have no package lists yet: they are fetched when the first try fails.
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@" ||
        { $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
          $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"; }
}

# Makes sure the packages "$@" are there, or stops with the command that installs them.
ensure() {
    [ $# -eq 0 ] && return 0
    install "$@" && return 0
    echo "kestro1: these Debian packages are needed and not installed: $*" >&2
    echo "kestro1: install them with:  sudo apt-get install $*" >&2
    exit 1
}

# The sanitizer runtime of the clang installed: libclang-rt-NN-dev for clang NN.
clang_runtime() {
    major=$(clang -dumpversion 2>/dev/null | cut -d. -f1)
    [ -n "$major" ] && echo "libclang-rt-$major-dev"
}

[ $# -gt 0 ] || { echo "usage: sh tools/packages.sh [--list] SET..." >&2; exit 2; }
if [ "$1" = --list ]; then
    shift
    for set in "$@"; do packages_of "$set"; done | tr ' ' '\n' | awk 'NF && !seen[$0]++'
    exit 0
fi
for set in "$@"; do packages_of "$set" > /dev/null; done
[ "${KESTRO1_NO_PACKAGE_CHECK:-}" = 1 ] && exit 0
command -v dpkg-query > /dev/null 2>&1 || exit 0

# shellcheck disable=SC2046  # the package names are words
ensure $(missing_of "$@")
case " $* " in
    *" fuzz "*)
        runtime=$(clang_runtime) || runtime=""
        if [ -n "$runtime" ] && ! installed "$runtime"; then ensure "$runtime"; fi
        ;;
esac
