// PC attributes as terminal looks, from the terminal's colour count alone: every attribute in
// explicit colours on terminals of 8, 16 and 256 colours (against an independent table of the PC
// palette), the bright half by colour index or by bold, the blink bit as blink, and the
// monochrome adapter's looks.
#include <gtest/gtest.h>

#include "terminal/terminal_colors.h"
#include "tests/support/terminal_reader.h"

namespace {

using platform::terminal::Look;
using platform::terminal::LookOfAttribute;
using platform::terminal::PlanColors;
using platform::test::kTerminalColorOfPc;

// Every attribute shows exactly its PC foreground and background, light grey on black included:
// never the terminal's default colours. The bright half is colour + 8 from 16 colours on (no
// pair count matters), bold on 8; the background is always a base colour; bit 7 is blink alone.
TEST(TerminalColors, EveryAttributeShowsItsPcColoursExplicitly) {
    for (const int colors : {8, 16, 88, 256}) {
        const auto plan = PlanColors(colors);
        ASSERT_FALSE(plan.monochrome) << colors;
        for (int attr = 0; attr < 256; ++attr) {
            const Look look = LookOfAttribute(static_cast<std::uint8_t>(attr), plan);
            const int fg = attr & 0x0F, bg = (attr >> 4) & 7;
            const bool bright = fg >= 8;
            const std::string context = std::to_string(colors) + " colours, attr " +
                                        std::to_string(attr);
            EXPECT_EQ(look.bg, kTerminalColorOfPc[bg]) << context;
            if (colors >= 16) {
                EXPECT_EQ(look.fg, kTerminalColorOfPc[fg & 7] + (bright ? 8 : 0)) << context;
                EXPECT_FALSE(look.bold) << context;
            } else {
                EXPECT_EQ(look.fg, kTerminalColorOfPc[fg & 7]) << context;
                EXPECT_EQ(look.bold, bright) << context;
            }
            EXPECT_EQ(look.blink, attr >= 0x80) << context;
            EXPECT_FALSE(look.reverse || look.underline || look.invisible) << context;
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
