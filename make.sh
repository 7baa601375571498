#!/bin/sh
# make for a machine that may not have it yet: a bare Debian system or container (no make, no
# compiler, no git) gets the Debian package make first, installed as tools/packages.sh installs
# every package the targets need (as root, or with sudo that asks for no password; otherwise it
# names the one command to run). Then make runs here, at the top of the tree, with the arguments
# given, and each target installs the rest of what it needs.
#
#   ./make.sh run         build and start the calendar
#   ./make.sh test        build and pass every test
#   ./make.sh TARGET [VARIABLE=VALUE]...   any target of the Makefile, as make takes it
set -eu
cd "$(dirname "$0")"
if ! command -v make > /dev/null 2>&1; then
    sh tools/packages.sh make
    command -v make > /dev/null 2>&1 || {
        echo "kestro1: make is needed: install the Debian package make (or make for your system)" >&2
        exit 1
    }
fi
exec make "$@"
