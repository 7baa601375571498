// The frame writer against an independent reader of its bytes: libvterm replays every frame for
// each terminal type of the table, in each glyph set, and must then show every cell of the
// terminal in the colours and modes its attribute gives (explicit colours on every colour
// terminal, never the terminal's defaults), with its glyph. Then the bytes themselves where their
// count is the point: a clock tick, an unchanged frame, pens, erasing, the bottom-right cell, the
// line-drawing set, a cursor that cannot be hidden.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "terminal/frame_writer.h"
#include "tests/support/terminal_reader.h"

namespace {

using platform::Cell;
using platform::CursorShape;
using platform::kScreenColumns;
using platform::terminal::FrameWriter;
using platform::terminal::GlyphSet;
using platform::terminal::PlanColors;
using platform::terminal::TerminalFrame;
using platform::terminal::TerminalStrings;
using platform::test::ExpectedScreen;
using platform::test::VtermReader;

TerminalStrings Load(const char* name) {
    auto strings = platform::test::LoadTerminalType(name);
    EXPECT_TRUE(strings.has_value())
        << "no terminfo entry for " << name << " (Debian: ncurses-term, kitty-terminfo)";
    return strings.value_or(TerminalStrings{});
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

// Where the cursor belongs after a frame: a visible cursor where the frame puts it, a hidden one
// hidden or, on a terminal that cannot hide it, parked in the bottom-right corner (shown or not).
struct CursorPlace {
    std::optional<bool> visible;
    std::optional<std::pair<int, int>> at;  // row, column, 0-based
    const char* name;
};

CursorPlace ExpectedCursor(const TerminalFrame& frame, const TerminalStrings& strings) {
    if (frame.cursor != CursorShape::Hidden)
        return {true, std::pair{frame.cursor_row, frame.cursor_col}, "the frame's cursor"};
    if (!strings.civis.empty()) return {false, std::nullopt, "hidden"};
    return {std::nullopt, std::pair{frame.terminal_rows - 1, frame.terminal_cols - 1}, "parked"};
}

// How the reader's cursor differs from `want`, a line each; empty when it stands right.
std::string CursorDifferences(const VtermReader& reader, const CursorPlace& want) {
    std::string out;
    if (want.visible && reader.cursor_visible() != *want.visible)
        out += std::string("cursor ") + (reader.cursor_visible() ? "shown" : "hidden") +
               ", expected " + want.name + "\n";
    const std::pair at{reader.cursor_row(), reader.cursor_col()};
    if (want.at && at != *want.at)
        out += "cursor at " + std::to_string(at.first) + "," + std::to_string(at.second) +
               ", expected " + want.name + " at " + std::to_string(want.at->first) + "," +
               std::to_string(want.at->second) + "\n";
    return out;
}

// The reader shows the frame cell for cell, and the cursor where it belongs.
void ExpectReaderShows(const VtermReader& reader, const TerminalFrame& frame,
                       const TerminalStrings& strings, GlyphSet glyphs,
                       const std::string& context) {
    EXPECT_EQ(reader.differences(ExpectedScreen(frame, strings, glyphs)) +
                  CursorDifferences(reader, ExpectedCursor(frame, strings)),
              "")
        << context;
}

// --- Frames replayed through libvterm ------------------------------------------------------------

struct Size {
    int rows, cols;
};

// Random screens, each a few changes from the last (cells, runs, blank tails, whole rows, the
// cursor), on every terminal type and in every glyph set, the terminal resized now and then; each
// frame's bytes go to libvterm, which must then show exactly the frame.
TEST(FrameWriter, EveryFrameReadsBackCellForCell) {
    const Size sizes[] = {{25, 80}, {24, 80}, {50, 80}, {30, 100}, {20, 60}, {25, 80}};
    for (const char* name : platform::test::kTerminalTable) {
        const TerminalStrings strings = Load(name);
        for (const GlyphSet glyphs : {GlyphSet::Unicode, GlyphSet::Ascii, GlyphSet::Narrow}) {
            std::mt19937 random(20240601);
            auto pick = [&](int n) {
                return static_cast<int>(random() % static_cast<unsigned>(n));
            };
            FrameWriter writer(strings, PlanColors(strings.colors), glyphs);
            Screen screen;
            std::size_t size_index = 0;
            Size size = sizes[0];
            auto reader = std::make_unique<VtermReader>(size.rows, size.cols);
            for (int frame_no = 0; frame_no < 120; ++frame_no) {
                if (frame_no % 20 == 19) {  // a resize: a new terminal of the new size
                    size = sizes[++size_index % std::size(sizes)];
                    reader = std::make_unique<VtermReader>(size.rows, size.cols);
                    writer.repaint_all();
                }
                platform::RowSet changed;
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
                    changed.add(r);
                }
                TerminalFrame frame = FrameOf(screen, size.rows, size.cols);
                frame.changed_rows = changed;
                if (pick(3) == 0) {
                    frame.cursor = pick(2) == 0 ? CursorShape::Underline : CursorShape::Block;
                    frame.cursor_row = pick(size.rows);
                    frame.cursor_col = pick(size.cols);
                }
                std::string bytes;
                writer.append_frame(frame, bytes);
                reader->feed(bytes);
                ExpectReaderShows(*reader, frame, strings, glyphs,
                                  std::string(name) + " glyphs " +
                                      std::to_string(static_cast<int>(glyphs)) + " frame " +
                                      std::to_string(frame_no));
                if (HasFailure()) return;
            }
        }
    }
}

// --- The bytes themselves --------------------------------------------------------------------------

// The calendar's clock line after its first frame: "11:05:09" in white on black at row 1.
struct ClockScreen {
    TerminalStrings strings;
    FrameWriter writer;
    Screen screen;

    explicit ClockScreen(const char* name = "tmux-256color")
        : strings(Load(name)), writer(strings, PlanColors(strings.colors), GlyphSet::Unicode) {
        set_time("11:05:09");
        std::string first;
        writer.append_frame(frame(), first);
    }
    void set_time(const char* text) {
        for (int i = 0; text[i] != '\0'; ++i) {
            screen.row(0)[20 + i] = Cell{static_cast<std::uint8_t>(text[i]), 15};
        }
    }
    TerminalFrame frame() { return FrameOf(screen, 25, 80); }
    std::string tick(const char* text,
                     platform::RowSet changed_rows = platform::RowSet::span(0, 0)) {
        set_time(text);
        TerminalFrame f = frame();
        f.changed_rows = changed_rows;
        std::string bytes;
        writer.append_frame(f, bytes);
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

// vt100 cannot hide its cursor: it waits in the bottom-right corner, not in the clock line, and
// each tick goes there and back.
TEST(FrameWriter, ACursorThatCannotBeHiddenIsParkedInTheCorner) {
    ClockScreen clock("vt100");
    VtermReader reader(25, 80);
    std::string bytes;
    clock.writer.repaint_all();
    clock.writer.append_frame(clock.frame(), bytes);
    bytes += clock.tick("11:05:10");
    reader.feed(bytes);
    EXPECT_EQ(reader.cursor_row(), 24);
    EXPECT_EQ(reader.cursor_col(), 79);
    EXPECT_EQ(reader.at(0, 27).ch, U'0');  // the tick went out
}

TEST(FrameWriter, RowsOutsideTheChangedOnesAreNotLookedAt) {
    ClockScreen clock;
    EXPECT_EQ(clock.tick("11:05:10", /*changed_rows=*/platform::RowSet::span(1, 1)), "");
    EXPECT_EQ(clock.tick("11:05:10", /*changed_rows=*/platform::RowSet::span(0, 0)),
              "\x1b[1;27H\x1b[97m10");
}

TEST(FrameWriter, PensChangeByTheirDifference) {
    const TerminalStrings strings = Load("xterm-256color");
    FrameWriter writer(strings, PlanColors(strings.colors), GlyphSet::Unicode);
    Screen screen;
    screen.row(0)[0] = Cell{'a', 0x1E};  // yellow on blue
    screen.row(0)[1] = Cell{'b', 0x1F};  // bright white on blue: the foreground alone
    screen.row(0)[2] = Cell{'c', 0x9F};  // ... blinking: blink added
    screen.row(0)[3] = Cell{'d', 0x1F};  // blink off: only a reset does that
    std::string bytes;
    writer.append_frame(FrameOf(screen, 25, 80), bytes);
    const std::string drawn = bytes.substr(bytes.find("\x1b[2J") + 4);
    const std::string expected = "\x1b[93m\x1b[44ma\x1b[97mb\x1b[5mc\x1b(B\x1b[m\x1b[97m\x1b[44md";
    EXPECT_EQ(drawn.substr(0, expected.size()), expected);
}

// A blank tail is erased only where erasing paints attribute 7: the terminal erases in the pen's
// background (bce), or has no colours, so its own look is attribute 7's. Elsewhere the blanks are
// written, in explicit colours.
TEST(FrameWriter, BlankTailsAreErasedOnlyWhereErasingPaintsThemRight) {
    struct Case {
        const char* terminal;
        bool erases;
    };
    for (const Case c : {Case{"xterm-256color", true}, Case{"linux", true}, Case{"vt100", true},
                         Case{"screen", false}, Case{"tmux-256color", false}}) {
        const TerminalStrings strings = Load(c.terminal);
        FrameWriter writer(strings, PlanColors(strings.colors), GlyphSet::Unicode);
        Screen screen;
        for (int col = 0; col < kScreenColumns; ++col) screen.row(23)[col] = Cell{'x', 0x4E};
        std::string bytes;
        writer.append_frame(FrameOf(screen, 25, 80), bytes);
        for (int col = 0; col < kScreenColumns; ++col) screen.row(23)[col] = Cell{0, 7};
        bytes.clear();
        writer.append_frame(FrameOf(screen, 25, 80), bytes);
        EXPECT_EQ(bytes.find(strings.el) != std::string::npos, c.erases) << c.terminal;
        EXPECT_LT(bytes.size(), c.erases ? 30U : 100U) << c.terminal;
    }
}

// Writing the bottom-right cell of a terminal with automatic margins but no newline glitch would
// scroll it (ansi, vt52): the cell is written to its left and pushed into the corner by a blank
// inserted in front of it, or by insert mode; with neither the terminal keeps its own look there.
TEST(FrameWriter, TheBottomRightCellNeverScrollsTheScreen) {
    struct Case {
        bool xenl;
        const char* ich1;
        const char* smir;
        const char* rmir;
        bool corner_drawn;
    };
    const Case cases[] = {
        {true, "", "", "", true},                 // vt100 as it is
        {false, "", "", "", false},               // no way to insert
        {false, "\x1b[@", "", "", true},          // ich1 (ansi: its ich for one)
        {false, "", "\x1b[4h", "\x1b[4l", true},  // insert mode
        {false, "", "\x1b[4h", "", false},        // insert mode that cannot be left
    };
    for (const Case& c : cases) {
        TerminalStrings strings = Load("vt100");
        strings.xenl = c.xenl;
        strings.ich1 = c.ich1;
        strings.smir = c.smir;
        strings.rmir = c.rmir;
        FrameWriter writer(strings, PlanColors(strings.colors), GlyphSet::Unicode);
        Screen screen;
        for (int r = 0; r < 25; ++r) {
            for (int col = 0; col < kScreenColumns; ++col) screen.row(r)[col] = Cell{'#', 0x70};
        }
        screen.row(24)[78] = Cell{'<', 0x70};
        screen.row(24)[79] = Cell{'>', 0x07};
        VtermReader reader(25, 80);
        std::string bytes;
        const TerminalFrame frame = FrameOf(screen, 25, 80);
        writer.append_frame(frame, bytes);
        reader.feed(bytes);
        const std::string context = std::string(c.xenl ? "with" : "without") + " xenl, ich1 " +
                                    c.ich1 + ", smir " + c.smir;
        ExpectReaderShows(reader, frame, strings, GlyphSet::Unicode, context);
        EXPECT_EQ(reader.at(24, 78).ch, U'<') << context;
        EXPECT_EQ(reader.at(24, 79).ch, c.corner_drawn ? U'>' : U' ') << context;
        EXPECT_EQ(reader.at(0, 0).ch, U'#') << context << ": scrolled";
    }
}

// On a terminal one column wider than the picture the corner is the grey around it, and the cell
// pushed aside to reach it is the picture's last one of that row, which keeps its own look.
TEST(FrameWriter, TheCornerBesideThePictureKeepsTheLastCellOfTheRow) {
    const TerminalStrings strings = Load("ansi");
    FrameWriter writer(strings, PlanColors(strings.colors), GlyphSet::Unicode);
    Screen screen;
    screen.row(24)[79] = Cell{'>', 0x1E};
    VtermReader reader(25, 81);
    std::string bytes;
    const TerminalFrame frame = FrameOf(screen, 25, 81);
    writer.append_frame(frame, bytes);
    reader.feed(bytes);
    ExpectReaderShows(reader, frame, strings, GlyphSet::Unicode, "ansi, 81 columns");
    EXPECT_EQ(reader.at(24, 79).ch, U'>');
}

// The narrow glyphs take the line-drawing set for a run of frame lines and leave it for the text
// between: one switch each way, not one per cell (a blank is the same in both).
TEST(FrameWriter, TheLineDrawingSetIsSwitchedOncePerRun) {
    const TerminalStrings strings = Load("xterm-256color");
    FrameWriter writer(strings, PlanColors(strings.colors), GlyphSet::Narrow);
    Screen screen;
    const char* text = "\xD5\xCD\xCD January \xCD\xCD\xB8";  // ╒══ January ══╕
    for (int i = 0; text[i] != '\0'; ++i) {
        screen.row(2)[i] = Cell{static_cast<std::uint8_t>(text[i]), 30};
    }
    std::string bytes;
    writer.append_frame(FrameOf(screen, 25, 80), bytes);
    EXPECT_NE(bytes.find("\x1b(0lqq \x1b(BJanuary \x1b(0qqk"), std::string::npos);
}

// The writer gathers a frame's bytes in a buffer of its own: a terminal string longer than that
// buffer still goes out whole, in its place.
TEST(FrameWriter, AStringLongerThanTheWritersBufferGoesOutWhole) {
    TerminalStrings strings = Load("xterm-256color");
    std::string home;
    for (int i = 0; i < 20000; ++i) home += "\x1b[H";
    strings.clear = home + strings.clear;
    FrameWriter writer(strings, PlanColors(strings.colors), GlyphSet::Unicode);
    Screen screen;
    for (int col = 0; col < kScreenColumns; ++col) screen.row(3)[col] = Cell{'#', 0x1E};
    VtermReader reader(25, 80);
    std::string bytes;
    const TerminalFrame frame = FrameOf(screen, 25, 80);
    writer.append_frame(frame, bytes);
    reader.feed(bytes);
    ExpectReaderShows(reader, frame, strings, GlyphSet::Unicode, "a clear of 60,000 bytes");
    EXPECT_NE(bytes.find(strings.clear), std::string::npos);
}

TEST(FrameWriter, ARepaintStartsFromAClearedTerminal) {
    ClockScreen clock;
    clock.writer.repaint_all();
    const std::string bytes = clock.tick("11:05:09");
    // The cursor's visibility is sent again, then the terminal is cleared, before any cell.
    EXPECT_EQ(bytes.find(clock.strings.sgr0 + clock.strings.clear), clock.strings.civis.size());
    // A new terminal size repaints too.
    std::string resized;
    clock.writer.append_frame(FrameOf(clock.screen, 24, 80), resized);
    EXPECT_NE(resized.find(clock.strings.clear), std::string::npos);
}

}  // namespace
