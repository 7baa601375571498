// The meaning of the key sequences of a terminal: its terminfo keys and the ECMA-48 key forms.
#include "terminal/key_sequences.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "host/scan_codes.h"

namespace platform::terminal {
namespace {

constexpr std::uint16_t kUp = ExtendedKeyWord(kScanUp), kDown = ExtendedKeyWord(kScanDown),
                        kLeft = ExtendedKeyWord(kScanLeft), kRight = ExtendedKeyWord(kScanRight),
                        kHome = ExtendedKeyWord(kScanHome), kEnd = ExtendedKeyWord(kScanEnd),
                        kPageUp = ExtendedKeyWord(kScanPgUp),
                        kPageDown = ExtendedKeyWord(kScanPgDn), kIns = ExtendedKeyWord(kScanIns),
                        kDel = ExtendedKeyWord(kScanDel), kShiftTab = ExtendedKeyWord(kScanTab),
                        kF1 = ExtendedKeyWord(kScanF1), kCtrlLeft = ExtendedKeyWord(kScanCtrlLeft),
                        kCtrlRight = ExtendedKeyWord(kScanCtrlRight),
                        kCtrlHome = ExtendedKeyWord(kScanCtrlHome),
                        kCtrlEnd = ExtendedKeyWord(kScanCtrlEnd),
                        kCtrlPageUp = ExtendedKeyWord(kScanCtrlPgUp),
                        kCtrlPageDown = ExtendedKeyWord(kScanCtrlPgDn);
constexpr std::uint16_t kBackspace = KeyWordOf(kScanBackspace, kCharBackspace);
constexpr std::uint16_t kEnter = KeyWordOf(kScanEnter, kCharEnter);

std::uint16_t FunctionKey(int n) {
    return n >= 1 && n <= 10 ? static_cast<std::uint16_t>(kF1 + ((n - 1) << 8)) : 0;
}

// Modifier parameters of the xterm key forms: 1 none, 2 Shift, 5 Ctrl (3, 4, 6, 7, 8: Alt and
// combinations, which the PC has no key words for here).
constexpr int kNoModifier = 1, kShift = 2, kCtrl = 5;

// "a;b" as its two numbers, each `missing` when left out. False when the parameters hold more
// than two numbers or anything but digits and ';' (private forms: mouse reports, replies).
bool ParseNumbers(std::string_view parameters, int& first, int& second, int missing) {
    constexpr int kLargest = 9999;
    int numbers[2] = {missing, missing};
    int index = 0;
    bool digits = false;
    for (const char c : parameters) {
        if (c == ';') {
            if (++index > 1) return false;
            digits = false;
            continue;
        }
        if (c < '0' || c > '9') return false;
        if (!digits) numbers[index] = 0;
        digits = true;
        numbers[index] = numbers[index] * 10 + (c - '0');
        if (numbers[index] > kLargest) return false;
    }
    first = numbers[0];
    second = numbers[1];
    return true;
}

// A cursor key with a modifier: plain and Shift give the plain key, Ctrl the Ctrl key if any.
std::uint16_t Modified(std::uint16_t plain, std::uint16_t ctrl, int modifier) {
    if (modifier == kNoModifier || modifier == kShift) return plain;
    if (modifier == kCtrl) return ctrl;
    return 0;
}

// A cursor key by its final byte in CSI and SS3 forms, 0 when the byte names none.
std::uint16_t CursorKey(char final, int modifier) {
    switch (final) {
        case 'A': return Modified(kUp, 0, modifier);
        case 'B': return Modified(kDown, 0, modifier);
        case 'C': return Modified(kRight, kCtrlRight, modifier);
        case 'D': return Modified(kLeft, kCtrlLeft, modifier);
        case 'H': return Modified(kHome, kCtrlHome, modifier);
        case 'F': return Modified(kEnd, kCtrlEnd, modifier);
        default: return 0;
    }
}

// The "n~" keys of the VT220 and xterm (with rxvt's 7 and 8 for Home and End).
std::uint16_t TildeKey(int n, int modifier) {
    switch (n) {
        case 1:
        case 7: return Modified(kHome, kCtrlHome, modifier);
        case 4:
        case 8: return Modified(kEnd, kCtrlEnd, modifier);
        case 2: return modifier == kNoModifier ? kIns : 0;
        case 3: return modifier == kNoModifier ? kDel : 0;
        case 5: return modifier == kNoModifier ? kPageUp : (modifier == kCtrl ? kCtrlPageUp : 0);
        case 6:
            return modifier == kNoModifier ? kPageDown : (modifier == kCtrl ? kCtrlPageDown : 0);
        default: break;
    }
    if (modifier != kNoModifier) return 0;
    if (n >= 11 && n <= 15) return FunctionKey(n - 10);  // F1-F5
    if (n >= 17 && n <= 21) return FunctionKey(n - 11);  // F6-F10
    return 0;
}

struct CapabilityKey {
    const char* name;
    std::uint16_t word;
};

constexpr CapabilityKey kCapabilityKeys[] = {
    {"kcuu1", kUp},         {"kcud1", kDown},         {"kcub1", kLeft},     {"kcuf1", kRight},
    {"khome", kHome},       {"kend", kEnd},           {"kpp", kPageUp},     {"knp", kPageDown},
    {"kich1", kIns},        {"kdch1", kDel},          {"kcbt", kShiftTab},  {"kbs", kBackspace},
    {"kent", kEnter},       {"ka1", kHome},           {"ka3", kPageUp},     {"kb2", 0},
    {"kc1", kEnd},          {"kc3", kPageDown},       {"kri", kUp},         {"kind", kDown},
    {"kLFT", kLeft},        {"kRIT", kRight},         {"kHOM", kHome},      {"kEND", kEnd},
    {"kLFT5", kCtrlLeft},   {"kRIT5", kCtrlRight},    {"kHOM5", kCtrlHome}, {"kEND5", kCtrlEnd},
    {"kPRV5", kCtrlPageUp}, {"kNXT5", kCtrlPageDown},
};

constexpr int kLastFunctionKeyCap = 63;  // kf0 .. kf63 exist in terminfo

// Each key capability of the terminal that starts with ESC, with its key word, to `add`.
template <typename Add>
void ForEachTerminfoKey(CapabilityLookup capability, Add add) {
    const auto take = [&](const char* name, std::uint16_t word) {
        const char* sequence = capability(name);
        if (sequence != nullptr && sequence[0] == '\x1b') add(sequence, word);
    };
    for (const CapabilityKey& key : kCapabilityKeys) take(key.name, key.word);
    for (int n = 1; n <= kLastFunctionKeyCap; ++n) {
        // "kf1" .. "kf63"
        char name[5] = {'k', 'f', static_cast<char>('0' + n % 10), '\0', '\0'};
        if (n >= 10) {
            name[2] = static_cast<char>('0' + n / 10);
            name[3] = static_cast<char>('0' + n % 10);
        }
        take(name, FunctionKey(n));  // F11 and beyond: word 0, dropped
    }
}

}  // namespace

void KeySequenceTable::add(std::string_view bytes, std::uint16_t word) { insert(bytes, word); }

void KeySequenceTable::insert(std::string_view bytes, std::uint16_t word) const {
    if (bytes.empty()) return;
    const auto at = std::lower_bound(
        entries_.begin(), entries_.end(), bytes,
        [](const auto& entry, std::string_view b) { return entry.first < b; });
    if (at != entries_.end() && at->first == bytes) return;
    entries_.insert(at, {std::string(bytes), word});
}

void KeySequenceTable::add_terminfo_keys_when_used(CapabilityLookup capability) {
    deferred_ = capability;
}

void KeySequenceTable::fill(CapabilityLookup capability) const {
    // The first sequence looked up: the terminal's keys are put in now, sorted once rather than
    // each moved into place (the key read waits for it), the first of equal bytes kept.
    struct Found {
        const char* sequence;
        std::uint16_t word;
        int order;
    };
    std::vector<Found> found;
    found.reserve(std::size(kCapabilityKeys) + kLastFunctionKeyCap);
    ForEachTerminfoKey(capability, [&found](const char* sequence, std::uint16_t key_word) {
        found.push_back({sequence, key_word, static_cast<int>(found.size())});
    });
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        const int order = std::strcmp(a.sequence, b.sequence);
        return order != 0 ? order < 0 : a.order < b.order;
    });
    if (!entries_.empty()) {
        for (const Found& key : found) insert(key.sequence, key.word);
        return;
    }
    entries_.reserve(found.size());
    for (const Found& key : found) {
        if (entries_.empty() || entries_.back().first != key.sequence) {
            entries_.emplace_back(key.sequence, key.word);
        }
    }
}

KeySequenceTable::Match KeySequenceTable::match(std::string_view bytes, std::uint16_t& word) const {
    if (deferred_ != nullptr) fill(std::exchange(deferred_, nullptr));
    auto at = std::lower_bound(
        entries_.begin(), entries_.end(), bytes,
        [](const auto& entry, std::string_view b) { return entry.first < b; });
    const auto starts_with = [&](const std::string& entry) {
        return entry.size() > bytes.size() &&
               std::string_view(entry).substr(0, bytes.size()) == bytes;
    };
    if (at != entries_.end() && at->first == bytes) {
        word = at->second;
        ++at;
        return at != entries_.end() && starts_with(at->first) ? Match::ExactAndPrefix
                                                              : Match::Exact;
    }
    return at != entries_.end() && starts_with(at->first) ? Match::Prefix : Match::None;
}

void AddTerminfoKeys(KeySequenceTable& table, CapabilityLookup capability) {
    ForEachTerminfoKey(capability, [&table](const char* sequence, std::uint16_t word) {
        table.add(sequence, word);
    });
}

std::uint16_t CsiKeyWord(std::string_view parameters, char final) {
    int first = 0, second = 0;
    if (!ParseNumbers(parameters, first, second, kNoModifier)) return 0;
    if (final == '~') return TildeKey(first, second);
    if (final == 'Z') return parameters.empty() ? kShiftTab : 0;
    // "D" or "1;5D": any other number before the modifier is no key.
    return first == 1 ? CursorKey(final, second) : 0;
}

std::uint16_t Ss3KeyWord(std::string_view parameters, char final) {
    int first = 0, second = 0;
    if (!ParseNumbers(parameters, first, second, kNoModifier)) return 0;
    // Some terminals put only the modifier here ("ESC O 5 D"), others "1;5".
    const int modifier = parameters.find(';') == std::string_view::npos ? first : second;
    if (const std::uint16_t cursor = CursorKey(final, modifier); cursor != 0) return cursor;
    if (modifier != kNoModifier) return 0;
    if (final >= 'P' && final <= 'S') return FunctionKey(final - 'P' + 1);  // F1-F4
    if (final == 'M') return kEnter;                                        // keypad Enter
    // Application keypad: ESC O j .. y are * + , - . / 0 .. 9, ESC O X is =.
    if (final >= 'j' && final <= 'y')
        return KeyWordOfChar(static_cast<unsigned char>(final - 'j' + '*'));
    if (final == 'X') return KeyWordOfChar('=');
    return 0;
}

}  // namespace platform::terminal
