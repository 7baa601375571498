#include "platform/terminal/signal_pipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform::terminal {
namespace {

// The write end of the pipe, for the handler: a signal handler can reach nothing else. Set before
// the handlers are installed and cleared after they are removed.
volatile sig_atomic_t g_signal_write_fd = -1;

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void NoteSignal(int signal_number) {
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    if (g_signal_write_fd >= 0) {
        // A full pipe loses the byte; the signals already in it are enough to act on.
        [[maybe_unused]] const ssize_t n = ::write(g_signal_write_fd, &byte, 1);
    }
    errno = saved_errno;
}

bool MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

bool SignalPipe::install() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    if (!MakeNonBlocking(fds[0]) || !MakeNonBlocking(fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    g_signal_write_fd = write_fd_;

    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // system calls go on; the wait sees the pipe
    for (int i = 0; i < 3; ++i) sigaction(kCaught[i], &action, &previous_[i]);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_pipe_);
    sigaction(SIGXFSZ, &ignore, &previous_file_size_);
    installed_ = true;
    return true;
}

int SignalPipe::take() {
    if (read_fd_ < 0) return 0;
    unsigned char byte = 0;
    return ::read(read_fd_, &byte, 1) == 1 ? byte : 0;
}

SignalPipe::~SignalPipe() {
    if (installed_) {
        for (int i = 0; i < 3; ++i) sigaction(kCaught[i], &previous_[i], nullptr);
        sigaction(SIGPIPE, &previous_pipe_, nullptr);
        sigaction(SIGXFSZ, &previous_file_size_, nullptr);
        g_signal_write_fd = -1;
    }
    if (read_fd_ >= 0) ::close(read_fd_);
    if (write_fd_ >= 0) ::close(write_fd_);
}

}  // namespace platform::terminal
