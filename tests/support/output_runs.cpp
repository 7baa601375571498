/*
 * Reads rows back cell by cell through platform::ScreenCell, with columns counted from 1 to 80, so
 * that a test can check or compare them.
 */
#include "tests/support/output_runs.h"

#include "kit/txcrt.h"

namespace output_runs {

std::string CellText(int row, int col, int count) {
    std::string text;
    // A count that runs past the edge is cut at column 80: column 75 with count 10 gives 6
    // characters.
    for (int c = col; c < col + count && c <= 80; ++c)
        text += static_cast<char>(platform::ScreenCell(row, c).ch);
    return text;
}

bool AllAttrs(int row, int col, int count, std::uint8_t attr) {
    for (int c = col; c < col + count && c <= 80; ++c)
        if (platform::ScreenCell(row, c).attr != attr) return false;
    return true;
}

bool RowCleared(int row) {
    return CellText(row) == std::string(80, '\0') && AllAttrs(row, 1, 80, 7);
}

std::string RowSnapshot(int row) {
    std::string text;
    for (int c = 1; c <= 80; ++c) {
        text += static_cast<char>(platform::ScreenCell(row, c).ch);
        text += static_cast<char>(platform::ScreenCell(row, c).attr);
    }
    return text;
}

}  // namespace output_runs
