#include "terminal/waiter.h"

#include <csignal>
#include <optional>
#include <poll.h>
#include <utility>

#include "host/machine.h"
#include "host/scan_codes.h"
#include "host/steady_clock.h"

namespace platform::terminal {

void Waiter::start(TerminalInput& input, int keys_fd, bool keys_end, int hangup_fd,
                   WaitListener& listener) {
    input_ = &input;
    listener_ = &listener;
    keys_fd_ = keys_fd;
    keys_end_ = keys_end;
    hangup_fd_ = hangup_fd;
    if (keys_fd_ < 0) end_of_keys();
}

void Waiter::wait_for_keys(int timeout_ms) { (void)wait_once(-1, timeout_ms); }

void Waiter::take_what_came() {
    note_signals();
    // After a read that got all there was, a key that came since wakes the next wait: nothing
    // is looked for now.
    if (input_ != nullptr && !keys_ended_ && input_->more_may_wait()) {
        take_input();
    } else if (input_ != nullptr) {
        input_->expire(MonotonicMilliseconds());
        held_keys_ = true;
    }
    take_signals();
}

void Waiter::take_signals() {
    note_signals();
    if (halt_signal_ != 0) throw ProgramHalt{128 + halt_signal_};
}

bool Waiter::wait_writable(int fd, int timeout_ms) {
    const std::int64_t start = MonotonicMilliseconds();
    for (;;) {
        int wait_ms = -1;
        if (timeout_ms >= 0) {
            const std::int64_t left = timeout_ms - (MonotonicMilliseconds() - start);
            wait_ms = left > 0 ? static_cast<int>(left) : 0;
        }
        if (wait_once(fd, wait_ms)) return true;
        if (timeout_ms >= 0 && MonotonicMilliseconds() - start >= timeout_ms) return false;
    }
}

bool Waiter::keep_waiting() {
    if (input_ == nullptr) return true;
    (void)poll_once(-1, 0);
    return halt_signal_ == 0;
}

bool Waiter::wait_for_room(int fd) {
    const bool was_quiet = std::exchange(quiet_, true);
    bool room = false;
    while (halt_signal_ == 0 && !room) {
        bool keys = false;
        room = poll_fds(fd, -1, keys);
    }
    quiet_ = was_quiet;
    return room;
}

bool Waiter::wait_for_input_until(std::int64_t until_ms) {
    if (input_ == nullptr || keys_ended_) return false;
    const std::int64_t left = until_ms - MonotonicMilliseconds();
    if (left <= 0) return false;
    const bool was_quiet = std::exchange(quiet_, true);
    bool keys = false;
    (void)poll_fds(-1, static_cast<int>(left), keys);
    quiet_ = was_quiet;
    return !keys_ended_ && !keys_gone_;
}

bool Waiter::poll_once(int out_fd, int timeout_ms) {
    // What a quiet wait left (a Ctrl-Z while a write waited) is not kept waiting.
    if (!quiet_) hand_over();
    bool keys = false;
    const bool writable = poll_fds(out_fd, timeout_ms, keys);
    if (!quiet_) hand_over();
    return writable;
}

bool Waiter::poll_fds(int out_fd, int timeout_ms, bool& keys_taken_now) {
    // The keys are read while the queue has room for them; while it is full they wait where
    // they are, and their writer waits for room (a flood takes no more memory).
    const bool reads_keys = input_ != nullptr && !keys_ended_ && !keys_gone_ && input_->has_room();
    // A lone ESC waiting for its delay wakes the wait when the delay is over.
    const std::optional<std::int64_t> deadline = input_ != nullptr && !keys_ended_
                                                     ? input_->deadline_ms()
                                                     : std::nullopt;
    if (deadline) {
        const std::int64_t until = *deadline - MonotonicMilliseconds();
        const int capped = until > 0 ? static_cast<int>(until) : 0;
        if (timeout_ms < 0 || capped < timeout_ms) timeout_ms = capped;
    }
    // The keys, the signals, room on out_fd, and the hang-up alone of a terminal that is not
    // read (events 0).
    pollfd fds[4] = {{reads_keys ? keys_fd_ : -1, POLLIN, 0},
                     {signals_.read_fd(), POLLIN, 0},
                     {out_fd, POLLOUT, 0},
                     {hangup_fd_, 0, 0}};
    const int ready = ::poll(fds, 4, timeout_ms);
    if (ready < 0) {
        for (pollfd& fd : fds) fd.revents = 0;  // interrupted by a signal: the pipe tells which
    }
    // Only the time-out ended it (no key, signal or hang-up, no ESC waiting for its delay).
    last_wait_timed_out_ = ready == 0 && !deadline;
    keys_taken_now = false;
    if (last_wait_timed_out_) return false;
    if ((fds[3].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && halt_signal_ == 0) {
        // The terminal the picture was on is gone.
        halt_signal_ = SIGHUP;
    }
    note_signals();
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // What poll found is read at once, in one read: no second look before it.
        keys_taken(input_->take_ready(MonotonicMilliseconds()));
        keys_taken_now = true;
    } else if (input_ != nullptr && !keys_ended_) {
        // A sequence whose delay is over is decided; a terminal that could not be read for a
        // full queue is looked at again once there is room.
        input_->expire(MonotonicMilliseconds());
        held_keys_ = true;
    }
    // An error or hang-up on out_fd counts too: the write that follows reports it.
    return out_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) != 0;
}

bool Waiter::wait_once(int out_fd, int timeout_ms) {
    const bool writable = poll_once(out_fd, timeout_ms);
    take_signals();
    return writable;
}

void Waiter::note_signals() {
    if (input_ == nullptr) return;
    while (const int signal_number = signals_.take()) {
        if (signal_number == SIGINT) {
            input_->push(HostKey{kCtrlBreakWord, true});
        } else if (signal_number == SIGWINCH) {
            held_resized_ = true;
        } else if (signal_number == SIGCONT) {
            held_continued_ = true;
        } else if (signal_number == SIGTSTP) {
            held_stop_ = true;
            if (!quiet_) hand_over();
        } else if (SignalPipe::ends_program(signal_number)) {
            if (halt_signal_ == 0) halt_signal_ = signal_number;
            ++endings_taken_;
        }
    }
    if (!quiet_) hand_over();
}

void Waiter::hand_over() {
    if (input_ == nullptr) return;
    if (held_keys_) {
        held_keys_ = false;
        listener_->keys_read();
    }
    if (std::exchange(held_stop_, false) && halt_signal_ == 0) {
        listener_->stop();
        held_continued_ = true;
        // What came while stopped (the signals that continued it) is taken before going on.
        note_signals();
        return;
    }
    if (halt_signal_ != 0) return;  // the program ends: nothing more to show
    if (std::exchange(held_continued_, false)) {
        held_resized_ = false;
        listener_->continued();
    } else if (std::exchange(held_resized_, false)) {
        listener_->resized();
    }
}

void Waiter::take_input() {
    if (input_ == nullptr || keys_ended_) return;
    keys_taken(input_->take(MonotonicMilliseconds()));
}

void Waiter::keys_taken(bool alive) {
    if (!alive) {
        if (keys_end_) {
            end_of_keys();
        } else {
            // The terminal is gone (end of input, its other side closed): the program ends as
            // SIGHUP ends it, whatever the signal mask let through, and it is read no more.
            keys_gone_ = true;
            if (halt_signal_ == 0) halt_signal_ = SIGHUP;
        }
    }
    held_keys_ = true;
    if (!quiet_) hand_over();
}

void Waiter::end_of_keys() {
    input_->finish();  // what waited for more bytes is decided now: none will come
    keys_ended_ = true;
}

}  // namespace platform::terminal
