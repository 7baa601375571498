// Reading the terminal and queueing its keys.
#include "terminal/terminal_input.h"

#include <cerrno>
#include <limits>
#include <poll.h>
#include <string_view>
#include <unistd.h>

#include "host/environment_number.h"

namespace platform::terminal {

TerminalInput::TerminalInput(int fd, const KeySequenceTable& table, bool utf8, int esc_delay_ms)
    : fd_(fd), decoder_(table, utf8, esc_delay_ms) {}

bool TerminalInput::take(std::int64_t now_ms) {
    // A flood is read a part at a time, so the program stays answerable; the rest waits in the
    // terminal and is read next time, nothing of it lost.
    constexpr std::size_t kMostReadsAtOnce = 16;
    const std::size_t before = keys_.size();
    bool alive = true;
    more_may_wait_ = true;
    for (std::size_t reads = 0; reads < kMostReadsAtOnce && has_room();) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 0) < 0) {
            if (errno == EINTR) continue;
            alive = false;
            break;
        }
        if ((ready.revents & POLLIN) == 0) {
            // A hang-up with nothing left to read, or a descriptor that is no terminal any more.
            alive = (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
            more_may_wait_ = false;
            break;
        }
        if (read_once(now_ms) == Read::Gone) {
            alive = false;
            break;
        }
        ++reads;  // the next look tells whether more came, or the end
    }
    decoder_.expire(now_ms, keys_);
    count_breaks(before);
    return alive;
}

bool TerminalInput::take_ready(std::int64_t now_ms) {
    const std::size_t before = keys_.size();
    more_may_wait_ = true;
    const Read read = has_room() ? read_once(now_ms) : Read::Some;
    decoder_.expire(now_ms, keys_);
    count_breaks(before);
    return read != Read::Gone;
}

void TerminalInput::expire(std::int64_t now_ms) {
    const std::size_t before = keys_.size();
    decoder_.expire(now_ms, keys_);
    count_breaks(before);
}

TerminalInput::Read TerminalInput::read_once(std::int64_t now_ms) {
    // No more bytes than the queue has room for keys: a byte makes one key at most.
    char bytes[4096];
    const std::size_t room = kMostKeysQueued - keys_.size();
    const std::size_t wanted = room < sizeof bytes ? room : sizeof bytes;
    for (;;) {
        const ssize_t n = ::read(fd_, bytes, wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            more_may_wait_ = false;
            return Read::All;
        }
        if (n <= 0)
            return Read::Gone;  // end of input, or EIO from a terminal whose other side closed
        decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), now_ms, keys_);
        const bool all = static_cast<std::size_t>(n) < wanted;
        if (all) more_may_wait_ = false;
        return all ? Read::All : Read::Some;
    }
}

void TerminalInput::finish() {
    const std::size_t before = keys_.size();
    decoder_.expire(std::numeric_limits<std::int64_t>::max(), keys_);
    count_breaks(before);
}

void TerminalInput::push(const HostKey& key) {
    keys_.push_back(key);
    count_breaks(keys_.size() - 1);
}

bool TerminalInput::pop(HostKey& key) {
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    if (key.ctrl_break) {
        --breaks_;
        break_waiting_ = breaks_ > 0;
    }
    return true;
}

void TerminalInput::count_breaks(std::size_t from) {
    for (std::size_t i = from; i < keys_.size(); ++i) {
        if (keys_[i].ctrl_break) ++breaks_;
    }
    break_waiting_ = breaks_ > 0;
}

int EscDelayFromEnvironment() {
    constexpr int kLongestDelayMs = 10000;
    return NumberFromEnvironment("ESCDELAY", kLongestDelayMs)
        .value_or(KeyDecoder::kDefaultEscDelayMs);
}

}  // namespace platform::terminal
