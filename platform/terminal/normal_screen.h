// Leaving a picture on the terminal's normal screen once ncurses has ended: DOS left its last
// screen standing, so the closing screen stays visible after the program with its real colours,
// and the shell goes on below it. Written with the terminal's own strings (terminal_strings.h)
// straight to the terminal.
#pragma once

#include <string_view>

#include "platform/machine.h"
#include "platform/terminal/terminal_colors.h"
#include "platform/terminal/terminal_strings.h"

namespace platform::terminal {

// Draws `picture` from the terminal's top-left corner with the rows the frames had (row_fit.h:
// on a terminal one row short, without its topmost blank row; on a smaller one, what fits), then
// puts the cursor at column 1 of the line below the last row that shows anything, scrolling the
// terminal by one line when that row is its last, leaves the attributes reset and the cursor
// visible, and writes `final_text` there; all of it in one write.
void WritePictureToNormalScreen(int fd, const Picture& picture, const TerminalStrings& strings,
                                const ColorPlan& plan, bool unicode, int screen_rows,
                                int screen_cols, std::string_view final_text);

}  // namespace platform::terminal
