// Leaving a picture on the terminal's normal screen once ncurses has ended: DOS left its last
// screen standing, so the closing screen stays visible after the program with its real colours
// and the cursor where the program left it. Written with the terminal's own terminfo strings
// (padding removed) straight to the terminal.
#pragma once

#include <cstddef>

#include "platform/machine.h"
#include "platform/terminal/terminal_colors.h"

namespace platform::terminal {

// Copies a terminfo string to `out` without its "$<...>" padding delays; returns the length
// written (at most capacity - 1, NUL-terminated).
std::size_t StripPadding(const char* cap, char* out, std::size_t capacity);

// Draws `picture` from the terminal's top-left corner (only what fits `screen_rows` x `screen_cols`), puts
// the cursor where the picture has it, and leaves the attributes reset. Needs the terminal's
// terminfo entry to be current (cur_term).
void WritePictureToNormalScreen(int fd, const Picture& picture, const ColorPlan& plan, bool unicode,
                                int screen_rows, int screen_cols);

}  // namespace platform::terminal
