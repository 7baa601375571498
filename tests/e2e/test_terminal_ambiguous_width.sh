#!/usr/bin/env bash
# Terminals that draw East Asian ambiguous-width characters two cells wide: the program asks at
# start (width_terminal.py plays the terminal on a pseudo-terminal of its own). One that answers
# "two cells" gets the narrow glyphs (frames from its line-drawing set, arrows as look-alikes); one
# that answers "one cell" and one that never answers get the ordinary glyphs, the silent one after
# the bounded wait alone. The Space typed with the answer turns the page. KESTRO1_GLYPHS decides
# instead of the question; in tmux the narrow frames read back as lines.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" terminal_ambiguous_width

FRAME_LINE=$'\xe2\x95\x90'  # ═
LINE_DRAWING=$'\x1b(0'      # xterm-256color's smacs

# run KIND [NAME=VALUE...]: the program on that kind of terminal, with that environment; its
# bytes in $E2E_DIR/KIND.out, the timings in $timings.
run() {
    local kind=$1 status
    shift
    { read -r timings; read -r status; } < <(env "$@" python3 "$E2E_LIB_DIR/width_terminal.py" \
        "$kind" "$E2E_DIR/$kind.out" "$E2E_BIN")
    [ "$status" = 0 ] || e2e_fail "$kind $*: exit status $status ($timings)"
    grep -q 'July' "$E2E_DIR/$kind.out" || e2e_fail "$kind $*: the Space typed with the answer was lost"
}
narrow_glyphs() {
    grep -q "$LINE_DRAWING" "$E2E_DIR/$1.out" && ! grep -q "$FRAME_LINE" "$E2E_DIR/$1.out" &&
        grep -q ' \^ > =INC YEAR' "$E2E_DIR/$1.out"
}
ordinary_glyphs() {
    ! grep -q "$LINE_DRAWING" "$E2E_DIR/$1.out" && grep -q "╒═══" "$E2E_DIR/$1.out"
}

run wide
narrow_glyphs wide || e2e_fail "a terminal that draws the frames two cells wide got the ordinary glyphs"
run narrow
ordinary_glyphs narrow || e2e_fail "a terminal that draws the frames one cell wide got other glyphs"
run silent
ordinary_glyphs silent || e2e_fail "a terminal that never answers got other glyphs"
case "$timings" in "question "[0-9]*" first-frame "[0-9]*) ;; *) e2e_fail "silent: $timings" ;; esac

run silent KESTRO1_GLYPHS=narrow
case "$timings" in "question -1 "*) ;; *) e2e_fail "KESTRO1_GLYPHS=narrow still asked: $timings" ;; esac
narrow_glyphs silent || e2e_fail "KESTRO1_GLYPHS=narrow gave the ordinary glyphs"
run silent KESTRO1_GLYPHS=ordinary
case "$timings" in "question -1 "*) ;; *) e2e_fail "KESTRO1_GLYPHS=ordinary still asked: $timings" ;; esac
ordinary_glyphs silent || e2e_fail "KESTRO1_GLYPHS=ordinary gave other glyphs"

# tmux answers the question itself (one cell). The narrow glyphs asked for: tmux keeps the frames
# as the line-drawing set's letters, shifted out (SO), and shows them as lines.
e2e_start -e KESTRO1_GLYPHS=narrow
e2e_wait_row 3 "lqqqqqq January qqqqqqqk lqqqqqq February qqqqqqk lqqqqqqq March qqqqqqqqk"
e2e_wait_row 23 " ^ > =INC YEAR  v < =DEC YEAR  HOME=THIS YEAR"
e2e_capture | sed -n 3p | grep -q $'\x0elqqqqqq' ||
    e2e_fail "the frames are not drawn from the line-drawing set: $(e2e_capture | sed -n 3p | cat -v)"
e2e_keys Escape
e2e_expect_exit 0 "ESC with the narrow glyphs"

e2e_pass
