// libFuzzer target: the key decoder on random byte streams. The keys it gives (and the bells, and
// an awaited cursor position report) must be the same however the stream is split: whole, in
// pieces the input chooses, and one byte at a time.
//
// Input: byte 0 the settings (bit 0 UTF-8, bit 1 a cursor report awaited), byte 1 the seed of the
// pieces; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/key_sequences.h"

namespace {

using platform::HostKey;
using platform::terminal::KeyDecoder;
using platform::terminal::KeySequenceTable;

// xterm's key capabilities in keypad transmit mode, Shift-F3 in the form of a cursor report, and
// one sequence the start of another (ESC [ [ and ESC [ [ B), so exact-and-prefix matches count.
const char* Capability(const char* name) {
    struct Cap {
        const char* name;
        const char* value;
    };
    static constexpr Cap kCaps[] = {
        {"kcuu1", "\x1bOA"},    {"kcud1", "\x1bOB"},   {"kcuf1", "\x1bOC"},  {"kcub1", "\x1bOD"},
        {"khome", "\x1bOH"},    {"kend", "\x1bOF"},    {"kpp", "\x1b[5~"},   {"knp", "\x1b[6~"},
        {"kich1", "\x1b[2~"},   {"kdch1", "\x1b[3~"},  {"kf1", "\x1bOP"},    {"kf2", "\x1b[[B"},
        {"kf3", "\x1b[["},      {"kf5", "\x1b[15~"},   {"kf12", "\x1b[24~"}, {"kcbt", "\x1b[Z"},
        {"kLFT5", "\x1b[1;5D"}, {"kf15", "\x1b[1;2R"}, {"kent", "\x1bOM"},
    };
    for (const Cap& cap : kCaps) {
        if (std::strcmp(cap.name, name) == 0) return cap.value;
    }
    return nullptr;
}

const KeySequenceTable& Table() {
    static const KeySequenceTable table = [] {
        KeySequenceTable t;
        platform::terminal::AddTerminfoKeys(t, Capability);
        return t;
    }();
    return table;
}

// The keys, bells and report of the stream fed in `parts`, all read at the same moment, then
// every delay let pass.
std::string Decode(const std::vector<std::string_view>& parts, bool utf8, bool awaited) {
    KeyDecoder decoder(Table(), utf8, KeyDecoder::kDefaultEscDelayMs);
    if (awaited) decoder.expect_cursor_report(0);
    std::deque<HostKey> keys;
    for (const std::string_view part : parts) decoder.feed(part, 0, keys);
    decoder.expire(1'000'000, keys);
    std::string text;
    for (const HostKey& key : keys) {
        char word[24];
        std::snprintf(word, sizeof word, "%04X/%d/%d ", key.word, key.ctrl_break ? 1 : 0,
                      static_cast<int>(key.paste));
        text += word;
    }
    text += "bells " + std::to_string(decoder.take_bells());
    if (const auto report = decoder.take_cursor_report()) {
        text += " report " + std::to_string(report->row) + ";" + std::to_string(report->col);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool utf8 = (data[0] & 1) != 0, awaited = (data[0] & 2) != 0;
    std::mt19937 random(data[1]);
    const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::string whole = Decode({stream}, utf8, awaited);
    std::vector<std::string_view> pieces, bytes;
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t length = 1 + random() % 8;
        pieces.push_back(stream.substr(at, length));
        at += length;
    }
    for (std::size_t at = 0; at < stream.size(); ++at) bytes.push_back(stream.substr(at, 1));
    for (const auto* parts : {&pieces, &bytes}) {
        const std::string split = Decode(*parts, utf8, awaited);
        if (split != whole) {
            std::fprintf(stderr, "fuzz_key_decoder: whole: %s\nsplit: %s\n", whole.c_str(),
                         split.c_str());
            std::abort();
        }
    }
    return 0;
}
