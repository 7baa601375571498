#!/usr/bin/env bash
# Keys on the calendar screen as a terminal sends them: the year keys, Home, page turns by keys
# that are no command (PgDn, F1, Enter, Ctrl-Left, an Alt chord), and keys without a PC
# equivalent (F11, F12), which are dropped, never read as Esc or as the characters of their
# sequence.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" keys

# expect_page YEAR "January"|"July": waits for that year's first or second half.
expect_page() {
    local year=$1 month=$2
    e2e_wait_row 3 "$month"
    e2e_wait_row 1 " $year "
    local title
    title=$(e2e_text | sed -n 1p | cut -c35-40)
    [ "$title" = " $year " ] || e2e_fail "the year title reads \"$title\", not \" $year \""
}

e2e_start -r 25
e2e_wait_row 25 "ESC=QUIT"
expect_page 1991 January

e2e_keys Up
expect_page 1992 January
# 1 January 1992 is a Wednesday; 29 February 1992 has its leap year label.
e2e_wait_row 5 "│           1  2  3  4 │"
e2e_wait_row 10 "Leap Year"

e2e_keys Down;  expect_page 1991 January
e2e_keys Left;  expect_page 1990 January
e2e_keys Right; expect_page 1991 January
e2e_keys Down;  expect_page 1990 January
e2e_keys Home;  expect_page 1991 January

# Keys that are no command turn the page, each exactly once.
e2e_keys NPage; expect_page 1991 July
e2e_keys F1;    expect_page 1991 January
e2e_keys Enter; expect_page 1991 July
e2e_keys C-Left; expect_page 1991 January
e2e_keys M-a;   expect_page 1991 July
e2e_keys Tab;   expect_page 1991 January

# A year key on the second half shows the first half of the new year.
e2e_keys Space; expect_page 1991 July
e2e_keys Up;    expect_page 1992 January

# F11 and F12 have no key word on the PC: dropped, so the next Space turns to July.
e2e_keys F11 F12
sleep 0.2
e2e_keys Space; expect_page 1992 July
e2e_keys Space; expect_page 1992 January

# Nothing above was read as Esc: the program is still running.
[ -e "$E2E_DIR/.exit_code" ] && e2e_fail "the program ended on a key that is not Esc"

e2e_pass
