// The terminal's keys on their way to the kit: the bytes read from the terminal (never blocking),
// decoded as one stream, and the host's key queue. No key the terminal sent is ever dropped: the
// queue holds up to about kMostKeysQueued keys, and while it is full nothing more is read, so
// the rest waits in the terminal (or the pipe) and its writer waits for room, however many keys
// it sends; the kit takes them when it asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "host/machine.h"
#include "terminal/key_decoder.h"

namespace platform::terminal {

class TerminalInput {
public:
    // The keys read ahead of the program at most (and a read's worth more): a typist's lead many
    // times over, and a few kilobytes of memory, whatever floods the input.
    static constexpr std::size_t kMostKeysQueued = 4096;

    // Reads from `fd` (the terminal, blocking or not: it is read only when poll says there is
    // something), decoding with `table` (which must outlive this object).
    TerminalInput(int fd, const KeySequenceTable& table, bool utf8, int esc_delay_ms);

    // Reads everything the terminal has sent by now into the queue, and decides a lone ESC whose
    // delay has passed. False when the terminal is gone (end of input, a hang-up, an error):
    // what it sent before is still queued.
    bool take(std::int64_t now_ms);
    // One read of what poll has just said is there (readable, or hung up), then as take. After
    // a read that did not fill its buffer nothing more waits for now: what comes later wakes the
    // next poll, and no second look is needed before it.
    bool take_ready(std::int64_t now_ms);
    // A read filled its buffer or the queue was full: more may wait in the terminal unread.
    bool more_may_wait() const { return more_may_wait_; }
    // Room for more keys: while the queue is full the terminal is not read.
    bool has_room() const { return keys_.size() < kMostKeysQueued; }
    // Decides a lone ESC whose delay has passed, reading nothing.
    void expire(std::int64_t now_ms);
    // The input has ended (a script's): what waits for more bytes is decided now, as its delay
    // would decide it (a lone ESC is the ESC key).
    void finish();
    // The time the decoder has something to decide (a lone ESC ...), none when nothing waits.
    std::optional<std::int64_t> deadline_ms() const { return decoder_.deadline_ms(); }

    void push(const HostKey& key);  // a key from elsewhere (SIGINT's Ctrl-Break), in order
    // Lets go of every key not read, and of the memory they took (the program is ending).
    void drop_keys() {
        keys_.clear();
        breaks_ = 0;
        break_waiting_ = false;
    }
    bool pop(HostKey& key);  // the oldest key; false when none waits
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    bool ctrl_break_waiting() const { return break_waiting_; }
    // The flag behind ctrl_break_waiting(), for the machine to answer from (Machine::
    // watch_ctrl_break); it lives as long as this input.
    const bool& ctrl_break_flag() const { return break_waiting_; }
    // Characters code page 437 lacks read since the last call (the bell is rung for them).
    int take_bells() { return decoder_.take_bells(); }
    // The answers to `count` cursor position queries sent now, expected until `until_ms`
    // (key_decoder.h).
    void expect_cursor_report(std::int64_t until_ms, int count = 1) {
        decoder_.expect_cursor_report(until_ms, count);
    }
    std::optional<CursorReport> take_cursor_report() { return decoder_.take_cursor_report(); }

private:
    enum class Read : std::uint8_t { Some, All, Gone };
    // One read of at most the room the queue has, decoded; Gone at end of input or an error.
    Read read_once(std::int64_t now_ms);
    void count_breaks(std::size_t from);

    int fd_;
    KeyDecoder decoder_;
    std::deque<HostKey> keys_;
    std::size_t breaks_ = 0;      // Ctrl-Breaks in the queue
    bool break_waiting_ = false;  // breaks_ > 0, kept as a flag
    bool more_may_wait_ = true;   // nothing is known of the terminal before its first read
};

// ESCDELAY from the environment (milliseconds, 0 to 10000) when it is set to a number, else the
// decoder's default of 100 ms, which a key's sequence split by a remote link survives.
int EscDelayFromEnvironment();

}  // namespace platform::terminal
