// What the terminal machine writes and when it wakes: ASCII look-alikes of the glyphs for a
// terminal without UTF-8, terminfo strings without padding, and the sleep to the next second.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/terminal/normal_screen.h"
#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/wall_clock.h"

namespace {

using platform::terminal::AsciiLookAlike;
using platform::terminal::GlyphOf;
using platform::terminal::MillisecondsToNextSecond;
using platform::terminal::StripPadding;

TEST(TerminalOutput, AsciiLookAlikesKeepTheCalendarReadable) {
    struct Case {
        std::uint8_t ch;
        char shown;
    };
    const Case cases[] = {
        {0xD5, '+'}, {0xB8, '+'}, {0xD4, '+'}, {0xBE, '+'},  // frame corners
        {0xCD, '='}, {0xB3, '|'},                            // frame lines
        {0x18, '^'}, {0x19, 'v'}, {0x1A, '>'}, {0x1B, '<'},  // the legend's arrows
        {0x00, ' '}, {' ', ' '}, {'A', 'A'}, {'~', '~'},
        {0x82, 'e'}, {0x81, 'u'}, {0x9A, 'U'}, {0xE1, 'B'}, {0xDB, '#'}, {0xFF, ' '},
    };
    for (const auto& c : cases) EXPECT_EQ(AsciiLookAlike(c.ch), c.shown) << std::hex << int{c.ch};
    for (int ch = 0; ch < 256; ++ch) {
        const char shown = AsciiLookAlike(static_cast<std::uint8_t>(ch));
        EXPECT_TRUE(shown >= 0x20 && shown < 0x7F) << "byte " << ch << " shows as control " << int{shown};
        EXPECT_EQ(GlyphOf(static_cast<std::uint8_t>(ch), false), static_cast<char32_t>(shown));
    }
    EXPECT_EQ(GlyphOf(0xD5, true), U'╒');
    EXPECT_EQ(GlyphOf(0x00, true), U' ');
}

TEST(TerminalOutput, PaddingIsRemovedFromTerminfoStrings) {
    struct Case {
        const char* cap;
        const char* written;
    };
    const Case cases[] = {
        {"\033[H\033[J$<50>", "\033[H\033[J"},              // vt100 clear
        {"\033[%i%p1%d;%p2%dH$<5>", "\033[%i%p1%d;%p2%dH"},  // vt100 cup
        {"$<2/>\033[0m$<3*>", "\033[0m"},
        {"cost $5", "cost $5"},                             // a lone $ stays
        {"\033[m$<unclosed", "\033[m$<unclosed"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[64];
        const std::size_t n = StripPadding(c.cap, out, sizeof out);
        EXPECT_EQ(std::string(out, n), c.written);
        EXPECT_EQ(out[n], '\0');
    }
    char tiny[4];
    EXPECT_EQ(StripPadding("abcdef", tiny, sizeof tiny), 3u);
    EXPECT_STREQ(tiny, "abc");
}

TEST(TerminalOutput, TheWaitEndsJustAfterTheNextSecond) {
    for (const long ns : {0L, 1L, 999'999L, 1'000'000L, 250'000'000L, 999'000'000L, 999'999'999L}) {
        const timespec now{1000, ns};
        const long wake_ns = ns + MillisecondsToNextSecond(now) * 1'000'000L;
        EXPECT_GE(wake_ns, 1'000'000'000L) << ns;           // never before the second changes
        EXPECT_LE(wake_ns, 1'000'000'000L + 2'000'000L) << ns;  // and no more than 2 ms after
    }
}

TEST(TerminalOutput, ClockReadingDropsFractionsOfHundredths) {
    const timespec now{0, 999'999'999L};
    EXPECT_EQ(platform::terminal::ClockReadingOf(now).hundredths, 99);
}

}  // namespace
