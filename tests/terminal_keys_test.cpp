// Terminal input as PC key words: typed characters, Alt chords, and what the key capabilities of
// a terminfo entry stand for.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "terminal/key_sequences.h"
#include "terminal/terminal_keys.h"

namespace {

using platform::terminal::AltKeyWordOf;
using platform::terminal::HostKeyOfCharacter;
using platform::terminal::KeySequenceTable;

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

// Each key capability of terminfo as the PC key it stands for, whatever bytes the terminal sends
// for it; keys the PC lacks (F11 and beyond, the keypad's centre) are known, to be dropped.
const std::map<std::string, std::string>& FakeCapabilities() {
    static const std::map<std::string, std::string> caps = [] {
        std::map<std::string, std::string> all;
        for (const char* name :
             {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend",  "kpp",   "knp",   "kich1",
              "kdch1", "kcbt",  "kent",  "ka1",   "ka3",   "kb2",   "kc1",   "kc3",   "kri",
              "kind",  "kLFT",  "kRIT",  "kHOM",  "kEND",  "kLFT5", "kRIT5", "kHOM5", "kEND5",
              "kPRV5", "kNXT5", "kf1",   "kf2",   "kf10",  "kf11",  "kf12",  "kf20",  "kf63"}) {
            all[name] = std::string("\x1b{") + name + "}";
        }
        all["kbs"] = "\x7f";  // a single character: read as the character itself
        return all;
    }();
    return caps;
}

int g_lookups = 0;  // the capabilities asked for

const char* FakeCapability(const char* name) {
    ++g_lookups;
    const auto found = FakeCapabilities().find(name);
    return found == FakeCapabilities().end() ? nullptr : found->second.c_str();
}

void ExpectTheTerminfoKeys(const KeySequenceTable& table) {
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"kcuu1", 0x4800},
        {"kcud1", 0x5000},
        {"kcub1", 0x4B00},
        {"kcuf1", 0x4D00},
        {"khome", 0x4700},
        {"kend", 0x4F00},
        {"kpp", 0x4900},
        {"knp", 0x5100},
        {"kich1", 0x5200},
        {"kdch1", 0x5300},
        {"kcbt", 0x0F00},
        {"kent", 0x1C0D},
        // The keypad with NumLock off: the cursor keys it carries; its centre is no PC key.
        {"ka1", 0x4700},
        {"ka3", 0x4900},
        {"kc1", 0x4F00},
        {"kc3", 0x5100},
        {"kb2", 0},
        // Shifted cursor keys give the plain ones, as the PC's BIOS does.
        {"kri", 0x4800},
        {"kind", 0x5000},
        {"kLFT", 0x4B00},
        {"kRIT", 0x4D00},
        {"kHOM", 0x4700},
        {"kEND", 0x4F00},
        {"kLFT5", 0x7300},
        {"kRIT5", 0x7400},
        {"kHOM5", 0x7700},
        {"kEND5", 0x7500},
        {"kPRV5", 0x8400},
        {"kNXT5", 0x7600},
        {"kf1", 0x3B00},
        {"kf2", 0x3C00},
        {"kf10", 0x4400},
        {"kf11", 0},
        {"kf12", 0},
        {"kf20", 0},
        {"kf63", 0},
    };
    for (const auto& [name, word] : cases) {
        std::uint16_t got = 0xFFFF;
        EXPECT_EQ(table.match(FakeCapability(name), got), KeySequenceTable::Match::Exact) << name;
        EXPECT_EQ(got, word) << name;
    }
    std::uint16_t unused = 0;
    EXPECT_EQ(table.match("\x7f", unused), KeySequenceTable::Match::None) << "kbs is a character";
    EXPECT_EQ(table.match("\x1b{k", unused), KeySequenceTable::Match::Prefix);
}

// The same whether the keys are added at once or when the table is first looked up; the
// deferred table asks terminfo nothing before that.
TEST(TerminalKeys, KeyCapabilitiesGiveTheirPcKeyWords) {
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "added when used" : "added at once");
        g_lookups = 0;
        KeySequenceTable table;
        if (deferred) {
            table.add_terminfo_keys_when_used(FakeCapability);
            EXPECT_EQ(g_lookups, 0);
        } else {
            platform::terminal::AddTerminfoKeys(table, FakeCapability);
        }
        ExpectTheTerminfoKeys(table);
    }
}

}  // namespace
