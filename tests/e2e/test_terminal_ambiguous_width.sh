#!/usr/bin/env bash
# Terminals that draw East Asian ambiguous-width characters two cells wide: the program asks at
# start (width_terminal.py plays the terminal on a pseudo-terminal of its own), in the one write of
# its first page, which therefore never waits for the answers: how wide a frame character is, and
# how wide the lines of the line-drawing set are. One that answers "two cells" to both, as xterm
# -cjk_width does, gets the picture again in the ASCII look-alikes; one that draws its
# line-drawing set one cell wide gets the frames from that set (arrows as look-alikes). One that
# answers "one cell" and one that never answers keep the ordinary glyphs. The Space typed with
# the answers turns the page. Answers that come after the program was told to end are waited for,
# so they never reach the shell. KESTRO1_GLYPHS decides instead of the first question; in tmux the
# narrow frames read back as lines.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" terminal_ambiguous_width

FRAME_LINE=$'\xe2\x95\x90'  # ═
LINE_DRAWING=$'\x1b(0'      # xterm-256color's smacs
PAGE_END=' ESC=QUIT '       # the last words of the calendar page

# run KIND [NAME=VALUE...]: the program on that kind of terminal, with that environment; its
# bytes in $E2E_DIR/KIND.out, the timings and write calls in $timings, the bytes left for the
# shell in $left, its exit status in $status. A run whose first page came with a clock tick is
# made again, so its write calls count the page's alone.
run() {
    local kind=$1 _
    shift
    for _ in 1 2 3; do
        { read -r timings; [ "$kind" = late ] && read -r _ left; read -r status; } < <(
            env "$@" python3 "$E2E_LIB_DIR/width_terminal.py" "$kind" "$E2E_DIR/$kind.out" "$E2E_BIN")
        case "$timings" in *" writes -1") ;; *) break ;; esac
    done
    case "$timings" in
        *" writes 1") ;;
        *" writes -2") echo "note: this system does not count write calls (/proc/PID/io)" ;;
        *) e2e_fail "$kind $*: the first page came in more than one write ($timings)" ;;
    esac
    [ "$kind" = late ] && return
    [ "$status" = 0 ] || e2e_fail "$kind $*: exit status $status ($timings)"
    grep -q 'July' "$E2E_DIR/$kind.out" || e2e_fail "$kind $*: the Space typed with the answer was lost"
}
narrow_glyphs() {
    grep -q "$LINE_DRAWING" "$1" && ! grep -q "$FRAME_LINE" "$1" && grep -q ' \^ > =INC YEAR' "$1"
}
ascii_glyphs() {
    ! grep -q "$LINE_DRAWING" "$1" && ! grep -q "$FRAME_LINE" "$1" && grep -q '+===' "$1" &&
        grep -q ' \^ > =INC YEAR' "$1"
}
ordinary_glyphs() {
    ! grep -q "$LINE_DRAWING" "$1" && grep -q "╒═══" "$1"
}
# split OUT: the bytes to the end of the first page in OUT.first, what came after it (the picture
# drawn again, the second half, the picture left) in OUT.after.
split() {
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); end = sys.argv[2].encode()
i = d.find(end) + len(end) if end in d else len(d)
open(sys.argv[1] + ".first", "wb").write(d[:i]); open(sys.argv[1] + ".after", "wb").write(d[i:])' \
        "$1" "$PAGE_END"
}

run wide
split "$E2E_DIR/wide.out"
ordinary_glyphs "$E2E_DIR/wide.out.first" || e2e_fail "the first page did not go out before the answer"
ascii_glyphs "$E2E_DIR/wide.out.after" ||
    e2e_fail "a terminal that draws frames and line drawing two cells wide was not given the look-alikes"
run wide-lines-narrow
split "$E2E_DIR/wide-lines-narrow.out"
narrow_glyphs "$E2E_DIR/wide-lines-narrow.out.after" ||
    e2e_fail "a terminal that draws its line-drawing set one cell wide was not given its lines"
run narrow
ordinary_glyphs "$E2E_DIR/narrow.out" || e2e_fail "a terminal that draws the frames one cell wide got other glyphs"
run silent
ordinary_glyphs "$E2E_DIR/silent.out" || e2e_fail "a terminal that never answers got other glyphs"
case "$timings" in "question "[0-9]*" first-frame "[0-9]*) ;; *) e2e_fail "silent: $timings" ;; esac

# Told to end (SIGTERM) just after its first page, the answer coming a moment later: the program
# takes it before it gives the terminal back.
run late
[ "$status" = 143 ] || e2e_fail "late: exit status $status ($timings)"
[ "$left" = 0 ] || e2e_fail "late: the answer to the width question was left for the shell ($left bytes)"

# KESTRO1_GLYPHS=narrow: glyphs one cell wide, the line-drawing set only once the terminal shows
# it to be (it is asked about that alone).
run silent KESTRO1_GLYPHS=narrow
case "$timings" in "question "[0-9]*) ;; *) e2e_fail "KESTRO1_GLYPHS=narrow did not ask about the lines: $timings" ;; esac
ascii_glyphs "$E2E_DIR/silent.out" || e2e_fail "KESTRO1_GLYPHS=narrow gave glyphs not known to be one cell wide"
run wide KESTRO1_GLYPHS=narrow
ascii_glyphs "$E2E_DIR/wide.out" || e2e_fail "KESTRO1_GLYPHS=narrow drew the wide line-drawing set"
run narrow KESTRO1_GLYPHS=narrow
split "$E2E_DIR/narrow.out"
narrow_glyphs "$E2E_DIR/narrow.out.after" || e2e_fail "KESTRO1_GLYPHS=narrow left out a narrow line-drawing set"
run silent KESTRO1_GLYPHS=ordinary
case "$timings" in "question -1 "*) ;; *) e2e_fail "KESTRO1_GLYPHS=ordinary still asked: $timings" ;; esac
ordinary_glyphs "$E2E_DIR/silent.out" || e2e_fail "KESTRO1_GLYPHS=ordinary gave other glyphs"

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
