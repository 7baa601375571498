// PC attributes as terminal looks: the pair plan for the terminals met in practice, the colours
// each pair stands for against an independent table of the PC palette, and monochrome looks.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/terminal/curses_api.h"
#include "platform/terminal/terminal_colors.h"

namespace {

using platform::terminal::ColorCapabilities;
using platform::terminal::ColorPlan;
using platform::terminal::ColorsOfPair;
using platform::terminal::Look;
using platform::terminal::LookOfAttribute;
using platform::terminal::PlanColors;

// The PC palette 0-7 named by the terminal's own colour constants.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct PlanCase {
    const char* terminal;
    ColorCapabilities caps;
    bool bright_by_index, grey_on_black_is_pair0;
    int pairs_used;
};

TEST(TerminalColors, PlansFitTheTerminalsPairs) {
    const PlanCase cases[] = {
        {"tmux-256color", {true, 256, 65536}, true, false, 128},
        {"xterm-256color", {true, 256, 32767}, true, false, 128},
        {"xterm-16color", {true, 16, 256}, true, false, 128},
        {"16 colours, 128 pairs", {true, 16, 128}, false, false, 64},
        {"screen / xterm-color", {true, 8, 64}, false, true, 63},
        {"linux console", {true, 8, 64}, false, true, 63},
        {"8 colours, 8 pairs", {true, 8, 8}, false, true, 7},
    };
    for (const auto& c : cases) {
        const ColorPlan plan = PlanColors(c.caps);
        EXPECT_FALSE(plan.monochrome) << c.terminal;
        EXPECT_EQ(plan.bright_by_index, c.bright_by_index) << c.terminal;
        EXPECT_EQ(plan.grey_on_black_is_pair0, c.grey_on_black_is_pair0) << c.terminal;
        EXPECT_EQ(plan.pairs_used, c.pairs_used) << c.terminal;
    }
    EXPECT_TRUE(PlanColors({false, 0, 0}).monochrome);  // vt100, xterm-mono
    EXPECT_TRUE(PlanColors({true, 2, 2}).monochrome);
}

// Every attribute's pair shows exactly its PC foreground and background (the bright half by
// colour index or by bold), pairs stay within what was initialised, and no two combinations share
// a pair.
TEST(TerminalColors, EveryAttributeShowsItsPcColours) {
    for (const ColorCapabilities caps :
         {ColorCapabilities{true, 256, 65536}, ColorCapabilities{true, 8, 64},
          ColorCapabilities{true, 16, 128}}) {
        const ColorPlan plan = PlanColors(caps);
        std::set<std::pair<short, bool>> seen;
        for (int attr = 0; attr < 128; ++attr) {  // the blink bit is checked apart
            const Look look = LookOfAttribute(static_cast<std::uint8_t>(attr), plan);
            const int fg = attr & 0x0F, bg = (attr >> 4) & 7;
            ASSERT_LE(look.pair, plan.pairs_used);
            EXPECT_TRUE(seen.insert({look.pair, look.bold}).second) << "attr " << attr;
            EXPECT_FALSE(look.blink || look.reverse || look.underline || look.invisible);
            if (look.pair == 0) {
                // Pair 0: the terminal's default colours, declared light grey on black.
                EXPECT_TRUE(plan.grey_on_black_is_pair0);
                EXPECT_EQ(fg & 7, 7) << "attr " << attr;
                EXPECT_EQ(bg, 0) << "attr " << attr;
                EXPECT_EQ(look.bold, fg >= 8);
                continue;
            }
            const auto colors = ColorsOfPair(look.pair, plan);
            EXPECT_EQ(colors.background, kPcToCurses[bg]) << "attr " << attr;
            if (plan.bright_by_index) {
                EXPECT_EQ(colors.foreground, kPcToCurses[fg & 7] + (fg >= 8 ? 8 : 0))
                    << "attr " << attr;
                EXPECT_FALSE(look.bold);
            } else {
                EXPECT_EQ(colors.foreground, kPcToCurses[fg & 7]) << "attr " << attr;
                EXPECT_EQ(look.bold, fg >= 8) << "attr " << attr;
            }
        }
    }
}

TEST(TerminalColors, CalendarAttributesOnA256ColourTerminal) {
    const ColorPlan plan = PlanColors({true, 256, 65536});
    struct Case {
        std::uint8_t attr;
        short fg, bg;
        bool blink;
    };
    const Case cases[] = {
        {30, COLOR_YELLOW + 8, COLOR_BLUE, false},  // frame: yellow on blue
        {31, COLOR_WHITE + 8, COLOR_BLUE, false},   // header: bright white on blue
        {112, COLOR_BLACK, COLOR_WHITE, false},     // title: black on light grey
        {7, COLOR_WHITE, COLOR_BLACK, false},       // weekend, and the blank screen
        {140, COLOR_RED + 8, COLOR_BLACK, true},    // today: blinking light red
        {78, COLOR_YELLOW + 8, COLOR_RED, false},   // failure line
    };
    for (const auto& c : cases) {
        const Look look = LookOfAttribute(c.attr, plan);
        const auto colors = ColorsOfPair(look.pair, plan);
        EXPECT_EQ(colors.foreground, c.fg) << int{c.attr};
        EXPECT_EQ(colors.background, c.bg) << int{c.attr};
        EXPECT_EQ(look.blink, c.blink) << int{c.attr};
    }
}

TEST(TerminalColors, TooFewPairsFallBackToTheDefaultPair) {
    const ColorPlan plan = PlanColors({true, 8, 8});
    for (int attr = 0; attr < 256; ++attr) {
        EXPECT_LE(LookOfAttribute(static_cast<std::uint8_t>(attr), plan).pair, 7);
    }
    EXPECT_EQ(LookOfAttribute(0x1E, plan).pair, 0);  // yellow on blue needs pair 15
}

TEST(TerminalColors, MonochromeShowsAttributesAsAMonochromeAdapter) {
    const ColorPlan plan = PlanColors({false, 0, 0});
    struct Case {
        std::uint8_t attr;
        Look look;  // pair, bold, blink, reverse, underline, invisible
    };
    const Case cases[] = {
        {0x07, {0, false, false, false, false, false}},  // normal
        {0x0F, {0, true, false, false, false, false}},   // bright
        {0x0E, {0, true, false, false, false, false}},   // yellow: bright
        {0x70, {0, false, false, true, false, false}},   // reverse (title, ESC=QUIT)
        {0xF0, {0, false, true, true, false, false}},    // blinking reverse
        {0x01, {0, false, false, false, true, false}},   // underline
        {0x09, {0, true, false, false, true, false}},    // bright underline
        {0x00, {0, false, false, false, false, true}},   // black on black: nothing shows
        {0x8C, {0, true, true, false, false, false}},    // today: blinking bright
        {0x1E, {0, true, false, false, false, false}},   // frame on blue: bright
        {0x4E, {0, true, false, false, false, false}},   // failure line: bright
    };
    for (const auto& c : cases) EXPECT_EQ(LookOfAttribute(c.attr, plan), c.look) << int{c.attr};
}

TEST(TerminalColors, BlinkBitGivesBlinkOnColourTerminals) {
    const ColorPlan plan = PlanColors({true, 8, 64});
    const Look steady = LookOfAttribute(0x0C, plan);
    const Look blinking = LookOfAttribute(0x8C, plan);
    EXPECT_TRUE(blinking.blink);
    EXPECT_FALSE(steady.blink);
    EXPECT_EQ(blinking.pair, steady.pair);
    EXPECT_EQ(blinking.bold, steady.bold);
}

}  // namespace
