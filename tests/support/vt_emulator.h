// A terminal's reading of the bytes the program sends: a small VT emulator that knows the control
// sequences of the xterm, tmux, screen, linux and vt100 descriptions (cursor addressing and
// motion, erasing with and without background colour erase, SGR colours and modes, autowrap with
// and without the newline glitch, cursor visibility) and fails the test on anything else, so the
// program never sends what these terminals would not understand.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/terminal/terminal_colors.h"
#include "platform/terminal/terminal_strings.h"

namespace platform::test {

// A terminal type as its terminfo entry describes it (setupterm of `name`, then given back).
struct TerminalDescription {
    terminal::TerminalStrings strings;
    terminal::ColorCapabilities caps;
    terminal::ColorPlan plan;
};
TerminalDescription DescribeTerminal(const char* name);

struct VtCell {
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // -1: the terminal's default colours
    bool bold = false, blink = false, reverse = false, underline = false;
};

class Vt {
public:
    Vt(int rows, int cols, bool am, bool xenl, bool bce);
    explicit Vt(int rows, int cols, const terminal::TerminalStrings& s)
        : Vt(rows, cols, s.am, s.xenl, s.bce) {}

    void feed(const std::string& bytes);

    const VtCell& at(int row, int col) const;  // 0-based
    int row() const { return row_; }
    int col() const { return col_; }
    bool cursor_shown() const { return cursor_shown_; }
    bool alternate_screen() const { return alternate_; }
    int scrolls() const { return scrolls_; }
    int bells() const { return bells_; }

private:
    void control(unsigned char b);
    void print(char32_t cp);
    void line_feed();
    VtCell blank() const;
    void erase(int from, int to);
    std::size_t escape(const std::string& s, std::size_t i);
    void sgr(const std::vector<int>& params);

    int rows_, cols_;
    bool am_, xenl_, bce_;
    std::vector<VtCell> cells_;
    VtCell pen_;
    int row_ = 0, col_ = 0;
    bool wrap_pending_ = false;
    bool cursor_shown_ = true;
    bool alternate_ = false;
    int scrolls_ = 0, bells_ = 0;
};

// The emulated cell shows `cell` as the colour plan says: its glyph, its attribute's pair colours
// and video modes. On a blank only what shows on a blank counts: the background, reverse and
// underline.
::testing::AssertionResult VtShows(const VtCell& got, const Cell& cell,
                                   const terminal::ColorPlan& plan, bool unicode);

}  // namespace platform::test
