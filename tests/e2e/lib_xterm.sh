# shellcheck shell=bash
# A real xterm for the end-to-end tests, on an X server of the test's own (Xvfb on a display
# number it finds free itself, -displayfd), with kestro1 run in it under the tests' clock. Its
# cells are read from xterm's own print of its screen with attributes (printAttributes 2), which
# the MC sequence CSI i, written to the xterm's terminal, asks for; the print goes through
# printerCommand into a file of the test's directory, and screen_cells.py reads it as a capture.
# Keys go in as X key events (xdotool, allowSendEvents). Xvfb and xterm are ended however the
# test ends.
#
#   source "$(dirname "$0")/lib.sh"; source "$(dirname "$0")/lib_xterm.sh"
#   xterm_start [-t TERM] [-e NAME=VALUE]... [-- XTERM_OPTIONS...]
#   xterm_wait_row 25 "ESC=QUIT"; xterm_keys space; xterm_check_screen FILE [--ascii]
#   xterm_stop

XTERM_X_PID=""
XTERM_PID=""
XTERM_DISPLAY=""
XTERM_WINDOW=""

for tool in Xvfb xterm xdotool; do
    command -v "$tool" >/dev/null 2>&1 || e2e_fail "$tool is not installed (Debian: xvfb, xterm, xdotool)"
done

# The tmux helpers' cleanup, then the X server's and xterm's.
eval "$(declare -f e2e_cleanup | sed '1s/e2e_cleanup/xterm_cleanup_tmux/')"
e2e_cleanup() {
    xterm_stop
    xterm_cleanup_tmux
}

# xterm_stop: xterm and its X server ended (SIGTERM).
xterm_stop() {
    local pid
    for pid in "$XTERM_PID" "$XTERM_X_PID"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    XTERM_PID="" XTERM_X_PID="" XTERM_DISPLAY="" XTERM_WINDOW=""
}

# xterm_start [-t TERM] [-e NAME=VALUE]... [-- XTERM_OPTIONS...]: xterm 80 x 25 in UTF-8 (-u8,
# LANG=C.UTF-8 unless -e says otherwise) running kestro1 with TERM (default xterm-256color);
# waits for its window. Its exit code lands in $E2E_DIR/.exit_code.
xterm_start() {
    local term=xterm-256color item
    local -a env=()
    while [ $# -gt 0 ]; do
        case "$1" in
            -t) term=$2; shift 2 ;;
            -e) env+=("$2"); shift 2 ;;
            --) shift; break ;;
            *) e2e_fail "xterm_start: unknown option $1" ;;
        esac
    done
    xterm_stop
    rm -f "$E2E_DIR/.exit_code" "$E2E_DIR/.xterm_tty" "$E2E_DIR/.xterm_print"
    local display_file="$E2E_DIR/.xterm_display"
    : > "$display_file"
    # Listening on its abstract socket alone (-nolisten unix), the X server makes nothing in /tmp
    # (no /tmp/.X11-unix, socket file or lock), however it ends; xterm and xdotool reach it there.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -nolisten unix 3> "$display_file" \
        > /dev/null 2>&1 &
    XTERM_X_PID=$!
    display_known() { [ -s "$display_file" ]; }
    e2e_poll 10 display_known || e2e_fail "Xvfb did not start"
    XTERM_DISPLAY=":$(tr -d '\n' < "$display_file")"
    local inner="$E2E_DIR/.xterm_inner.sh"
    {
        echo '#!/bin/sh'
        echo "tty > $(printf %q "$E2E_DIR/.xterm_tty")"
        printf 'cd %q && env TERM=%q' "$E2E_DIR" "$term"
        for item in "${env[@]+"${env[@]}"}"; do printf ' %q' "$item"; done
        if [ -n "$E2E_LIBFAKETIME" ]; then
            printf ' LD_PRELOAD=%q FAKETIME=%q FAKETIME_SHARED=%q' "$E2E_LIBFAKETIME" \
                "@$E2E_FAKETIME_DEFAULT" "$E2E_CLOCK_SHARED"
        fi
        printf ' %q\n' "$E2E_BIN"
        printf 'echo $? > %q\nexec sleep 3600\n' "$E2E_DIR/.exit_code"
    } > "$inner"
    chmod +x "$inner"
    DISPLAY=$XTERM_DISPLAY LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -u8 -b 0 -geometry 80x25+0+0 \
        -xrm 'XTerm*allowSendEvents: true' -xrm 'XTerm*printAttributes: 2' \
        -xrm "XTerm*printerCommand: cat >> $(printf %q "$E2E_DIR/.xterm_print")" \
        "$@" -e "$inner" > /dev/null 2>&1 &
    XTERM_PID=$!
    xterm_up() {
        [ -s "$E2E_DIR/.xterm_tty" ] &&
            XTERM_WINDOW=$(DISPLAY=$XTERM_DISPLAY xdotool search --class xterm 2>/dev/null | head -n 1) &&
            [ -n "$XTERM_WINDOW" ]
    }
    e2e_poll 10 xterm_up || e2e_fail "xterm did not start"
}

# xterm_keys KEY...: X key names (space, Escape, Return, f, Up ...) typed into the xterm.
xterm_keys() {
    DISPLAY=$XTERM_DISPLAY xdotool key --window "$XTERM_WINDOW" "$@" 2>/dev/null
}

# xterm_print: the xterm's screen as it is now, with attributes, on standard output.
lines_of() { if [ -f "$1" ]; then wc -l < "$1"; else echo 0; fi; }
xterm_print() {
    local print="$E2E_DIR/.xterm_print" before
    before=$(lines_of "$print")
    printf '\033[i' > "$(cat "$E2E_DIR/.xterm_tty")"
    printed() { [ "$(lines_of "$print")" -ge $(( before + 25 )) ]; }
    e2e_poll 5 printed || e2e_fail "xterm printed no screen"
    tail -n +$(( before + 1 )) "$print" | head -n 25
}

# xterm_row ROW: the text of screen row ROW of the xterm (attributes left out).
xterm_row() {
    xterm_print | sed -n "${1}p" | sed 's/\x1b[[#][0-9;:]*[A-Za-z]\?//g; s/\r//g'
}
xterm_row_shows() { xterm_row "$1" | grep -qF -- "$2"; }

# xterm_wait_row ROW TEXT [SECONDS]
xterm_wait_row() {
    local row=$1 text=$2 limit=${3:-5}
    e2e_poll "$limit" xterm_row_shows "$row" "$text" ||
        e2e_fail "xterm: row $row did not show \"$text\" within ${limit}s; it shows \"$(xterm_row "$row")\""
}

# xterm_check_screen EXPECTED [screen_cells.py options]: the xterm's cells against EXPECTED.
xterm_check_screen() {
    local expected=$1
    shift
    xterm_print > "$E2E_DIR/.xterm_screen"
    python3 "$E2E_LIB_DIR/screen_cells.py" compare "$E2E_DIR/.xterm_screen" "$expected" "$@" ||
        e2e_fail "xterm: the screen differs from $(basename "$expected") $*"
}
