#include "platform/terminal/normal_screen.h"

#include <string>

#include "platform/cp437.h"
#include "platform/host_io.h"
#include "platform/terminal/row_fit.h"
#include "platform/terminal/terminal_glyphs.h"

namespace platform::terminal {
namespace {

// Switches the terminal's attributes to `look`: reset, then colours and modes.
void SetLook(std::string& out, const TerminalStrings& s, const Look& look, const ColorPlan& plan) {
    out += s.sgr0;
    if (!plan.monochrome && look.pair != 0) {
        const PairColors colors = ColorsOfPair(look.pair, plan);
        out += s.setaf[colors.foreground & 15];
        out += s.setab[colors.background & 7];
    }
    if (look.bold) out += s.bold;
    if (look.blink) out += s.blink;
    if (look.reverse) out += s.rev;
    if (look.underline) out += s.smul;
}

}  // namespace

void WritePictureToNormalScreen(int fd, const Picture& picture, const TerminalStrings& strings,
                                const ColorPlan& plan, bool unicode, int screen_rows,
                                int screen_cols, std::string_view final_text) {
    std::string out;
    out.reserve(8192);
    out += strings.sgr0;
    out += strings.clear;
    // A write into the bottom-right cell of a terminal with automatic margins but without the
    // newline glitch would scroll the screen: that cell is left out.
    const bool last_cell_scrolls = strings.am && !strings.xenl;
    const RowFit fit = FitRows(picture, screen_rows, screen_cols);
    const int cols = kScreenColumns < screen_cols ? kScreenColumns : screen_cols;

    Look current{};
    bool have_look = false;
    int below = 0;  // the terminal row under the last row that shows anything
    for (int r = 0; r < screen_rows; ++r) {
        const int from = fit.picture_row(r);
        if (from < 0) break;
        const Cell* row = picture.cells + from * kScreenColumns;
        if (!RowIsBlank(row)) below = r + 1;
        strings.cup.append(out, r, 0);
        for (int c = 0; c < cols; ++c) {
            if (last_cell_scrolls && r == screen_rows - 1 && c == screen_cols - 1) break;
            const Look look = LookOfAttribute(row[c].attr, plan);
            if (!have_look || !(look == current)) {
                SetLook(out, strings, look, plan);
                current = look;
                have_look = true;
            }
            AppendUtf8(out, look.invisible ? U' ' : GlyphOf(row[c].ch, unicode));
        }
    }
    out += strings.sgr0;
    // The shell goes on at column 1 of the line below the picture; when the picture fills the
    // terminal, the terminal scrolls up by one line to make that line.
    if (below < screen_rows) {
        strings.cup.append(out, below, 0);
    } else {
        strings.cup.append(out, screen_rows - 1, 0);
        out += "\r\n";
    }
    out += strings.cnorm;
    out += final_text;
    WriteAll(fd, out.data(), out.size());  // a terminal that is gone gets nothing more
}

}  // namespace platform::terminal
