/*
 * Converts between picture rows and terminal rows when at most one row is dropped. FitRows looks
 * for that row only if the terminal is exactly one row short, and the RowFit methods then shift by
 * one around left_out. RowsNeeded repeats the same RowIsBlank scan, so both agree.
 */
#include "terminal/row_fit.h"

namespace platform::terminal {

bool RowIsBlank(const Cell* row) {
    for (int c = 0; c < kScreenColumns; ++c) {
        const Cell& cell = row[c];
        const bool no_glyph = cell.ch == 0x00 || cell.ch == ' ' || cell.ch == 0xFF;
        // Blink (bit 7) and foreground are masked out: 0x8F still counts as black.
        const bool black_background = (cell.attr & 0x70) == 0;
        if (!no_glyph || !black_background) return false;
    }
    return true;
}

int RowFit::picture_row(int terminal_row) const {
    // With left_out 2 of 25 rows, terminal row 2 shows picture row 3, and row 24 becomes 25, hence
    // -1.
    const int row = left_out >= 0 && terminal_row >= left_out ? terminal_row + 1 : terminal_row;
    return row >= 0 && row < picture_rows ? row : -1;
}

int RowFit::terminal_row(int picture_row) const {
    return left_out >= 0 && picture_row > left_out ? picture_row - 1 : picture_row;
}

RowFit FitRows(const Picture& picture, int terminal_rows, int terminal_columns) {
    RowFit fit;
    fit.picture_rows = picture.rows;
    if (terminal_columns < kScreenColumns) {
        fit.notice = true;
        return fit;
    }
    if (terminal_rows >= picture.rows) return fit;
    if (terminal_rows == picture.rows - 1) {
        for (int r = 0; r < picture.rows; ++r) {
            if (RowIsBlank(picture.cells + r * kScreenColumns)) {
                fit.left_out = r;
                return fit;
            }
        }
    }
    fit.notice = true;
    return fit;
}

int RowsNeeded(const Picture& picture) {
    for (int r = 0; r < picture.rows; ++r) {
        if (RowIsBlank(picture.cells + r * kScreenColumns)) return picture.rows - 1;
    }
    return picture.rows;
}

}  // namespace platform::terminal
