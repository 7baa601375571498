// A terminal that draws East Asian ambiguous-width characters two cells wide, as CJK users set
// xterm (-cjk_width), VTE or mlterm, and answers the cursor position query (CSI 6 n): the case
// libvterm, which draws them one cell wide, cannot read. It plays xterm 379 run as
// `xterm -u8 -cjk_width` under LANG=C.UTF-8: every character beyond ASCII two cells wide, and
// its line-drawing set (ESC ( 0, SO/SI with ESC ) 0) too, since xterm shows that set's lines as
// the box-drawing characters they stand for. Checked once against that xterm under Xvfb, asking
// it where the cursor went after each at the top-left corner: U+2550 column 3, ESC ( 0 q ESC ( B
// column 3, the eleven lines "lqkxmjtuvwn" from the set column 23, "A" column 2 (an ordinary
// xterm: 2, 2, 12, 2); the calendar's cells as tests/e2e/test_terminal_xterm.sh reads them from
// the real xterm. LineDrawing::Narrow makes it a terminal that draws its line-drawing set one cell
// wide (none met so far): the case where that set may frame the calendar. It knows the control
// sequences of xterm's terminfo entries (cursor addressing and motion, erasing in the current
// colours, SGR, autowrap with the newline glitch, the alternate screen, cursor visibility) and
// fails the test on anything else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/terminal_reader.h"

namespace platform::test {

class WideTerminal {
public:
    enum class LineDrawing : bool { Wide, Narrow };
    explicit WideTerminal(int rows, int cols, LineDrawing line_drawing = LineDrawing::Wide);

    void feed(std::string_view bytes);
    // The cell's character and pen; the right half of a wide character shows U+0000.
    Shown at(int row, int col) const;
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }
    // What the terminal sent back since the last call (its answers to CSI 6 n).
    std::string take_answers();

    // Every difference from `expected`, at most `most` of them; empty when every cell is right.
    std::string differences(const ExpectedScreen& expected, int most = 5) const;

private:
    std::size_t escape(std::string_view s, std::size_t i);
    void csi(char final, bool private_mode, const std::vector<int>& params);
    void sgr(const std::vector<int>& params);
    void control(unsigned char b);
    void print(char32_t cp);
    void put(char32_t cp);
    void line_feed();
    void erase(int from, int to);
    Shown& cell(int row, int col) { return cells_[static_cast<std::size_t>(row * cols_ + col)]; }

    int rows_, cols_;
    bool line_drawing_wide_;
    std::vector<Shown> cells_;
    Shown pen_;
    int row_ = 0, col_ = 0;
    bool wrap_pending_ = false;
    bool graphics_[2] = {false, false};  // G0 and G1 hold the line-drawing set
    int shifted_ = 0;                    // 1 after SO (G1 in use), 0 after SI
    std::string answers_;
    std::string partial_;  // an escape sequence or UTF-8 character cut off by the end of a feed
};

}  // namespace platform::test
