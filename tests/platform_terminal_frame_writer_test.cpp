// The frame writer against a terminal's reading of its bytes: the VT emulator of the tests replays
// every frame, and the emulated screen must show each cell's glyph in its attribute's colours and
// modes. Then the
// bytes themselves where their count is the point: a clock tick, an unchanged frame, pens,
// erasing, the bottom-right cell.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/terminal/frame_writer.h"
#include "support/vt_emulator.h"

namespace {

using platform::Cell;
using platform::CursorShape;
using platform::kScreenColumns;
using platform::terminal::FrameWriter;
using platform::terminal::TerminalFrame;

using Terminal = platform::test::TerminalDescription;
using platform::test::Vt;

Terminal Describe(const char* name) { return platform::test::DescribeTerminal(name); }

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
            const auto shows = platform::test::VtShows(vt.at(r, c), want, t.plan, unicode);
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
    for (const char* name :
         {"tmux-256color", "xterm-256color", "linux", "vt100", "screen", "xterm"}) {
        const Terminal t = Describe(name);
        for (const bool unicode : {true, false}) {
            std::mt19937 random(20240601);
            auto pick = [&](int n) {
                return static_cast<int>(random() % static_cast<unsigned>(n));
            };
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
                        screen.row(r)[c + i] = Cell{
                            pick(5) == 0 ? ch : static_cast<std::uint8_t>(pick(256)), attr};
                        if (pick(6) == 0)
                            screen.row(r)[c + i] = Cell{
                                pick(2) == 0 ? std::uint8_t{0} : std::uint8_t{' '}, 7};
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
                ExpectTerminalShows(vt, frame, t, unicode,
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
    const std::string expected = "\x1b[93m\x1b[44ma\x1b[97mb\x1b[5mc\x1b(B\x1b[m\x1b[97m\x1b[44md";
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
