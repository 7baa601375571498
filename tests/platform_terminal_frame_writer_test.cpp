// The frame writer against a terminal's reading of its bytes: a small VT emulator (the control
// sequences of the xterm, tmux, linux and vt100 descriptions, autowrap with and without the
// newline glitch, erasing with and without background colour erase) replays every frame, and the
// emulated screen must show each cell's glyph in its attribute's colours and modes. Then the
// bytes themselves where their count is the point: a clock tick, an unchanged frame, pens,
// erasing, the bottom-right cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal_glyphs.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace {

using platform::Cell;
using platform::CursorShape;
using platform::kScreenColumns;
using platform::terminal::ColorCapabilities;
using platform::terminal::ColorPlan;
using platform::terminal::ColorsOfPair;
using platform::terminal::GlyphOf;
using platform::terminal::LookOfAttribute;
using platform::terminal::PlanColors;
using platform::terminal::FrameWriter;
using platform::terminal::ReadTerminalStrings;
using platform::terminal::TerminalFrame;
using platform::terminal::TerminalStrings;

// --- The terminal as the description in hand says it is ------------------------------------------

struct Terminal {
    TerminalStrings strings;
    ColorPlan plan;
};

Terminal Describe(const char* name) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    int error = 0;
    Terminal t;
    if (setupterm(name, null_fd, &error) != OK) {
        ADD_FAILURE() << "no terminfo entry for " << name << " (Debian: ncurses-term)";
        ::close(null_fd);
        return t;
    }
    const int colors = tigetnum("colors");
    const int pairs = tigetnum("pairs");
    t.plan = PlanColors(ColorCapabilities{colors >= 8, colors, pairs});
    t.strings = ReadTerminalStrings(colors);
    del_curterm(cur_term);
    ::close(null_fd);
    return t;
}

// --- A VT emulator: what the terminal makes of the bytes -----------------------------------------

struct VtCell {
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // -1: the terminal's default colours
    bool bold = false, blink = false, reverse = false, underline = false;
};

class Vt {
public:
    Vt(int rows, int cols, bool am, bool xenl, bool bce)
        : rows_(rows), cols_(cols), am_(am), xenl_(xenl), bce_(bce),
          cells_(static_cast<std::size_t>(rows * cols)) {}

    void feed(const std::string& bytes) {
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
                if (more > 0) cp = b & (0x3F >> more);
                for (++i; more > 0; --more, ++i) {
                    cp = (cp << 6) | (static_cast<unsigned char>(bytes.at(i)) & 0x3F);
                }
                print(cp);
            }
        }
    }

    const VtCell& at(int row, int col) const {
        return cells_[static_cast<std::size_t>(row * cols_ + col)];
    }
    int row() const { return row_; }
    int col() const { return col_; }
    bool cursor_shown() const { return cursor_visible_; }
    int scrolls() const { return scrolls_; }

private:
    void control(unsigned char b) {
        switch (b) {
            case 0x07: break;                          // bell
            case 0x08: if (col_ > 0) --col_; wrap_pending_ = false; break;
            case 0x0D: col_ = 0; wrap_pending_ = false; break;
            case 0x0E: case 0x0F: break;               // shift out / in: character sets
            default: ADD_FAILURE() << "unexpected control byte " << int{b}; break;
        }
    }

    void print(char32_t cp) {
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

    void line_feed() {
        if (row_ + 1 < rows_) {
            ++row_;
            return;
        }
        ++scrolls_;
        cells_.erase(cells_.begin(), cells_.begin() + cols_);
        cells_.resize(static_cast<std::size_t>(rows_ * cols_), blank());
    }

    VtCell blank() const {
        VtCell cell;
        if (bce_) cell.bg = pen_.bg;
        return cell;
    }

    void erase(int from, int to) {  // linear cell offsets, `to` exclusive
        for (int k = from; k < to; ++k) cells_[static_cast<std::size_t>(k)] = blank();
    }

    std::size_t escape(const std::string& s, std::size_t i) {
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
                    if (p == 25) cursor_visible_ = final == 'h';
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
                if (params[0] == 2) erase(0, rows_ * cols_);
                else erase(row_ * cols_ + col_, rows_ * cols_);
                break;
            case 'm': sgr(given ? params : std::vector<int>{0}); break;
            case 'h': case 'l': break;  // cursor emphasis (tmux's 34h/34l)
            default: ADD_FAILURE() << "unexpected sequence ESC [ ... " << final; break;
        }
        EXPECT_TRUE(row_ >= 0 && row_ < rows_ && col_ >= 0 && col_ < cols_)
            << "cursor outside the terminal: " << row_ << "," << col_;
        return i + 1;
    }

    void sgr(const std::vector<int>& p) {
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

    int rows_, cols_;
    bool am_, xenl_, bce_;
    std::vector<VtCell> cells_;
    VtCell pen_;
    int row_ = 0, col_ = 0;
    bool wrap_pending_ = false;
    bool cursor_visible_ = true;
    int scrolls_ = 0;
};

// --- What each cell must look like -----------------------------------------------------------------

// The cell as the terminal must show it: its glyph, its attribute's pair colours (the pair's
// colours straight from the colour plan) and video modes. On a blank only what shows on a blank
// is compared: the background, reverse and underline.
::testing::AssertionResult Shows(const VtCell& got, const Cell& cell, const ColorPlan& plan,
                                 bool unicode) {
    const auto look = LookOfAttribute(cell.attr, plan);
    int fg = -1, bg = -1;
    if (!plan.monochrome && look.pair != 0) {
        const auto colors = ColorsOfPair(look.pair, plan);
        fg = colors.foreground;
        bg = colors.background;
    }
    const char32_t glyph = look.invisible ? U' ' : GlyphOf(cell.ch, unicode);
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
           << "; wanted U+" << std::hex << static_cast<unsigned>(glyph) << std::dec << " fg "
           << fg << " bg " << bg;
}

struct Screen {
    std::vector<Cell> cells;  // 50 x 80
    Screen() : cells(static_cast<std::size_t>(50 * kScreenColumns)) {}
    Cell* row(int r) { return &cells[static_cast<std::size_t>(r * kScreenColumns)]; }
};

TerminalFrame FrameOf(Screen& screen, int rows, int cols) {
    TerminalFrame frame;
    for (int r = 0; r < 50 && r < rows; ++r) frame.rows[r] = screen.row(r);
    frame.terminal_rows = rows;
    frame.terminal_cols = cols;
    return frame;
}

// Every cell of the terminal shows the frame (the bottom-right one excepted where writing it would
// scroll), cells outside it a blank in attribute 7, and a visible cursor stands where it should.
void ExpectTerminalShows(const Vt& vt, const TerminalFrame& frame, const Terminal& t, bool unicode,
                         const std::string& context) {
    const Cell grey{' ', 7};
    int wrong = 0;
    for (int r = 0; r < frame.terminal_rows && wrong < 5; ++r) {
        for (int c = 0; c < frame.terminal_cols && wrong < 5; ++c) {
            if (r == frame.terminal_rows - 1 && c == frame.terminal_cols - 1 && t.strings.am &&
                !t.strings.xenl) {
                continue;
            }
            const bool inside = r < 50 && c < kScreenColumns && frame.rows[r] != nullptr;
            const Cell& want = inside ? frame.rows[r][c] : grey;
            const auto shows = Shows(vt.at(r, c), want, t.plan, unicode);
            if (!shows) {
                ADD_FAILURE() << context << ": row " << r << " column " << c << ": "
                              << shows.message();
                ++wrong;
            }
        }
    }
    if (frame.cursor != CursorShape::Hidden) {
        EXPECT_TRUE(vt.cursor_shown()) << context;
        EXPECT_EQ(vt.row(), frame.cursor_row) << context;
        EXPECT_EQ(vt.col(), frame.cursor_col) << context;
    } else if (!t.strings.civis.empty()) {
        EXPECT_FALSE(vt.cursor_shown()) << context;
    }
    EXPECT_EQ(vt.scrolls(), 0) << context << ": the screen scrolled";
}

// --- Frames replayed through the emulator ------------------------------------------------------

struct Size {
    int rows, cols;
};

// Random screens, each a few changes from the last (cells, runs, blank tails, whole rows, the
// cursor), on every terminal type and both glyph sets, the terminal resized now and then; each
// frame's bytes go to the emulator, which must then show exactly the frame.
TEST(FrameWriter, EveryFrameReadsBackCellForCell) {
    const Size sizes[] = {{25, 80}, {24, 80}, {50, 80}, {30, 100}, {20, 60}, {25, 80}};
    for (const char* name : {"tmux-256color", "xterm-256color", "linux", "vt100", "screen",
                             "xterm"}) {
        const Terminal t = Describe(name);
        for (const bool unicode : {true, false}) {
            std::mt19937 random(20240601);
            auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
            FrameWriter writer(t.strings, t.plan, unicode);
            Screen screen;
            std::size_t size_index = 0;
            Size size = sizes[0];
            Vt vt(size.rows, size.cols, t.strings.am, t.strings.xenl, t.strings.bce);
            for (int frame_no = 0; frame_no < 240; ++frame_no) {
                if (frame_no % 40 == 39) {  // a resize: a new terminal of the new size
                    size = sizes[++size_index % std::size(sizes)];
                    vt = Vt(size.rows, size.cols, t.strings.am, t.strings.xenl, t.strings.bce);
                    writer.repaint_all();
                }
                std::uint64_t changed = 0;
                const int changes = 1 + pick(6);
                for (int k = 0; k < changes; ++k) {
                    const int r = pick(50), c = pick(kScreenColumns);
                    const auto attr = static_cast<std::uint8_t>(pick(4) == 0 ? 7 : pick(256));
                    const auto ch = static_cast<std::uint8_t>(pick(3) == 0 ? ' ' : pick(256));
                    const int run = pick(4) == 0 ? kScreenColumns - c : 1 + pick(8);
                    for (int i = 0; i < run && c + i < kScreenColumns; ++i) {
                        screen.row(r)[c + i] = Cell{pick(5) == 0 ? ch : static_cast<std::uint8_t>(pick(256)), attr};
                        if (pick(6) == 0) screen.row(r)[c + i] = Cell{pick(2) == 0 ? std::uint8_t{0} : std::uint8_t{' '}, 7};
                    }
                    changed |= std::uint64_t{1} << r;
                }
                TerminalFrame frame = FrameOf(screen, size.rows, size.cols);
                frame.changed_rows = changed;
                if (pick(3) == 0) {
                    frame.cursor = pick(2) == 0 ? CursorShape::Underline : CursorShape::Block;
                    frame.cursor_row = pick(size.rows);
                    frame.cursor_col = pick(size.cols);
                }
                std::string bytes;
                writer.write(frame, bytes);
                vt.feed(bytes);
                ExpectTerminalShows(vt, frame, t,  unicode,
                                    std::string(name) + (unicode ? " UTF-8" : " ASCII") +
                                        " frame " + std::to_string(frame_no));
                if (HasFailure()) return;
            }
        }
    }
}

// --- The bytes themselves --------------------------------------------------------------------------

// The calendar's clock line after its first frame: "11:05:09" in white on black at row 1.
struct ClockScreen {
    Terminal t = Describe("tmux-256color");
    FrameWriter writer{t.strings, t.plan, true};
    Screen screen;

    ClockScreen() {
        set_time("11:05:09");
        std::string first;
        writer.write(frame(), first);
    }
    void set_time(const char* text) {
        for (int i = 0; text[i] != '\0'; ++i) {
            screen.row(0)[20 + i] = Cell{static_cast<std::uint8_t>(text[i]), 15};
        }
    }
    TerminalFrame frame() { return FrameOf(screen, 25, 80); }
    std::string tick(const char* text, std::uint64_t changed_rows = 1) {
        set_time(text);
        TerminalFrame f = frame();
        f.changed_rows = changed_rows;
        std::string bytes;
        writer.write(f, bytes);
        return bytes;
    }
};

TEST(FrameWriter, AClockTickIsItsDigitsAndOneShortMove) {
    ClockScreen clock;
    // The first frame ended at the bottom-right in grey: the first tick moves absolutely and
    // takes the white pen. From then on the pen stays white and the hidden cursor stands right
    // after the seconds.
    EXPECT_EQ(clock.tick("11:05:10"), "\x1b[1;27H\x1b[97m10");
    EXPECT_EQ(clock.tick("11:05:11"), "\b1");
    EXPECT_EQ(clock.tick("11:05:20"), "\b\b20");
    EXPECT_EQ(clock.tick("11:05:20"), "");  // nothing changed: nothing sent
    // Back four columns, and the colon between two changed digits written again.
    EXPECT_EQ(clock.tick("11:06:00"), "\b\b\b\b6:0");
}

TEST(FrameWriter, RowsOutsideTheChangedOnesAreNotLookedAt) {
    ClockScreen clock;
    EXPECT_EQ(clock.tick("11:05:10", /*changed_rows=*/0b10), "");
    EXPECT_EQ(clock.tick("11:05:10", /*changed_rows=*/0b01), "\x1b[1;27H\x1b[97m10");
}

TEST(FrameWriter, PensChangeByTheirDifference) {
    const Terminal t = Describe("xterm-256color");
    FrameWriter writer(t.strings, t.plan, true);
    Screen screen;
    screen.row(0)[0] = Cell{'a', 0x1E};  // yellow on blue
    screen.row(0)[1] = Cell{'b', 0x1F};  // bright white on blue: the foreground alone
    screen.row(0)[2] = Cell{'c', 0x9F};  // ... blinking: blink added
    screen.row(0)[3] = Cell{'d', 0x1F};  // blink off: only a reset does that
    std::string bytes;
    writer.write(FrameOf(screen, 25, 80), bytes);
    const std::string drawn = bytes.substr(bytes.find("\x1b[2J") + 4);
    const std::string expected =
        "\x1b[93m\x1b[44ma\x1b[97mb\x1b[5mc\x1b(B\x1b[m\x1b[97m\x1b[44md";
    EXPECT_EQ(drawn.substr(0, expected.size()), expected);
}

TEST(FrameWriter, BlankTailsAreErasedWhereTheBackgroundComesOutRight) {
    struct Case {
        const char* terminal;
        bool erases;  // bce, or attribute 7 in the terminal's default colours
    };
    for (const Case c : {Case{"xterm-256color", true}, Case{"linux", true}, Case{"screen", true},
                         Case{"vt100", true}, Case{"tmux-256color", false}}) {
        const Terminal t = Describe(c.terminal);
        FrameWriter writer(t.strings, t.plan, true);
        Screen screen;
        for (int col = 0; col < kScreenColumns; ++col) screen.row(23)[col] = Cell{'x', 0x4E};
        std::string bytes;
        writer.write(FrameOf(screen, 25, 80), bytes);
        for (int col = 0; col < kScreenColumns; ++col) screen.row(23)[col] = Cell{0, 7};
        bytes.clear();
        writer.write(FrameOf(screen, 25, 80), bytes);
        EXPECT_EQ(bytes.find(t.strings.el) != std::string::npos, c.erases) << c.terminal;
        EXPECT_LT(bytes.size(), c.erases ? 30U : 100U) << c.terminal;
    }
}

TEST(FrameWriter, TheBottomRightCellNeverScrollsTheScreen) {
    Terminal t = Describe("vt100");
    for (const bool xenl : {true, false}) {
        t.strings.xenl = xenl;
        FrameWriter writer(t.strings, t.plan, true);
        Screen screen;
        for (int r = 0; r < 25; ++r) {
            for (int col = 0; col < kScreenColumns; ++col) screen.row(r)[col] = Cell{'#', 0x70};
        }
        Vt vt(25, 80, true, xenl, false);
        std::string bytes;
        const TerminalFrame frame = FrameOf(screen, 25, 80);
        writer.write(frame, bytes);
        vt.feed(bytes);
        ExpectTerminalShows(vt, frame, t, true, xenl ? "with xenl" : "without xenl");
        EXPECT_EQ(vt.at(24, 79).ch, xenl ? U'#' : U' ');
    }
}

TEST(FrameWriter, ARepaintStartsFromAClearedTerminal) {
    ClockScreen clock;
    clock.writer.repaint_all();
    const std::string bytes = clock.tick("11:05:09");
    // The cursor's visibility is sent again, then the terminal is cleared, before any cell.
    EXPECT_EQ(bytes.find(clock.t.strings.sgr0 + clock.t.strings.clear),
              clock.t.strings.civis.size());
    // A new terminal size repaints too.
    std::string resized;
    clock.writer.write(FrameOf(clock.screen, 24, 80), resized);
    EXPECT_NE(resized.find(clock.t.strings.clear), std::string::npos);
}

}  // namespace
