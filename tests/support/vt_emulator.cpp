#include "support/vt_emulator.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <unistd.h>

#include "platform/terminal/curses_api.h"
#include "platform/terminal/terminal_glyphs.h"

namespace platform::test {

TerminalDescription DescribeTerminal(const char* name) {
    TerminalDescription t;
    const int null_fd = ::open("/dev/null", O_RDWR);
    int error = 0;
    if (setupterm(name, null_fd, &error) != OK) {
        ADD_FAILURE() << "no terminfo entry for " << name << " (Debian: ncurses-term)";
        ::close(null_fd);
        return t;
    }
    const int colors = tigetnum("colors");
    t.caps = terminal::ColorCapabilities{colors >= 8, colors, tigetnum("pairs")};
    t.plan = terminal::PlanColors(t.caps);
    t.strings = terminal::ReadTerminalStrings(colors);
    del_curterm(cur_term);
    ::close(null_fd);
    return t;
}

Vt::Vt(int rows, int cols, bool am, bool xenl, bool bce)
    : rows_(rows),
      cols_(cols),
      am_(am),
      xenl_(xenl),
      bce_(bce),
      cells_(static_cast<std::size_t>(rows * cols)) {}

const VtCell& Vt::at(int row, int col) const {
    return cells_[static_cast<std::size_t>(row * cols_ + col)];
}

void Vt::feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1B) {
            i = escape(bytes, i + 1);
        } else if (b < 0x20) {
            control(b);
            ++i;
        } else {
            char32_t cp = b;
            int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
            if (more > 0) cp = b & (0x3FU >> more);
            for (++i; more > 0; --more, ++i) {
                cp = (cp << 6) | (static_cast<unsigned char>(bytes.at(i)) & 0x3FU);
            }
            print(cp);
        }
    }
}

void Vt::control(unsigned char b) {
    switch (b) {
        case 0x07: ++bells_; break;
        case 0x08:
            if (col_ > 0) --col_;
            wrap_pending_ = false;
            break;
        case 0x0D:
            col_ = 0;
            wrap_pending_ = false;
            break;
        case 0x0E:
        case 0x0F: break;  // shift out / in: character sets
        default: ADD_FAILURE() << "unexpected control byte " << int{b}; break;
    }
}

void Vt::print(char32_t cp) {
    if (wrap_pending_) {
        wrap_pending_ = false;
        col_ = 0;
        line_feed();
    }
    VtCell& cell = cells_[static_cast<std::size_t>(row_ * cols_ + col_)];
    cell = pen_;
    cell.ch = cp;
    if (col_ + 1 < cols_) {
        ++col_;
    } else if (am_ && xenl_) {
        wrap_pending_ = true;
    } else if (am_) {
        col_ = 0;
        line_feed();
    }
}

void Vt::line_feed() {
    if (row_ + 1 < rows_) {
        ++row_;
        return;
    }
    ++scrolls_;
    cells_.erase(cells_.begin(), cells_.begin() + cols_);
    cells_.resize(static_cast<std::size_t>(rows_ * cols_), blank());
}

VtCell Vt::blank() const {
    VtCell cell;
    if (bce_) cell.bg = pen_.bg;
    return cell;
}

void Vt::erase(int from, int to) {
    for (int k = from; k < to; ++k) cells_[static_cast<std::size_t>(k)] = blank();
}

std::size_t Vt::escape(const std::string& s, std::size_t i) {
    const char kind = s.at(i);
    if (kind == '(' || kind == ')') return i + 2;  // character set designation
    if (kind == '=' || kind == '>') return i + 1;  // keypad modes
    if (kind != '[') {
        ADD_FAILURE() << "unexpected escape ESC " << kind;
        return i + 1;
    }
    ++i;
    bool private_mode = false;
    if (s.at(i) == '?') {
        private_mode = true;
        ++i;
    }
    std::vector<int> params{0};
    bool given = false;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == ';')) {
        if (s[i] == ';') {
            params.push_back(0);
        } else {
            params.back() = params.back() * 10 + (s[i] - '0');
            given = true;
        }
        ++i;
    }
    const char final = s.at(i);
    const int n = params[0] > 0 ? params[0] : 1;
    wrap_pending_ = wrap_pending_ && final == 'm';
    if (private_mode) {
        if (final == 'h' || final == 'l') {
            for (const int p : params) {
                if (p == 25) cursor_shown_ = final == 'h';
                if (p == 1049) alternate_ = final == 'h';
            }
        } else if (final != 'c') {  // linux's cursor shape
            ADD_FAILURE() << "unexpected private sequence " << final;
        }
        return i + 1;
    }
    switch (final) {
        case 'H':
            row_ = (params[0] > 0 ? params[0] : 1) - 1;
            col_ = (params.size() > 1 && params[1] > 0 ? params[1] : 1) - 1;
            break;
        case 'G': col_ = n - 1; break;
        case 'd': row_ = n - 1; break;
        case 'C': col_ = std::min(cols_ - 1, col_ + n); break;
        case 'D': col_ = std::max(0, col_ - n); break;
        case 'K': erase(row_ * cols_ + col_, (row_ + 1) * cols_); break;
        case 'J':
            if (params[0] == 2) {
                erase(0, rows_ * cols_);
            } else {
                erase(row_ * cols_ + col_, rows_ * cols_);
            }
            break;
        case 'm': sgr(given ? params : std::vector<int>{0}); break;
        case 'h':  // cursor emphasis (tmux's 34h/34l)
        case 'l':
        case 't': break;  // xterm's title stack around the alternate screen
        default: ADD_FAILURE() << "unexpected sequence ESC [ ... " << final; break;
    }
    EXPECT_TRUE(row_ >= 0 && row_ < rows_ && col_ >= 0 && col_ < cols_)
        << "cursor outside the terminal: " << row_ << "," << col_;
    return i + 1;
}

void Vt::sgr(const std::vector<int>& p) {
    for (std::size_t k = 0; k < p.size(); ++k) {
        const int c = p[k];
        if (c == 0) {
            pen_ = VtCell{};
        } else if (c == 1) {
            pen_.bold = true;
        } else if (c == 4) {
            pen_.underline = true;
        } else if (c == 5) {
            pen_.blink = true;
        } else if (c == 7) {
            pen_.reverse = true;
        } else if (c >= 30 && c <= 37) {
            pen_.fg = c - 30;
        } else if (c == 39) {
            pen_.fg = -1;
        } else if (c >= 40 && c <= 47) {
            pen_.bg = c - 40;
        } else if (c == 49) {
            pen_.bg = -1;
        } else if (c >= 90 && c <= 97) {
            pen_.fg = c - 90 + 8;
        } else if ((c == 38 || c == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (c == 38 ? pen_.fg : pen_.bg) = p[k + 2];
            k += 2;
        } else {
            ADD_FAILURE() << "unexpected SGR " << c;
        }
    }
}

::testing::AssertionResult VtShows(const VtCell& got, const Cell& cell,
                                   const terminal::ColorPlan& plan, bool unicode) {
    const auto look = terminal::LookOfAttribute(cell.attr, plan);
    int fg = -1, bg = -1;
    if (!plan.monochrome && look.pair != 0) {
        const auto colors = terminal::ColorsOfPair(look.pair, plan);
        fg = colors.foreground;
        bg = colors.background;
    }
    const char32_t glyph = look.invisible ? U' ' : terminal::GlyphOf(cell.ch, unicode);
    const bool blank = glyph == U' ';
    bool same = got.ch == glyph && got.bg == bg && got.reverse == look.reverse &&
                got.underline == look.underline;
    if (!blank) same = same && got.fg == fg && got.bold == look.bold && got.blink == look.blink;
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "cell " << int{cell.ch} << "/" << int{cell.attr} << " shows U+" << std::hex
           << static_cast<unsigned>(got.ch) << std::dec << " fg " << got.fg << " bg " << got.bg
           << (got.bold ? " bold" : "") << (got.blink ? " blink" : "")
           << (got.reverse ? " reverse" : "") << (got.underline ? " underline" : "")
           << "; wanted U+" << std::hex << static_cast<unsigned>(glyph) << std::dec << " fg " << fg
           << " bg " << bg;
}

}  // namespace platform::test
