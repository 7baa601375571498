// Signals as input, through a pipe.
#include "terminal/signal_pipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::terminal {
namespace {

// What a handler can reach: the write end of the pipe and one flag per signal. The flags keep
// every signal, also when the pipe is full; the byte in the pipe only wakes the wait.
volatile sig_atomic_t g_signal_write_fd = -1;
volatile sig_atomic_t g_pending[NSIG] = {};
volatile sig_atomic_t g_any_pending = 0;  // set after a flag: take() has something to look at

constexpr int kTaken[] = {SIGINT, SIGWINCH, SIGCONT, SIGTSTP};
constexpr int kEnding[] = {
    SIGTERM,   SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kIgnored[] = {
    SIGPIPE, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGIO
    SIGIO,
#endif
};

extern "C" void NoteSignal(int signal_number) {
    const int saved_errno = errno;
    if (signal_number > 0 && signal_number < NSIG) g_pending[signal_number] = 1;
    g_any_pending = 1;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    if (g_signal_write_fd >= 0) {
        // A full pipe drops the byte: the flag is enough, and the wait is awake already.
        [[maybe_unused]] const ssize_t n = ::write(g_signal_write_fd, &byte, 1);
    }
    errno = saved_errno;
}

bool IsRealTime(int signal_number) {
#ifdef SIGRTMIN
    return signal_number >= SIGRTMIN && signal_number <= SIGRTMAX;
#else
    return false;
#endif
}

struct sigaction Catching() {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // system calls go on; the wait sees the pipe
    return action;
}

}  // namespace

bool SignalPipe::ends_program(int signal_number) {
    for (const int s : kEnding) {
        if (s == signal_number) return true;
    }
    return IsRealTime(signal_number);
}

bool SignalPipe::install() {
    int fds[2];
    // Neither end blocks (a handler's write never waits, take() reads what there is), and
    // neither is handed to a program the run starts.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    g_signal_write_fd = write_fd_;

    const struct sigaction catching = Catching();
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    for (const int s : kTaken) set(s, catching);
    for (const int s : kEnding) set(s, catching);
    for (const int s : kIgnored) set(s, ignoring);
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) set(s, catching);
#endif
    installed_ = true;
    return true;
}

void SignalPipe::set(int signal_number, const struct sigaction& action) {
    if (found_count_ >= static_cast<int>(sizeof found_ / sizeof found_[0])) return;
    struct sigaction previous {};
    if (sigaction(signal_number, &action, &previous) != 0) return;
    Found& found = found_[found_count_++];
    found.signal_number = signal_number;
    found.flags = previous.sa_flags;
    found.handler = previous.sa_handler;  // the member sigaction wrote, whatever the flags
    std::memcpy(found.mask, &previous.sa_mask, sizeof found.mask);
}

int SignalPipe::take() {
    // Nothing caught: no system call at all (the key wait asks many times a second).
    if (read_fd_ < 0 || g_any_pending == 0) return 0;
    g_any_pending = 0;  // a signal caught from here on sets it again
    unsigned char bytes[64];
    while (::read(read_fd_, bytes, sizeof bytes) > 0) {
    }
    for (int s = 1; s < NSIG; ++s) {
        if (g_pending[s] != 0) {
            g_pending[s] = 0;
            g_any_pending = 1;  // there may be more: the next take looks again
            return s;
        }
    }
    return 0;
}

void SignalPipe::stop() {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(SIGTSTP, &default_action, nullptr);
    raise(SIGTSTP);  // the process stops here, and goes on when continued
    const struct sigaction catching = Catching();
    sigaction(SIGTSTP, &catching, nullptr);
}

SignalPipe::~SignalPipe() {
    if (installed_) {
        for (int i = 0; i < found_count_ && restore_; ++i) {
            const Found& found = found_[i];
            struct sigaction previous {};
            sigemptyset(&previous.sa_mask);
            std::memcpy(&previous.sa_mask, found.mask, sizeof found.mask);
            previous.sa_flags = found.flags;
            previous.sa_handler = found.handler;
            sigaction(found.signal_number, &previous, nullptr);
        }
        g_signal_write_fd = -1;  // before the close: a handler never writes to a reused number
    }
    if (read_fd_ >= 0) ::close(read_fd_);
    if (write_fd_ >= 0) ::close(write_fd_);
}

}  // namespace platform::terminal
