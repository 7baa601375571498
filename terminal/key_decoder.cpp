// The terminal's input stream as PC keys.
#include "terminal/key_decoder.h"

#include <utility>

#include "host/scan_codes.h"
#include "terminal/terminal_keys.h"

namespace platform::terminal {
namespace {

constexpr unsigned char kCsi8 = 0x9B;  // CSI as one C1 byte
constexpr unsigned char kEsc = kCharEsc, kBel = 0x07, kCan = 0x18, kSub = 0x1A, kDel = kCharDelete;
constexpr std::uint16_t kEscWord = KeyWordOf(kScanEsc, kCharEsc);
// Longer control sequences are consumed to their final byte without being kept: no key is that long.
constexpr std::size_t kLongestSequence = 32;

bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameterOrIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool IsStringIntroducer(unsigned char b) {
    return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';
}
bool IsC1(char32_t ch) { return ch >= 0x80 && ch < 0xA0; }

}  // namespace

KeyDecoder::KeyDecoder(const KeySequenceTable& table, bool utf8, int esc_delay_ms)
    : table_(table), utf8_(utf8), esc_delay_ms_(esc_delay_ms < 0 ? 0 : esc_delay_ms) {}

void KeyDecoder::feed(std::string_view bytes, std::int64_t now_ms, std::deque<HostKey>& out) {
    if (bytes.empty()) return;
    last_byte_ms_ = now_ms;
    for (const char c : bytes) byte(static_cast<unsigned char>(c), out);
}

std::optional<std::int64_t> KeyDecoder::deadline_ms() const {
    switch (state_) {
        case State::Escape:
        case State::EscapeOrLonger:
        case State::SkipSequence: return last_byte_ms_ + esc_delay_ms_;
        case State::String:
        case State::StringEscape:
        case State::Paste:
        case State::PasteEnd: return last_byte_ms_ + kIdleEndMs;
        case State::Ground:
        case State::AltCharacter: break;
    }
    return std::nullopt;
}

void KeyDecoder::expire(std::int64_t now_ms, std::deque<HostKey>& out) {
    // Each turn settles at least one byte; the bytes after it may leave something waiting again.
    for (std::optional<std::int64_t> deadline = deadline_ms(); deadline && now_ms >= *deadline;
         deadline = deadline_ms()) {
        if (!decide_waiting(out)) continue;
        // What is left waits no more: dropped.
        state_ = State::Ground;
        sequence_.clear();
        paste_end_.clear();
        utf8_assembly_.drop();
    }
}

bool KeyDecoder::decide_waiting(std::deque<HostKey>& out) {
    switch (state_) {
        case State::EscapeOrLonger:
            // The longer sequence did not come: the shorter one it was.
            emit(exact_.word, out);
            continue_with(State::Ground, exact_.length, out);
            return false;
        case State::Escape:
            if (sequence_.size() == 1) {
                emit(kEscWord, out);
                return true;
            }
            // The table waits no more: the framing decides what it can.
            frame(out);
            if (state_ != State::Escape) return false;
            // ESC [ or ESC O with nothing after is the Alt chord of that byte, a started
            // sequence is dropped.
            if (sequence_.size() == 2 && !c1_csi_)
                emit(AltKeyWordOf(static_cast<unsigned char>(sequence_[1])), out);
            return true;
        default: return true;  // a string, a paste, a sequence skipped: what came is dropped
    }
}

int KeyDecoder::take_bells() { return std::exchange(bells_, 0); }

void KeyDecoder::byte(unsigned char b, std::deque<HostKey>& out) {
    switch (state_) {
        case State::Ground:
        case State::AltCharacter: ground_byte(b, out); return;
        case State::Escape:
        case State::EscapeOrLonger: escape_byte(b, out); return;
        case State::SkipSequence: skip_byte(b, out); return;
        case State::String: string_byte(b, out); return;
        case State::StringEscape: string_escape_byte(b, out); return;
        case State::Paste: paste_byte(b, out); return;
        case State::PasteEnd: paste_end_byte(b, out); return;
    }
}

void KeyDecoder::ground_byte(unsigned char b, std::deque<HostKey>& out) {
    if (b == kCsi8 && state_ == State::Ground && !utf8_assembly_.under_way()) {
        // In UTF-8 a stray continuation byte, in Latin-1 a C1 control: text in neither.
        start_escape(true);
        return;
    }
    if (b != kEsc) {
        text_byte(b, out);
        return;
    }
    // A character cut off by ESC is dropped, and an Alt chord with it.
    utf8_assembly_.drop();
    start_escape(false);
}

void KeyDecoder::start_escape(bool c1) {
    state_ = State::Escape;
    c1_csi_ = c1;
    sequence_.assign(1, static_cast<char>(kEsc));
    if (c1) sequence_.push_back('[');
}

void KeyDecoder::escape_byte(unsigned char b, std::deque<HostKey>& out) {
    sequence_.push_back(static_cast<char>(b));
    if (b == 'R' && take_report()) return;

    // The terminal's own sequences first.
    std::uint16_t word = 0;
    switch (table_.match(sequence_, word)) {
        case KeySequenceTable::Match::Exact:
            emit(word, out);
            state_ = State::Ground;
            sequence_.clear();
            return;
        case KeySequenceTable::Match::ExactAndPrefix:
            exact_ = ExactMatch{sequence_.size(), word};
            state_ = State::EscapeOrLonger;
            return;
        case KeySequenceTable::Match::Prefix: return;
        case KeySequenceTable::Match::None: break;
    }
    if (state_ == State::EscapeOrLonger) {  // the longer sequence did not come
        emit(exact_.word, out);
        continue_with(State::Ground, exact_.length, out);
        return;
    }
    frame(out);
}

void KeyDecoder::skip_byte(unsigned char b, std::deque<HostKey>& out) {
    if (IsParameterOrIntermediate(b)) return;
    state_ = State::Ground;
    sequence_.clear();
    if (!IsFinal(b)) byte(b, out);  // the byte starts something new
}

void KeyDecoder::frame(std::deque<HostKey>& out) {
    const auto introducer = static_cast<unsigned char>(sequence_[1]);
    if (introducer == kEsc || introducer == kCharCtrlC) {
        // Two ESC keys are two ESC keys, and a Ctrl-Break is never lost to the chord before it.
        emit(kEscWord, out);
        continue_with(State::Ground, 1, out);
    } else if (introducer >= 0x80) {
        // Alt with a character beyond ASCII: put together, then its chord.
        continue_with(State::AltCharacter, 1, out);
    } else if (IsStringIntroducer(introducer)) {
        // The introducer alone waits for its next byte.
        if (sequence_.size() > 2) continue_with(State::String, 2, out);
    } else if (introducer == '[' || introducer == 'O') {
        control_sequence(introducer, out);
    } else {
        // The Alt chord of the character; Alt-Enter, Alt-Backspace and the other controls have
        // no PC key word: dropped, never ESC.
        emit(AltKeyWordOf(introducer), out);
        continue_with(State::Ground, 2, out);
    }
}

void KeyDecoder::control_sequence(unsigned char introducer, std::deque<HostKey>& out) {
    const std::string_view s = sequence_;
    // CSI or SS3: parameter (and, for CSI, intermediate) bytes up to the final byte.
    std::size_t i = 2;
    while (i < s.size() && IsParameterOrIntermediate(static_cast<unsigned char>(s[i])) &&
           (introducer == '[' || s[i] >= 0x30)) {
        ++i;
    }
    if (i == s.size()) {
        // Unfinished; one longer than any key is consumed without being kept.
        if (s.size() >= kLongestSequence) state_ = State::SkipSequence;
        return;
    }
    const auto end = static_cast<unsigned char>(s[i]);
    if (!IsFinal(end)) {
        // A byte no sequence holds: the bare introducer is its Alt chord, a started sequence is
        // dropped, and the byte is read anew.
        if (i == 2 && !c1_csi_) emit(AltKeyWordOf(introducer), out);
        continue_with(State::Ground, i, out);
        return;
    }
    const std::string_view parameters = s.substr(2, i - 2);
    const char final = static_cast<char>(end);
    if (introducer == '[' && final == '~' && parameters == kPasteStartParameters) {
        paste_keys_ = 0;
        continue_with(State::Paste, i + 1, out);
        return;
    }
    emit(introducer == '[' ? CsiKeyWord(parameters, final) : Ss3KeyWord(parameters, final), out);
    continue_with(State::Ground, i + 1, out);
}

void KeyDecoder::string_byte(unsigned char b, std::deque<HostKey>&) {
    if (b == kBel || b == kCan || b == kSub) {
        state_ = State::Ground;
    } else if (b == kEsc) {
        state_ = State::StringEscape;
    }
}

void KeyDecoder::string_escape_byte(unsigned char b, std::deque<HostKey>& out) {
    state_ = State::Ground;
    if (b == '\\') return;  // ST
    // ESC began something else: the string ends there and the new sequence is read.
    byte(kEsc, out);
    byte(b, out);
}

void KeyDecoder::paste_byte(unsigned char b, std::deque<HostKey>& out) {
    if (b != kEsc) {
        text_byte(b, out);
        return;
    }
    // Maybe the end: a character cut off by it is dropped.
    utf8_assembly_.drop();
    state_ = State::PasteEnd;
    paste_end_.assign(1, static_cast<char>(b));
}

void KeyDecoder::paste_end_byte(unsigned char b, std::deque<HostKey>& out) {
    paste_end_.push_back(static_cast<char>(b));
    if (paste_end_ == kPasteEnd) {
        state_ = State::Ground;
        paste_end_.clear();
        return;
    }
    if (kPasteEnd.substr(0, paste_end_.size()) == paste_end_) return;
    // Not the end: pasted text after all. Its ESC is a control character (dropped); the rest is
    // read again, and may hold the start of the end.
    const std::string rest = paste_end_.substr(1);
    paste_end_.clear();
    state_ = State::Paste;
    again(rest, out);
}

void KeyDecoder::text_byte(unsigned char b, std::deque<HostKey>& out) {
    if (!utf8_) {
        character(b, out);
        return;
    }
    // A character that broke off is dropped, and this byte starts afresh.
    if (utf8_assembly_.breaks_off(b)) drop_character();
    char32_t ch = 0;
    switch (utf8_assembly_.take(b, ch)) {
        case Utf8Assembly::Step::Character: character(ch, out); return;
        case Utf8Assembly::Step::Pending: return;
        case Utf8Assembly::Step::Dropped: drop_character(); return;
    }
}

void KeyDecoder::drop_character() {
    if (state_ == State::AltCharacter) state_ = State::Ground;  // no chord without its character
}

void KeyDecoder::character(char32_t ch, std::deque<HostKey>& out) {
    if (state_ == State::Paste) {
        pasted(ch, out);
        return;
    }
    if (state_ == State::AltCharacter) {
        state_ = State::Ground;
        emit(AltKeyWordOf(ch), out);
        return;
    }
    if (ch == kCsi8 && state_ == State::Ground) {
        start_escape(true);  // U+009B, the 8-bit CSI in UTF-8
        return;
    }
    if (IsC1(ch)) return;
    if (const auto key = HostKeyOfCharacter(ch)) {
        out.push_back(*key);
    } else if (ch >= 0xA0) {
        ++bells_;  // a character code page 437 does not have
    }
}

void KeyDecoder::pasted(char32_t ch, std::deque<HostKey>& out) {
    if (ch < 0x20 || ch == kDel || IsC1(ch)) return;  // a paste presses no control key
    if (paste_keys_ == kMostKeysOfAPaste) return;     // the rest of it means nothing
    auto key = HostKeyOfCharacter(ch);
    if (!key) {
        ++bells_;
        return;
    }
    key->paste = paste_keys_++ > 0 ? HostKey::Paste::More : HostKey::Paste::First;
    out.push_back(*key);
}

std::optional<CursorReport> KeyDecoder::take_cursor_report() {
    if (reports_taken_ >= reports_kept_) return std::nullopt;
    return reports_[reports_taken_++];
}

bool KeyDecoder::take_report() {
    if (!report_until_ms_ || last_byte_ms_ > *report_until_ms_) return false;
    // ESC [ row ; column R, both numbers given.
    int numbers[2] = {0, 0};
    int index = 0;
    std::size_t digits = 0;
    for (std::size_t i = 2; i + 1 < sequence_.size(); ++i) {
        const char c = sequence_[i];
        if (c == ';' && index == 0 && digits > 0) {
            index = 1;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 4) {
            numbers[index] = numbers[index] * 10 + (c - '0');
            ++digits;
        } else {
            return false;
        }
    }
    if (sequence_[1] != '[' || index != 1 || digits == 0) return false;
    if (reports_kept_ == reports_taken_) reports_kept_ = reports_taken_ = 0;
    if (reports_kept_ < kMostReports)
        reports_[reports_kept_++] = CursorReport{numbers[0], numbers[1]};
    if (--reports_expected_ <= 0) report_until_ms_.reset();
    state_ = State::Ground;
    sequence_.clear();
    return true;
}

void KeyDecoder::continue_with(State state, std::size_t from, std::deque<HostKey>& out) {
    const std::string rest = sequence_.substr(from);
    state_ = state;
    sequence_.clear();
    again(rest, out);
}

void KeyDecoder::again(std::string_view bytes, std::deque<HostKey>& out) {
    for (const char c : bytes) byte(static_cast<unsigned char>(c), out);
}

void KeyDecoder::emit(std::uint16_t word, std::deque<HostKey>& out) {
    if (word != 0) out.push_back(HostKey{word, false});
}

}  // namespace platform::terminal
