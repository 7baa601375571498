// Signals as input: SIGINT, SIGTERM and SIGHUP are caught by a handler that writes the signal's
// number into a pipe, so the key wait sees them next to the terminal's input and acts on them in
// the program's own flow (Ctrl-Break, or ending the program). SIGPIPE is ignored, so a write to a
// printer FIFO or a pipe whose reader has gone fails with EPIPE instead of killing the program;
// SIGXFSZ likewise, so a write past the file size limit fails with EFBIG (disk full) instead.
// SIGWINCH is left to ncurses (KEY_RESIZE).
#pragma once

#include <csignal>

namespace platform::terminal {

class SignalPipe {
public:
    SignalPipe() = default;
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;
    ~SignalPipe();  // puts the previous dispositions back

    // Creates the pipe and installs the handlers (before ncurses starts, so that it leaves these
    // signals alone). False when no pipe could be made.
    bool install();
    // The read end, for poll.
    int read_fd() const { return read_fd_; }
    // The next signal caught and not yet taken, 0 when none. Never blocks.
    int take();

private:
    int read_fd_ = -1;
    int write_fd_ = -1;
    bool installed_ = false;
    struct sigaction previous_[3] = {};  // SIGINT, SIGTERM, SIGHUP as found
    struct sigaction previous_pipe_ = {};
    struct sigaction previous_file_size_ = {};
};

}  // namespace platform::terminal
