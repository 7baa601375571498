// The terminal's input as a stream of PC keys. Bytes go in as they were read, in reads of any
// size; keys come out in order. Pure: time is passed in (milliseconds of a monotonic clock), so
// every split of a stream and every delay is tested without a terminal.
//
// - UTF-8 characters (Latin-1 bytes when the locale is not UTF-8) become keys by HostKeyOfCharacter;
//   a character code page 437 lacks is dropped and counted as a bell for the caller to ring;
//   C0 controls without a key and C1 controls are dropped silently.
// - The 8-bit CSI (byte 0x9B, or U+009B as UTF-8 C2 9B), which some terminals send for ESC [ (an
//   8-bit cursor position report), is read as ESC [ where it can only start a sequence: in
//   Ground, and in UTF-8 as a raw byte only when no character is under way (else it is that
//   character's continuation). It is no text in either encoding (a C1 control). Left alone, it
//   is dropped, never an Alt chord.
// - Escape sequences: a sequence of the terminal's own table (terminfo) first, else the ECMA-48
//   framing: CSI (ESC [ parameters intermediates final) and SS3 (ESC O [parameters] final), read
//   by CsiKeyWord and Ss3KeyWord; one that names no PC key is consumed and dropped, never read as
//   text. ESC followed by one character is an Alt chord (AltKeyWordOf; Alt with a control key,
//   Alt-Enter or Alt-Backspace, has no word and is dropped); ESC followed by another ESC or by
//   Ctrl-C is an ESC key, and what follows is read on its own. A sequence split across reads is
//   joined.
// - A lone ESC, or a sequence that stops unfinished, is resolved when nothing more has come for
//   the ESC delay: ESC alone is the ESC key, ESC with one introducer byte ("ESC [", "ESC O", ...)
//   the Alt chord of that byte, anything longer is dropped.
// - String sequences (OSC ESC ], DCS ESC P, APC ESC _, PM ESC ^, SOS ESC X), which terminals send
//   as replies, are consumed whole up to their end (ST ESC \ or BEL; CAN, SUB or an ESC that starts
//   something else end them too) and ignored. A string that stops coming for kIdleEndMs ends there,
//   so a stray introducer never swallows the keyboard.
// - Bracketed paste (CSI 200 ~ ... CSI 201 ~): the characters between are keys marked as pasted
//   (the first one HostKey::Paste::First, the rest More); control characters in a paste (line
//   ends, tabs, ESC, Ctrl-C) are dropped, so a paste never presses Enter, Esc or Ctrl-Break. Only
//   its first kMostKeysOfAPaste keys are kept (no more can mean anything), so a paste of any size
//   takes no more memory than that. A paste whose end does not come within kIdleEndMs of its last
//   byte ends there.
// - A cursor position report (CSI row ; column R), the terminal's answer to a query the machine
//   sent, is taken as that answer while one is expected, never read as a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "host/machine.h"
#include "terminal/key_sequences.h"
#include "terminal/utf8_assembly.h"

namespace platform::terminal {

// The terminal's answer to a cursor position query: 1-based row and column.
struct CursorReport {
    int row = 0, col = 0;
    friend bool operator==(const CursorReport&, const CursorReport&) = default;
};

class KeyDecoder {
public:
    static constexpr int kDefaultEscDelayMs = 100;
    static constexpr int kIdleEndMs = 1000;

    // `table` must outlive the decoder.
    KeyDecoder(const KeySequenceTable& table, bool utf8, int esc_delay_ms);

    // Decodes `bytes`, read at `now_ms`, and appends the keys they complete to `out`.
    void feed(std::string_view bytes, std::int64_t now_ms, std::deque<HostKey>& out);
    // When something waits for time to decide it (a lone ESC, an unfinished sequence, a string
    // or a paste without its end): the time it will be decided; none when nothing waits. (A time
    // of the steady clock, which may be below zero: under a faked clock it counts from 1970.)
    std::optional<std::int64_t> deadline_ms() const;
    // Decides what waits once its deadline has come (`now_ms` >= deadline_ms()); else nothing.
    void expire(std::int64_t now_ms, std::deque<HostKey>& out);
    // The characters code page 437 lacks met since the last call.
    int take_bells();
    // `count` cursor position reports (at most kMostReports) are expected from bytes read up to
    // `until_ms`, the answers to as many queries: the first ones that come are kept, in order,
    // for take_cursor_report.
    static constexpr int kMostReports = 4;
    void expect_cursor_report(std::int64_t until_ms, int count = 1) {
        report_until_ms_ = until_ms;
        reports_expected_ = count < kMostReports ? count : kMostReports;
    }
    // The first report that came and was not taken yet, once; none before it.
    std::optional<CursorReport> take_cursor_report();

private:
    // Where the decoder stands in the stream; each state says which bytes it waits for.
    enum class State : std::uint8_t {
        Ground,          // text: characters (UTF-8 put together by utf8_), controls, ESC
        AltCharacter,    // ESC came before a character beyond ASCII, which is being put together
        Escape,          // an escape sequence so far in sequence_, from its ESC
        EscapeOrLonger,  // ... which is a whole table sequence (exact_) that a longer may extend
        SkipSequence,    // a control sequence too long to keep, consumed to its final byte
        String,          // a string sequence (OSC, DCS, APC, PM, SOS), consumed to its end
        StringEscape,    // ... whose last byte was ESC: ST ends it, anything else starts anew
        Paste,           // the characters of a bracketed paste
        PasteEnd,        // ... and the bytes in paste_end_ that may be its end marker
    };
    // The table sequence that sequence_ already is up to `length`, with its key word.
    struct ExactMatch {
        std::size_t length = 0;
        std::uint16_t word = 0;
    };

    void byte(unsigned char b, std::deque<HostKey>& out);
    void start_escape(bool c1);  // a sequence from its ESC, or from an 8-bit CSI read as ESC [
    void ground_byte(unsigned char b, std::deque<HostKey>& out);
    void escape_byte(unsigned char b, std::deque<HostKey>& out);
    void skip_byte(unsigned char b, std::deque<HostKey>& out);
    void string_byte(unsigned char b, std::deque<HostKey>& out);
    void string_escape_byte(unsigned char b, std::deque<HostKey>& out);
    void paste_byte(unsigned char b, std::deque<HostKey>& out);
    void paste_end_byte(unsigned char b, std::deque<HostKey>& out);
    void text_byte(unsigned char b, std::deque<HostKey>& out);  // UTF-8 or Latin-1
    void drop_character();  // the character being put together makes none
    void character(char32_t ch, std::deque<HostKey>& out);
    void pasted(char32_t ch, std::deque<HostKey>& out);
    // The ECMA-48 framing of sequence_: by its introducer, then a CSI or SS3 sequence.
    void frame(std::deque<HostKey>& out);
    void control_sequence(unsigned char introducer, std::deque<HostKey>& out);
    // Decides what waited for more bytes once the time it may wait is over: true when what is
    // left of it is to be dropped, false when the decision read bytes again (which may wait anew).
    bool decide_waiting(std::deque<HostKey>& out);
    // sequence_ is done up to `from`: `state` goes on, and the bytes after it are read again.
    void continue_with(State state, std::size_t from, std::deque<HostKey>& out);
    void again(std::string_view bytes, std::deque<HostKey>& out);
    void emit(std::uint16_t word, std::deque<HostKey>& out);
    bool take_report();  // sequence_ is the cursor report expected: kept, and done

    const KeySequenceTable& table_;
    const bool utf8_;
    const int esc_delay_ms_;

    State state_ = State::Ground;
    std::string sequence_;        // Escape, EscapeOrLonger, SkipSequence: the sequence from its ESC
    ExactMatch exact_;            // EscapeOrLonger
    bool c1_csi_ = false;         // sequence_ began as an 8-bit CSI: alone it is no Alt chord
    std::string paste_end_;       // PasteEnd
    std::size_t paste_keys_ = 0;  // the keys of the current paste given so far
    Utf8Assembly utf8_assembly_;
    std::int64_t last_byte_ms_ = 0;
    int bells_ = 0;
    std::optional<std::int64_t> report_until_ms_;  // a cursor report is expected until then
    int reports_expected_ = 0;                     // still to come
    CursorReport reports_[kMostReports];
    int reports_kept_ = 0, reports_taken_ = 0;
};

}  // namespace platform::terminal
