// Terminal input as PC key words: ncurses key codes, typed characters, Alt chords, and bursts of
// input with lone Esc keys and escape sequences ncurses did not know.
#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/curses_api.h"
#include "platform/terminal/terminal_keys.h"

namespace {

using platform::HostKey;
using platform::terminal::AltKeyWordOf;
using platform::terminal::DecodeBurst;
using platform::terminal::ExtendedKeyCodes;
using platform::terminal::HostKeyOfCharacter;
using platform::terminal::KeyWordOfFunctionKey;
using platform::terminal::TerminalEvent;

// Codes as ncurses hands out for kLFT5 ... on xterm (any numbers above KEY_MAX do).
ExtendedKeyCodes XtermExtended() {
    ExtendedKeyCodes codes;
    codes.ctrl_left = KEY_MAX + 10;
    codes.ctrl_right = KEY_MAX + 11;
    codes.ctrl_home = KEY_MAX + 12;
    codes.ctrl_end = KEY_MAX + 13;
    codes.ctrl_page_up = KEY_MAX + 14;
    codes.ctrl_page_down = KEY_MAX + 15;
    return codes;
}

struct FunctionKeyCase {
    int code;
    std::uint16_t word;
};

TEST(TerminalKeys, FunctionKeysBecomeTheirPcKeyWords) {
    // clang-format off
    const FunctionKeyCase cases[] = {
        {KEY_UP, 0x4800}, {KEY_DOWN, 0x5000}, {KEY_LEFT, 0x4B00}, {KEY_RIGHT, 0x4D00},
        {KEY_HOME, 0x4700}, {KEY_END, 0x4F00}, {KEY_PPAGE, 0x4900}, {KEY_NPAGE, 0x5100},
        {KEY_IC, 0x5200}, {KEY_DC, 0x5300}, {KEY_BACKSPACE, 0x0E08}, {KEY_ENTER, 0x1C0D},
        {KEY_F(1), 0x3B00}, {KEY_F(2), 0x3C00}, {KEY_F(9), 0x4300}, {KEY_F(10), 0x4400},
        // Keypad with NumLock off: the cursor keys it carries.
        {KEY_A1, 0x4700}, {KEY_A3, 0x4900}, {KEY_C1, 0x4F00}, {KEY_C3, 0x5100},
        // Shifted cursor keys give the plain ones, as the PC's BIOS does.
        {KEY_SLEFT, 0x4B00}, {KEY_SRIGHT, 0x4D00}, {KEY_SR, 0x4800}, {KEY_SF, 0x5000},
        {KEY_BTAB, 0x0F00},
        {KEY_MAX + 10, 0x7300}, {KEY_MAX + 11, 0x7400}, {KEY_MAX + 12, 0x7700},
        {KEY_MAX + 13, 0x7500}, {KEY_MAX + 14, 0x8400}, {KEY_MAX + 15, 0x7600},
    };
    // clang-format on
    const ExtendedKeyCodes extended = XtermExtended();
    for (const auto& c : cases) {
        EXPECT_EQ(KeyWordOfFunctionKey(c.code, extended), c.word) << "code " << c.code;
    }
}

TEST(TerminalKeys, KeysWithoutAPcEquivalentAreDropped) {
    const ExtendedKeyCodes extended = XtermExtended();
    for (const int code : {KEY_MOUSE, KEY_RESIZE, KEY_F(11), KEY_F(12), KEY_F(13), KEY_F(0), KEY_B2,
                           KEY_MAX + 99, -1}) {
        EXPECT_EQ(KeyWordOfFunctionKey(code, extended), 0) << "code " << code;
    }
    // A terminal without the Ctrl-cursor keys: their codes stay unknown (-1), and -1 is no key.
    EXPECT_EQ(KeyWordOfFunctionKey(-1, ExtendedKeyCodes{}), 0);
    EXPECT_EQ(KeyWordOfFunctionKey(KEY_MAX + 10, ExtendedKeyCodes{}), 0);
}

struct CharacterCase {
    char32_t ch;
    std::uint16_t word;
};

TEST(TerminalKeys, TypedCharactersReadAsTheUsKeyboardGivesThem) {
    // clang-format off
    const CharacterCase cases[] = {
        {U'a', 0x1E61}, {U'A', 0x1E41}, {U'p', 0x1970}, {U'M', 0x324D}, {U'1', 0x0231},
        {U'!', 0x0221}, {U' ', 0x3920}, {U'\r', 0x1C0D}, {U'\t', 0x0F09}, {0x1B, 0x011B},
        // The terminal's Backspace is DEL (7Fh) or BS (08h): both are the PC's Backspace.
        {0x7F, 0x0E08}, {0x08, 0x0E08},
        // Code page 437 beyond ASCII: scan code 0 and the code, as Alt and the keypad type it.
        {U'é', 0x0082}, {U'ü', 0x0081}, {U'ß', 0x00E1}, {U'½', 0x00AB}, {U'╒', 0x00D5},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto key = HostKeyOfCharacter(c.ch);
        ASSERT_TRUE(key.has_value()) << "U+" << std::hex << static_cast<unsigned>(c.ch);
        EXPECT_EQ(key->word, c.word) << "U+" << std::hex << static_cast<unsigned>(c.ch);
        EXPECT_FALSE(key->ctrl_break);
    }
}

TEST(TerminalKeys, CtrlCIsCtrlBreak) {
    const auto key = HostKeyOfCharacter(0x03);
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(key->ctrl_break);
    EXPECT_EQ(key->word, 0);
}

TEST(TerminalKeys, CharactersCodePage437LacksAreDropped) {
    for (const char32_t ch :
         {U'€', U'ł', U'日', U'\u00C0', U'\u0085', char32_t{0x1F600}, char32_t{0}}) {
        EXPECT_FALSE(HostKeyOfCharacter(ch).has_value())
            << "U+" << std::hex << static_cast<unsigned>(ch);
    }
}

TEST(TerminalKeys, AltChordsGiveThePcAltKeyWords) {
    // clang-format off
    const CharacterCase cases[] = {
        {U'a', 0x1E00}, {U'A', 0x1E00}, {U'q', 0x1000}, {U'z', 0x2C00}, {U'm', 0x3200},
        {U'1', 0x7800}, {U'9', 0x8000}, {U'0', 0x8100}, {U'-', 0x8200}, {U'=', 0x8300},
        {U'[', 0}, {U' ', 0}, {U'é', 0}, {0x1B, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(AltKeyWordOf(c.ch), c.word) << "U+" << std::hex << static_cast<unsigned>(c.ch);
    }
}

// --- Bursts -------------------------------------------------------------------------------------

TerminalEvent Ch(char32_t c) { return TerminalEvent{false, static_cast<std::uint32_t>(c)}; }
TerminalEvent Fn(int code) { return TerminalEvent{true, static_cast<std::uint32_t>(code)}; }

std::vector<std::uint16_t> Decode(const std::vector<TerminalEvent>& events) {
    HostKey out[16];
    const std::size_t n = DecodeBurst(events.data(), events.size(), XtermExtended(), out, 16);
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < n; ++i) words.push_back(out[i].ctrl_break ? 0xFFFF : out[i].word);
    return words;
}

struct BurstCase {
    const char* what;
    std::vector<TerminalEvent> events;
    std::vector<std::uint16_t> words;  // FFFFh marks a Ctrl-Break
};

TEST(TerminalKeys, BurstsOfInputDecodeInOrder) {
    const BurstCase cases[] = {
        {"lone Esc", {Ch(0x1B)}, {0x011B}},
        {"typed ahead, Esc last", {Ch(U'a'), Fn(KEY_UP), Ch(0x1B)}, {0x1E61, 0x4800, 0x011B}},
        {"Alt-a is no Esc", {Ch(0x1B), Ch(U'a')}, {0x1E00}},
        {"Alt with a key of no PC Alt word", {Ch(0x1B), Ch(U'['), Ch(U'x')}, {}},
        {"unknown sequence dropped whole",
         {Ch(0x1B), Ch(U'['), Ch(U'2'), Ch(U'5'), Ch(U'~'), Ch(U'x')},
         {0x2D78}},
        {"unknown sequence with parameters",
         {Ch(0x1B), Ch(U'['), Ch(U'1'), Ch(U';'), Ch(U'9'), Ch(U'P')},
         {}},
        {"unknown SS3 key dropped", {Ch(0x1B), Ch(U'O'), Ch(U'X'), Ch(U' ')}, {0x3920}},
        {"Alt with a function key dropped", {Ch(0x1B), Fn(KEY_LEFT), Ch(U'b')}, {0x3062}},
        {"sequence cut off by Esc", {Ch(0x1B), Ch(U'['), Ch(0x1B)}, {0x011B}},
        {"Ctrl-C among keys", {Ch(U'1'), Ch(0x03), Ch(U'2')}, {0x0231, 0xFFFF, 0x0332}},
        {"dropped keys leave the rest",
         {Fn(KEY_MOUSE), Ch(U'€'), Fn(KEY_F(12)), Fn(KEY_HOME)},
         {0x4700}},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.events), c.words) << c.what;
}

TEST(TerminalKeys, BurstStopsAtCapacity) {
    const std::vector<TerminalEvent> events(10, Ch(U'x'));
    HostKey out[4];
    EXPECT_EQ(DecodeBurst(events.data(), events.size(), ExtendedKeyCodes{}, out, 4), 4u);
}

}  // namespace
