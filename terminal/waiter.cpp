#include "terminal/waiter.h"

#include <csignal>
#include <optional>
#include <poll.h>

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
    take_input();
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

bool Waiter::poll_once(int out_fd, int timeout_ms) {
    const bool reads_keys = input_ != nullptr && !keys_ended_;
    // A lone ESC waiting for its delay wakes the wait when the delay is over.
    const std::optional<std::int64_t> deadline = reads_keys ? input_->deadline_ms() : std::nullopt;
    if (deadline) {
        const std::int64_t until = *deadline - MonotonicMilliseconds();
        const int capped = until > 0 ? static_cast<int>(until) : 0;
        if (timeout_ms < 0 || capped < timeout_ms) timeout_ms = capped;
    }
    // The keys (none once a script's have ended), the signals, room on out_fd, and the hang-up
    // alone of a terminal that is not read (events 0).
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
    if (last_wait_timed_out_) return false;
    if ((fds[3].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && halt_signal_ == 0) {
        // The terminal the picture was on is gone.
        halt_signal_ = SIGHUP;
    }
    note_signals();
    // A terminal's hang-up is noted as SIGHUP, a script's end as such.
    take_input();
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
    bool resized = false, continued = false;
    while (const int signal_number = signals_.take()) {
        if (signal_number == SIGINT) {
            input_->push(HostKey{kCtrlBreakWord, true});
        } else if (signal_number == SIGWINCH) {
            resized = true;
        } else if (signal_number == SIGCONT) {
            continued = true;
        } else if (signal_number == SIGTSTP) {
            listener_->stop();
            continued = true;
        } else if (SignalPipe::ends_program(signal_number) && halt_signal_ == 0) {
            halt_signal_ = signal_number;
        }
    }
    if (halt_signal_ != 0) return;  // the program ends: nothing more to show
    if (continued) {
        listener_->continued();
    } else if (resized) {
        listener_->resized();
    }
}

void Waiter::take_input() {
    if (input_ == nullptr || keys_ended_) return;
    if (!input_->take(MonotonicMilliseconds())) {
        if (keys_end_) {
            end_of_keys();
        } else if (halt_signal_ == 0) {
            // The terminal is gone (end of input, its other side closed): the program ends as
            // SIGHUP ends it, whatever the signal mask let through.
            halt_signal_ = SIGHUP;
        }
    }
    listener_->keys_read();
}

void Waiter::end_of_keys() {
    input_->finish();  // what waited for more bytes is decided now: none will come
    keys_ended_ = true;
}

}  // namespace platform::terminal
