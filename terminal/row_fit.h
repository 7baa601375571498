// Which rows of the picture the terminal shows. The picture stands at the terminal's top-left
// corner. A terminal one row shorter than the picture (80 x 24, the common default, for the
// 25-row screen) still shows all of it that matters: the topmost row that is blank in video
// memory at that moment is left out, and the rows below it move up by one. On the calendar that
// is row 2, between the clock line and the first band, which a half-year page never writes; on
// the closing screen row 1. Only when no row is blank, or the terminal is smaller still, does it
// show the rows that fit with the size notice on its last row.
//
// A pure function of the picture and the terminal's size, shared by the frames on the alternate
// screen and the last picture left on the normal screen.
#pragma once

#include "host/machine.h"

namespace platform::terminal {

// A row shows nothing: every cell is 00h, 20h or FFh on a black background.
bool RowIsBlank(const Cell* row);

struct RowFit {
    int picture_rows = 0;
    int left_out = -1;    // the picture row (0-based) not shown, -1 when none is left out
    bool notice = false;  // the terminal is too small: its last row carries the size notice

    // The picture row (0-based) shown on terminal row `terminal_row`, -1 when none is.
    int picture_row(int terminal_row) const;
    // The terminal row of picture row `picture_row`; the left-out row gives the row in its place.
    int terminal_row(int picture_row) const;
};

RowFit FitRows(const Picture& picture, int terminal_rows, int terminal_columns);

// The rows of the calendar's own pages; a taller picture is the tall layout (43 or 50 rows).
inline constexpr int kPageRows = 25;

// The message row: the picture's next-to-last row (0-based), where the path prompt, the
// overwrite question and the failure lines wait.
inline int MessageRowOf(const Picture& picture) { return picture.rows - 2; }

// The fewest terminal rows that show `picture` whole, 80 columns wide: one row less than it has
// when one of its rows is blank (FitRows leaves that row out), else all of them. The size notice
// names this size.
int RowsNeeded(const Picture& picture);

}  // namespace platform::terminal
