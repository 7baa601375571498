// Leaving a picture on the terminal's normal screen once ncurses has ended: DOS left its last
// screen standing, so the closing screen stays visible after the program with its real colours,
// and the shell goes on below it. Written with the terminal's own terminfo strings (padding
// removed) straight to the terminal.
#pragma once

#include <cstddef>

#include "platform/machine.h"
#include "platform/terminal/terminal_colors.h"

namespace platform::terminal {

// Copies a terminfo string to `out` without its "$<...>" padding delays; returns the length
// written (at most capacity - 1, NUL-terminated).
std::size_t StripPadding(const char* cap, char* out, std::size_t capacity);

// Draws `picture` from the terminal's top-left corner with the rows the frames had (row_fit.h:
// on a terminal one row short, without its topmost blank row; on a smaller one, what fits), then
// puts the cursor at column 1 of the line below the last row that shows anything, scrolling the
// terminal by one line when that row is its last, and leaves the attributes reset and the cursor
// visible. Needs the terminal's terminfo entry to be current (cur_term).
void WritePictureToNormalScreen(int fd, const Picture& picture, const ColorPlan& plan, bool unicode,
                                int screen_rows, int screen_cols);

}  // namespace platform::terminal
