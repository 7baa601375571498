// The terminal's input as a stream: every case is decoded whole, split in two at every position
// and fed one byte at a time, and must give the same keys each way; a lone ESC waits for the ESC
// delay, and what is split by more than that delay is two things.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/key_sequences.h"
#include "terminal/terminal_input.h"

namespace {

using platform::HostKey;
using platform::terminal::KeyDecoder;
using platform::terminal::KeySequenceTable;

// The key capabilities of xterm in keypad transmit mode, and of the Linux console.
const char* XtermCapability(const char* name) {
    struct Cap {
        const char* name;
        const char* value;
    };
    static constexpr Cap kCaps[] = {
        {"kcuu1", "\x1bOA"},    {"kcud1", "\x1bOB"},    {"kcuf1", "\x1bOC"},
        {"kcub1", "\x1bOD"},    {"khome", "\x1bOH"},    {"kend", "\x1bOF"},
        {"kpp", "\x1b[5~"},     {"knp", "\x1b[6~"},     {"kich1", "\x1b[2~"},
        {"kdch1", "\x1b[3~"},   {"kf1", "\x1bOP"},      {"kf2", "\x1bOQ"},
        {"kf5", "\x1b[15~"},    {"kf10", "\x1b[21~"},   {"kf11", "\x1b[23~"},
        {"kf12", "\x1b[24~"},   {"kcbt", "\x1b[Z"},     {"kent", "\x1bOM"},
        {"kLFT5", "\x1b[1;5D"}, {"kRIT5", "\x1b[1;5C"}, {"kPRV5", "\x1b[5;5~"},
        {"kbs", "\x7f"},        {"kf15", "\x1b[1;2R"},
    };
    for (const Cap& cap : kCaps) {
        if (std::strcmp(cap.name, name) == 0) return cap.value;
    }
    return nullptr;
}

const char* LinuxCapability(const char* name) {
    if (std::strcmp(name, "kf1") == 0) return "\x1b[[A";
    if (std::strcmp(name, "kf2") == 0) return "\x1b[[B";
    if (std::strcmp(name, "kcbt") == 0) return "\x1b\t";
    if (std::strcmp(name, "khome") == 0) return "\x1b[1~";
    if (std::strcmp(name, "kcuu1") == 0) return "\x1b[A";
    return nullptr;
}

KeySequenceTable TableOf(platform::terminal::CapabilityLookup lookup) {
    KeySequenceTable table;
    platform::terminal::AddTerminfoKeys(table, lookup);
    return table;
}

// Keys as text: "4800" a key word, "^C" a Ctrl-Break, "p:1E61" the first key of a paste,
// "+:1E62" one that follows it; "BEL" once per character code page 437 lacks.
std::string Describe(const std::deque<HostKey>& keys, int bells) {
    std::string text;
    for (const HostKey& key : keys) {
        char word[16];
        if (key.ctrl_break) {
            std::snprintf(word, sizeof word, "^C");
        } else {
            const char* mark = key.paste == HostKey::Paste::First  ? "p:"
                               : key.paste == HostKey::Paste::More ? "+:"
                                                                   : "";
            std::snprintf(word, sizeof word, "%s%04X", mark, key.word);
        }
        if (!text.empty()) text += ' ';
        text += word;
    }
    for (int i = 0; i < bells; ++i) text += text.empty() ? "BEL" : " BEL";
    return text;
}

constexpr std::int64_t kLater = 1'000'000;  // long after every delay

// Feeds the parts at 1 ms apart (well within the ESC delay), then lets every delay pass.
std::string Decode(const KeySequenceTable& table, const std::vector<std::string>& parts) {
    KeyDecoder decoder(table, true, KeyDecoder::kDefaultEscDelayMs);
    std::deque<HostKey> keys;
    std::int64_t now = 0;
    for (const std::string& part : parts) decoder.feed(part, ++now, keys);
    decoder.expire(kLater, keys);
    return Describe(keys, decoder.take_bells());
}

struct StreamCase {
    const char* what;
    std::string bytes;
    std::string keys;
};

void ExpectEverySplit(const KeySequenceTable& table, const StreamCase& c) {
    EXPECT_EQ(Decode(table, {c.bytes}), c.keys) << c.what << ": whole";
    for (std::size_t at = 1; at < c.bytes.size(); ++at) {
        EXPECT_EQ(Decode(table, {c.bytes.substr(0, at), c.bytes.substr(at)}), c.keys)
            << c.what << ": split after byte " << at;
    }
    std::vector<std::string> bytes;
    for (const char b : c.bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(Decode(table, bytes), c.keys) << c.what << ": one byte at a time";
}

std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

TEST(TerminalKeyDecoder, StreamsDecodeAlikeHoweverTheyAreSplit) {
    const KeySequenceTable xterm = TableOf(XtermCapability);
    const StreamCase cases[] = {
        {"typed text", "aZ1 \r\t", "1E61 2C5A 0231 3920 1C0D 0F09"},
        {"a lone ESC", "\x1b", "011B"},
        {"two ESC keys", "\x1b\x1b", "011B 011B"},
        {"ESC then a key", "\x1b\x1b[A", "011B 4800"},
        {"cursor keys in both modes", "\x1b[A\x1bOB\x1b[C\x1bOD", "4800 5000 4D00 4B00"},
        {"Home and End in both modes", "\x1b[H\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         "4700 4F00 4700 4F00 4700 4F00"},
        {"the editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "5200 5300 4900 5100"},
        {"F1 to F10, F11 and F12 dropped", "\x1bOP\x1bOQ\x1b[13~\x1b[15~\x1b[21~\x1b[23~\x1b[24~",
         "3B00 3C00 3D00 3F00 4400"},
        {"Ctrl and Shift cursor keys", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[1;2A\x1bO5D",
         "7300 7400 7700 7500 4800 7300"},
        {"Ctrl-PgUp and Ctrl-PgDn", "\x1b[5;5~\x1b[6;5~", "8400 7600"},
        {"modifiers without a PC key dropped", "\x1b[1;3A\x1b[1;6D\x1b[3;5~\x1b[15;2~x", "2D78"},
        {"Shift-Tab and the keypad", "\x1b[Z\x1bOM\x1bOp\x1bOk", "0F00 1C0D 0B30 0D2B"},
        {"an unknown sequence is no ESC and no text", Repeat("\x1b[99;9~", 10) + "x", "2D78"},
        {"mouse, focus and reports dropped", "\x1b[<0;10;5M\x1b[I\x1b[O\x1b[?1;2c\x1b[12;40R", ""},
        {"a control sequence cut by Ctrl-C", "\x1b[1;5\x03", "^C"},
        {"a control sequence cut by ESC", "\x1b[1\x1b[A", "4800"},
        {"a runaway control sequence", "\x1b[" + std::string(100, '1') + "Az", "2C7A"},
        {"OSC reply ended by ST", "A\x1b]11;rgb:0000/0000/0000\x1b\\B", "1E41 3042"},
        {"OSC ended by BEL", "\x1b]0;title\aC", "2E43"},
        {"DCS, APC, PM and SOS", "\x1bP1$r0m\x1b\\\x1b_x\x1b\\\x1b^y\x1b\\\x1bXz\x1b\\q", "1071"},
        {"a string cut by ESC and a key", "\x1b]11;rgb\x1b[A", "4800"},
        {"a string cut by CAN", "\x1b]11;\x18r", "1372"},
        {"Alt chords",
         "\x1b"
         "a\x1b"
         "2\x1bZ\x1b=",
         "1E00 7900 2C00 8300"},
        {"Alt with a key of no Alt word", "\x1b!\x1b~\x1b\xc3\xa9y", "1579"},
        {"Alt and the introducers alone", "\x1bO", "1800"},
        {"Alt with a control key is no key and no ESC", "\x1b\r\x1b\x7f\x1b\tz", "2C7A"},
        {"ESC before Ctrl-C keeps the Ctrl-Break", "\x1b\x03", "011B ^C"},
        {"Backspace as DEL and BS", "\x7f\x08", "0E08 0E08"},
        {"code page 437 beyond ASCII", "\xc3\xa9\xc3\xbc\xc2\xbd\xe2\x95\x92",
         "0082 0081 00AB 00D5"},
        {"characters code page 437 lacks ring the bell",
         "\xe2\x82\xac"
         "a\xe6\x97\xa5\xf0\x9f\x98\x80",
         "1E61 BEL BEL BEL"},
        {"C1 controls and broken UTF-8 dropped silently",
         "\xc2\x85\xc3"
         "a\x80\xff"
         "b",
         "1E61 3062"},
        {"8-bit CSI keys, C1 in UTF-8 and a raw byte",
         "\xc2\x9b"
         "A\x9b"
         "B",
         "4800 5000"},
        {"an 8-bit CSI alone is no Alt chord", "\xc2\x9b", ""},
        {"0x9B inside a character is that character's", "\xe2\x95\x9b", "00BE"},
        {"a paste", "\x1b[200~ab\x1b[201~c", "p:1E61 +:3062 2E63"},
        {"a paste presses no control key",
         "\x1b[200~a\r\n\t\x03\x1b\x7f"
         "b\x1b[201~",
         "p:1E61 +:3062"},
        {"a paste holding ESC [ and a near end", "\x1b[200~\x1b[20x\x1b[201y\x1b[201~",
         "p:1A5B +:0332 +:0B30 +:2D78 +:1A5B +:0332 +:0B30 +:0231 +:1579"},
        {"a paste with what code page 437 lacks", "\x1b[200~\xe2\x82\xac\xc3\xa9\x1b[201~",
         "p:0082 BEL"},
        {"two pastes", "\x1b[200~x\x1b[201~\x1b[200~y\x1b[201~", "p:2D78 p:1579"},
        {"an empty paste", "\x1b[200~\x1b[201~z", "2C7A"},
    };
    for (const StreamCase& c : cases) ExpectEverySplit(xterm, c);
}

// A cursor position report the machine asked for is its answer, never a key, however the stream
// is split, the keys around it kept (xterm's Shift-F3, ESC [ 1 ; 2 R, reads the same: while the
// answer is awaited it is the answer); as many as were asked for are taken, in order; after their
// time, or unasked for, they are dropped as before.
TEST(TerminalKeyDecoder, AnAwaitedCursorReportIsTheAnswer) {
    const KeySequenceTable xterm = TableOf(XtermCapability);
    struct Case {
        const char* what;
        std::string bytes;
        std::string keys;
        std::optional<platform::terminal::CursorReport> report;
        std::int64_t until_ms = kLater;
        int awaited = 1;  // answers awaited, the second one taken next
        std::optional<platform::terminal::CursorReport> second = std::nullopt;
    };
    const Case cases[] = {
        {"keys around the answer", "a\x1b[1;3Rb", "1E61 3062", {{1, 3}}},
        {"an ESC typed before it", "\x1b\x1b[12;40R", "011B", {{12, 40}}},
        {"the form of a key of the terminal's own", "\x1b[1;2Rz", "2C7A", {{1, 2}}},
        {"one answer only", "\x1b[1;2R\x1b[1;3R", "", {{1, 2}}},
        {"two answers awaited, in order",
         "\x1b[1;3Rq\x1b[1;23R",
         "1071",
         {{1, 3}},
         kLater,
         2,
         {{1, 23}}},
        {"a key of that form is no answer", "\x1b[1R\x1b[;2R\x1b[1;2;3R", "", std::nullopt},
        {"too late", "\x1b[1;3R", "", std::nullopt, 0},
        {"an 8-bit answer, C1 in UTF-8",
         "\xc2\x9b"
         "1;2Rq",
         "1071",
         {{1, 2}}},
        {"an 8-bit answer, a raw byte",
         "\x9b"
         "1;3Rq",
         "1071",
         {{1, 3}}},
    };
    for (const Case& c : cases) {
        auto decode = [&](const std::vector<std::string>& parts) {
            KeyDecoder decoder(xterm, true, KeyDecoder::kDefaultEscDelayMs);
            decoder.expect_cursor_report(c.until_ms, c.awaited);
            std::deque<HostKey> keys;
            std::int64_t now = 0;
            for (const std::string& part : parts) decoder.feed(part, ++now, keys);
            decoder.expire(kLater, keys);
            EXPECT_EQ(decoder.take_cursor_report(), c.report) << c.what;
            EXPECT_EQ(decoder.take_cursor_report(), c.second) << c.what;
            return Describe(keys, decoder.take_bells());
        };
        EXPECT_EQ(decode({c.bytes}), c.keys) << c.what << ": whole";
        for (std::size_t at = 1; at < c.bytes.size(); ++at) {
            EXPECT_EQ(decode({c.bytes.substr(0, at), c.bytes.substr(at)}), c.keys)
                << c.what << ": split after byte " << at;
        }
    }
    // Not awaited: dropped, as every report.
    EXPECT_EQ(Decode(xterm, {"\x1b[1;3Rq"}), "1071");
}

TEST(TerminalKeyDecoder, TheTerminalsOwnSequencesComeFirst) {
    const KeySequenceTable linux_console = TableOf(LinuxCapability);
    const StreamCase cases[] = {
        {"F1 of the Linux console", "\x1b[[A\x1b[[B", "3B00 3C00"},
        {"Shift-Tab of the Linux console is no ESC", "\x1b\t", "0F00"},
        {"a prefix of F1 that goes elsewhere: ESC [ [ is a whole CSI", "\x1b[[Zq", "2C5A 1071"},
        {"the ECMA-48 forms still read", "\x1b[1~\x1bOA\x1b[1;5D", "4700 4800 7300"},
    };
    for (const StreamCase& c : cases) ExpectEverySplit(linux_console, c);
}

TEST(TerminalKeyDecoder, ALoneEscWaitsForTheEscDelay) {
    const KeySequenceTable xterm = TableOf(XtermCapability);
    KeyDecoder decoder(xterm, true, 100);
    std::deque<HostKey> keys;
    EXPECT_EQ(decoder.deadline_ms(), std::nullopt);
    decoder.feed("\x1b", 1000, keys);
    EXPECT_EQ(decoder.deadline_ms(), 1100);
    decoder.expire(1099, keys);
    EXPECT_TRUE(keys.empty());
    // A link that splits the arrow key by 60 ms: still the arrow.
    decoder.feed("[", 1060, keys);
    decoder.feed("A", 1120, keys);
    EXPECT_EQ(Describe(keys, 0), "4800");
    // Split by more than the delay: ESC, then the characters.
    keys.clear();
    decoder.feed("\x1b", 2000, keys);
    decoder.expire(2100, keys);
    decoder.feed("[A", 2150, keys);
    EXPECT_EQ(Describe(keys, 0), "011B 1A5B 1E41");
    EXPECT_EQ(decoder.deadline_ms(), std::nullopt);
}

// The steady clock may read below zero (a clock faked to a date before 1970 moves it too): a
// lone ESC still becomes the Esc key once its delay has passed.
TEST(TerminalKeyDecoder, ALoneEscIsDecidedOnAClockBelowZero) {
    const KeySequenceTable xterm = TableOf(XtermCapability);
    KeyDecoder decoder(xterm, true, 100);
    std::deque<HostKey> keys;
    decoder.feed("\x1b", -5000, keys);
    EXPECT_EQ(decoder.deadline_ms(), -4900);
    decoder.expire(-4901, keys);
    EXPECT_TRUE(keys.empty());
    decoder.expire(-4900, keys);
    EXPECT_EQ(Describe(keys, 0), "011B");
    EXPECT_EQ(decoder.deadline_ms(), std::nullopt);
}

TEST(TerminalKeyDecoder, AStringOrPasteWithoutItsEndStopsSwallowingKeys) {
    const KeySequenceTable xterm = TableOf(XtermCapability);
    for (const char* opening : {"\x1b]11;rgb:00", "\x1b[200~ab"}) {
        KeyDecoder decoder(xterm, true, 100);
        std::deque<HostKey> keys;
        decoder.feed(opening, 0, keys);
        keys.clear();  // a paste's keys before the pause stay pasted keys
        EXPECT_EQ(decoder.deadline_ms(), KeyDecoder::kIdleEndMs) << opening;
        decoder.expire(KeyDecoder::kIdleEndMs, keys);
        decoder.feed("\x1b[A", KeyDecoder::kIdleEndMs + 1, keys);
        decoder.expire(kLater, keys);
        EXPECT_EQ(Describe(keys, 0), "4800") << opening;
    }
}

// A paste is kept only as far as it can mean anything: its first kMostKeysOfAPaste keys (the
// line editor's longest text; elsewhere a paste is one key), however long it is and however it
// is read, with no bell for what it drops; what follows its end is read as ever.
TEST(TerminalKeyDecoder, APasteKeepsOnlyTheKeysItCanMean) {
    const KeySequenceTable xterm = TableOf(XtermCapability);
    const std::string pasted(1'000'000, 'x');
    const std::string stream = "\x1b[200~" + pasted + "\xe2\x82\xac\x1b[201~\r\x1b[200~yz\x1b[201~";
    for (const std::size_t piece : {stream.size(), std::size_t{4096}, std::size_t{7}}) {
        KeyDecoder decoder(xterm, true, 100);
        std::deque<HostKey> keys;
        for (std::size_t at = 0; at < stream.size(); at += piece)
            decoder.feed(std::string_view(stream).substr(at, piece), 0, keys);
        ASSERT_EQ(keys.size(), platform::kMostKeysOfAPaste + 3) << piece;
        EXPECT_EQ(keys[0].paste, HostKey::Paste::First);
        for (std::size_t i = 1; i < platform::kMostKeysOfAPaste; ++i)
            ASSERT_EQ(keys[i].paste, HostKey::Paste::More) << i;
        EXPECT_EQ(Describe(std::deque<HostKey>(keys.end() - 4, keys.end()), decoder.take_bells()),
                  "+:2D78 1C0D p:1579 +:2C7A")
            << "the keys after the paste, the bell of the euro sign not rung";
    }
}

TEST(TerminalKeyDecoder, WithoutUtf8BytesAreLatin1) {
    const KeySequenceTable xterm = TableOf(XtermCapability);
    KeyDecoder decoder(xterm, false, 100);
    std::deque<HostKey> keys;
    decoder.feed(
        "\xe9\xfc\x85"
        "a\x9b"
        "A",
        0, keys);
    // 0x9B, a C1 control in Latin-1, is the 8-bit CSI.
    EXPECT_EQ(Describe(keys, decoder.take_bells()), "0082 0081 1E61 4800");
}

TEST(TerminalKeyDecoder, EscDelayComesFromTheEnvironment) {
    struct Case {
        const char* value;  // nullptr: unset
        int delay;
    };
    const Case cases[] = {{nullptr, 100}, {"", 100},   {"0", 0},    {"250", 250},  {"10000", 10000},
                          {"10001", 100}, {"-5", 100}, {"+5", 100}, {"25ms", 100}, {" 25", 100}};
    const char* old = std::getenv("ESCDELAY");
    const std::string saved = old != nullptr ? old : "";
    for (const Case& c : cases) {
        if (c.value != nullptr) ::setenv("ESCDELAY", c.value, 1);
        else ::unsetenv("ESCDELAY");
        EXPECT_EQ(platform::terminal::EscDelayFromEnvironment(), c.delay)
            << (c.value ? c.value : "unset");
    }
    if (old != nullptr) ::setenv("ESCDELAY", saved.c_str(), 1);
    else ::unsetenv("ESCDELAY");
}

}  // namespace
