// The terminal's strings read strictly from real terminfo entries (Debian ncurses-term): padding
// left out of a capability before its parameters are expanded, colours through setf/setb where
// an entry has no setaf/setab, video modes only where they can be switched off again, and a cuf1
// that prints taken for no cursor move.
#include <gtest/gtest.h>

#include <string>

#include "terminal/frame_writer.h"
#include "terminal/terminal_strings.h"
#include "tests/support/terminal_reader.h"

namespace {

using platform::terminal::PlainCap;
using platform::terminal::TerminalStrings;

TerminalStrings Load(const char* name) {
    auto strings = platform::test::LoadTerminalType(name);
    EXPECT_TRUE(strings.has_value())
        << "no terminfo entry for " << name << " (Debian: ncurses-term)";
    return strings.value_or(TerminalStrings{});
}

TEST(TerminalStrings, PaddingIsRemovedFromTerminfoStrings) {
    struct Case {
        const char* cap;
        const char* written;
    };
    const Case cases[] = {
        {"\033[H\033[J$<50>", "\033[H\033[J"},               // vt100 clear
        {"\033[%i%p1%d;%p2%dH$<5>", "\033[%i%p1%d;%p2%dH"},  // vt100 cup
        {"$<2/>\033[0m$<3*>", "\033[0m"},
        {"cost $5", "cost $5"},  // a lone $ stays
        {"\033[m$<unclosed", "\033[m$<unclosed"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PlainCap(c.cap), c.written);
    EXPECT_EQ(PlainCap(nullptr), "");  // a capability the terminal lacks
}

// The cursor address of the VT52 family is two characters, row and column + 32: row 4, column 28
// spells "$<", which is a position and not padding; the entry's own padding goes.
TEST(TerminalStrings, PaddingGoesBeforeTheParametersAreExpanded) {
    struct Case {
        const char* terminal;
        int row, col;
        const char* move;
    };
    const Case cases[] = {
        {"vt61", 4, 28, "\x1bY$<"},
        {"z100", 4, 28, "\x1bY$<"},
        {"tvi921", 4, 28, "\x1b=$<"},
        {"vt100", 4, 28, "\x1b[5;29H"},
    };
    for (const Case& c : cases) {
        const TerminalStrings strings = Load(c.terminal);
        std::string move;
        strings.cup.append(move, c.row, c.col);
        EXPECT_EQ(move, c.move) << c.terminal;
        EXPECT_EQ(strings.cup.length(c.row, c.col), move.size()) << c.terminal;
        // Written in place (as the frame writer puts its moves) it is the same, and no cup of
        // the terminal is shorter than its shortest.
        char text[64];
        EXPECT_EQ(std::string(text, strings.cup.write(text, c.row, c.col)), c.move) << c.terminal;
        EXPECT_LE(strings.cup.shortest(), strings.cup.length(0, 0)) << c.terminal;
    }
}

// qansi, qnx and wy350 set colours with setf/setb alone, which number them in the PC's order
// (blue 1, red 4): they are colour terminals, and red is red.
TEST(TerminalStrings, ColoursComeThroughSetfAndSetbToo) {
    const TerminalStrings qansi = Load("qansi");
    EXPECT_EQ(qansi.colors, 8);
    EXPECT_EQ(qansi.setaf[1], "\x1b[31m");  // red
    EXPECT_EQ(qansi.setaf[4], "\x1b[34m");  // blue
    EXPECT_EQ(qansi.setab[3], "\x1b[43m");  // yellow (the PC's brown)
    EXPECT_EQ(qansi.setab[6], "\x1b[46m");  // cyan
    EXPECT_FALSE(platform::terminal::PlanColors(qansi.colors).monochrome);
    for (const char* name : {"qnx", "wy350"}) EXPECT_EQ(Load(name).colors, 8) << name;
    // NO_COLOR reads any of them as a terminal without colours.
    EXPECT_EQ(platform::test::LoadTerminalType("qansi", false)->colors, 0);
}

// A direct-colour entry takes setaf's number as a 24-bit value (colour 11 would be 0x00000B,
// almost black): the PC's colours go out as their own 24-bit values there. xterm-direct16 and
// xterm-direct256 keep a palette below 16 and are read as 16-colour terminals.
TEST(TerminalStrings, DirectColourEntriesGetThePcPaletteAsRgbValues) {
    struct Case {
        const char* terminal;
        bool rgb;
        const char* yellow;      // setaf of the bright yellow (terminal colour 11)
        const char* brown_back;  // setab of the PC's brown (terminal colour 3)
    };
    const Case cases[] = {
        {"xterm-direct", true, "\x1b[38:2::255:255:85m", "\x1b[48:2::170:85:0m"},
        {"kitty-direct", true, "\x1b[38:2:255:255:85m", "\x1b[48:2:170:85:0m"},
        {"vte-direct", true, "\x1b[38;2;255;255;85m", "\x1b[48;2;170;85;0m"},
        {"konsole-direct", true, "\x1b[38;2;255;255;85m", "\x1b[48;2;170;85;0m"},
        {"st-direct", true, "\x1b[38;2;255;255;85m", "\x1b[48;2;170;85;0m"},
        {"tmux-direct", true, "\x1b[38:2::255:255:85m", "\x1b[48:2::170:85:0m"},
        {"mlterm-direct", true, "\x1b[38:2::255:255:85m", "\x1b[48:2::170:85:0m"},
        {"iterm2-direct", true, "\x1b[38:2::255:255:85m", "\x1b[48:2::170:85:0m"},
        {"xterm-direct16", false, "\x1b[93m", "\x1b[43m"},
        {"xterm-direct256", false, "\x1b[93m", "\x1b[43m"},
        {"xterm-256color", false, "\x1b[93m", "\x1b[43m"},
    };
    for (const Case& c : cases) {
        const TerminalStrings strings = Load(c.terminal);
        EXPECT_EQ(strings.rgb, c.rgb) << c.terminal;
        EXPECT_EQ(strings.colors >= 16, true) << c.terminal;
        EXPECT_EQ(strings.setaf[11], c.yellow) << c.terminal;
        EXPECT_EQ(strings.setab[3], c.brown_back) << c.terminal;
        // Black is the entry's palette black: below 8 every one of them keeps its palette.
        EXPECT_EQ(strings.setaf[0], "\x1b[30m") << c.terminal;
    }
}

// cit101e-132 has neither sgr0 nor sgr: only underline, which its rmul ends, is used, and a cell
// after an underlined one is drawn after that end.
TEST(TerminalStrings, OnlyModesThatCanBeSwitchedOffAreUsed) {
    const TerminalStrings strings = Load("cit101e-132");
    EXPECT_EQ(strings.sgr0, "\x1b[m");  // its rmul
    EXPECT_EQ(strings.smul, "\x1b[4m");
    EXPECT_TRUE(strings.bold.empty() && strings.blink.empty() && strings.rev.empty());

    platform::terminal::FrameWriter writer(strings, platform::terminal::PlanColors(strings.colors),
                                           platform::terminal::GlyphSet::Ascii);
    platform::Cell row[platform::kScreenColumns] = {};
    row[0] = {'a', 0x01};  // blue: underlined on a monochrome terminal
    row[1] = {'b', 0x07};
    platform::terminal::TerminalFrame frame;
    frame.rows[0] = row;
    std::string bytes;
    writer.append_frame(frame, bytes);
    EXPECT_NE(bytes.find("\x1b[4ma\x1b[mb"), std::string::npos);
}

// wy160-tek's cuf1 is a space, which would blank the cell it moves over; vt100's moves.
TEST(TerminalStrings, ACursorRightThatPrintsIsNoCursorMove) {
    for (const char* name : {"wy160-tek", "wy370-tek", "wy99gt-tek"}) {
        EXPECT_EQ(Load(name).cuf1, "") << name;
    }
    EXPECT_EQ(Load("vt100").cuf1, "\x1b[C");
}

}  // namespace
