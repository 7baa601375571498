// PC attributes as terminal looks, from the terminal's colour count alone: every attribute in
// explicit colours on terminals of 8, 16 and 256 colours (against an independent table of the PC
// palette), the bright half by colour index or by bold, the blink bit as blink, and the
// monochrome adapter's looks.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/machine.h"
#include "terminal/terminal_colors.h"

namespace {

using platform::PcColor;
using platform::terminal::Look;
using platform::terminal::LookOfAttribute;
using platform::terminal::PlanColors;

// Every attribute shows exactly its PC foreground and background, light grey on black included:
// never the terminal's default colours. The bright half is colour + 8 from 16 colours on (no
// pair count matters), bold on 8; the background is always a base colour; bit 7 is blink alone.
// The terminal colours, 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white,
// + 8 bright, of each PC colour:
struct PcForeground {
    PcColor pc;
    std::int16_t from_16_colours;  // 16, 88 and 256 colours: the bright half by index
    std::int16_t on_8_colours;     // 8 colours: the base colour, and bold for the bright half
    bool bold_on_8_colours;
};
constexpr PcForeground kForegrounds[] = {
    {platform::kBlack, 0, 0, false},      {platform::kBlue, 4, 4, false},
    {platform::kGreen, 2, 2, false},      {platform::kCyan, 6, 6, false},
    {platform::kRed, 1, 1, false},        {platform::kMagenta, 5, 5, false},
    {platform::kBrown, 3, 3, false},      {platform::kLightGray, 7, 7, false},
    {platform::kDarkGray, 8, 0, true},    {platform::kLightBlue, 12, 4, true},
    {platform::kLightGreen, 10, 2, true}, {platform::kLightCyan, 14, 6, true},
    {platform::kLightRed, 9, 1, true},    {platform::kLightMagenta, 13, 5, true},
    {platform::kYellow, 11, 3, true},     {platform::kWhite, 15, 7, true},
};
struct PcBackground {
    PcColor pc;
    std::int16_t terminal;
};
constexpr PcBackground kBackgrounds[] = {
    {platform::kBlack, 0}, {platform::kBlue, 4},      {platform::kGreen, 2},
    {platform::kCyan, 6},  {platform::kRed, 1},       {platform::kMagenta, 5},
    {platform::kBrown, 3}, {platform::kLightGray, 7},
};

TEST(TerminalColors, EveryAttributeShowsItsPcColoursExplicitly) {
    for (const int colors : {8, 16, 88, 256}) {
        const auto plan = PlanColors(colors);
        ASSERT_FALSE(plan.monochrome) << colors;
        for (const PcForeground& fg : kForegrounds) {
            for (const PcBackground& bg : kBackgrounds) {
                for (const bool blink : {false, true}) {
                    const std::uint8_t attr = platform::Attr(fg.pc, bg.pc, blink);
                    Look expected;
                    expected.fg = colors >= 16 ? fg.from_16_colours : fg.on_8_colours;
                    expected.bg = bg.terminal;
                    expected.bold = colors < 16 && fg.bold_on_8_colours;
                    expected.blink = blink;
                    EXPECT_EQ(LookOfAttribute(attr, plan), expected)
                        << colors << " colours, attr " << int{attr};
                }
            }
        }
    }
}

TEST(TerminalColors, MonochromeShowsAttributesAsAMonochromeAdapter) {
    for (const int colors : {0, 2}) {  // vt100, NO_COLOR; a two-colour terminal
        const auto plan = PlanColors(colors);
        EXPECT_TRUE(plan.monochrome);
        struct Case {
            std::uint8_t attr;
            Look look;  // fg, bg, bold, blink, reverse, underline, invisible
        };
        const Case cases[] = {
            {0x07, {-1, -1, false, false, false, false, false}},  // normal
            {0x0F, {-1, -1, true, false, false, false, false}},   // bright
            {0x0E, {-1, -1, true, false, false, false, false}},   // yellow: bright
            {0x70, {-1, -1, false, false, true, false, false}},   // reverse (title, ESC=QUIT)
            {0xF0, {-1, -1, false, true, true, false, false}},    // blinking reverse
            {0x01, {-1, -1, false, false, false, true, false}},   // underline
            {0x09, {-1, -1, true, false, false, true, false}},    // bright underline
            {0x00, {-1, -1, false, false, false, false, true}},   // black on black: nothing shows
            {0x8C, {-1, -1, true, true, false, false, false}},    // today: blinking bright
            {0x1E, {-1, -1, true, false, false, false, false}},   // frame on blue: bright
            {0x4E, {-1, -1, true, false, false, false, false}},   // failure line: bright
        };
        for (const auto& c : cases) {
            EXPECT_EQ(LookOfAttribute(c.attr, plan), c.look) << int{c.attr};
        }
    }
}

}  // namespace
