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
    constexpr std::size_t kMostBytesAtOnce = 64 * 1024;
    const std::size_t before = keys_.size();
    bool alive = true;
    for (std::size_t taken = 0; taken < kMostBytesAtOnce;) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 0) < 0) {
            if (errno == EINTR) continue;
            alive = false;
            break;
        }
        if ((ready.revents & POLLIN) == 0) {
            // A hang-up with nothing left to read, or a descriptor that is no terminal any more.
            alive = (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
            break;
        }
        char bytes[4096];
        const ssize_t n = ::read(fd_, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {  // end of input, or EIO from a terminal whose other side has closed
            alive = false;
            break;
        }
        decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), now_ms, keys_);
        taken += static_cast<std::size_t>(n);
    }
    decoder_.expire(now_ms, keys_);
    count_breaks(before);
    return alive;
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
    if (key.ctrl_break) --breaks_;
    return true;
}

void TerminalInput::count_breaks(std::size_t from) {
    for (std::size_t i = from; i < keys_.size(); ++i) {
        if (keys_[i].ctrl_break) ++breaks_;
    }
}

int EscDelayFromEnvironment() {
    constexpr int kLongestDelayMs = 10000;
    return NumberFromEnvironment("ESCDELAY", kLongestDelayMs)
        .value_or(KeyDecoder::kDefaultEscDelayMs);
}

}  // namespace platform::terminal
