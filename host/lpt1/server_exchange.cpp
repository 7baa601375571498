#include "host/lpt1/server_exchange.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "host/steady_clock.h"

namespace platform::lpt1 {
namespace {

// The signals of a fault in the child itself: their handlers stay (a sanitizer's reports it).
bool IsCrashSignal(int signal_number) {
    switch (signal_number) {
        case SIGSEGV:
        case SIGBUS:
        case SIGFPE:
        case SIGILL:
        case SIGABRT:
        case SIGSYS:
        case SIGTRAP: return true;
        default: return false;
    }
}

// The child's address space as it is now, in bytes; 0 where the system does not say.
long AddressSpaceBytes() {
#ifdef __linux__
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    long pages = 0;
    const bool read = std::fscanf(statm, "%ld", &pages) == 1;
    std::fclose(statm);
    return read ? pages * ::sysconf(_SC_PAGESIZE) : 0;
#else
    return 0;
#endif
}

// The child: none of the program's signal handlers (they write to its signal pipe and its
// terminal), the program's signals not blocked, no core, an end with the program, and room for
// kExchangeMemoryBytes more at most.
void BecomeExchangeChild(pid_t parent) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int s = 1; s < NSIG; ++s) {
        if (s == SIGKILL || s == SIGSTOP || IsCrashSignal(s)) continue;
        action.sa_handler = s == SIGPIPE ? SIG_IGN : SIG_DFL;
        (void)sigaction(s, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    (void)sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef __linux__
    (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (::getppid() != parent) _exit(1);  // the program ended before the child could tell
    const rlimit no_core{0, 0};
    (void)setrlimit(RLIMIT_CORE, &no_core);
    rlimit space{};
    const long now = AddressSpaceBytes();
    if (now > 0 && getrlimit(RLIMIT_AS, &space) == 0) {
        const auto wanted = static_cast<rlim_t>(now) + static_cast<rlim_t>(kExchangeMemoryBytes);
        if (space.rlim_max == RLIM_INFINITY || wanted < space.rlim_max) space.rlim_cur = wanted;
        else space.rlim_cur = space.rlim_max;
        (void)setrlimit(RLIMIT_AS, &space);
    }
}

// The child of an exchange and our end of its pipe: the child is ended (unless it has ended by
// itself) and waited for however the exchange ends, also when the wait throws.
class Child {
public:
    Child(pid_t pid, int said_fd) : pid_(pid), said_fd_(said_fd) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        ::close(said_fd_);
        if (!ended_) (void)::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    int said_fd() const { return said_fd_; }
    void ended() { ended_ = true; }

private:
    pid_t pid_;
    int said_fd_;
    bool ended_ = false;
};

}  // namespace

ExchangeResult RunExchange(const std::function<void(int said_fd)>& body, long limit_ms,
                           PortWait* wait, std::size_t most_bytes) {
    ExchangeResult result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (child == 0) {
        ::close(fds[0]);
        BecomeExchangeChild(parent);
        try {
            body(fds[1]);
        } catch (...) {
            // Out of memory, most likely: the child ends, and the program hears what it said.
        }
        _exit(0);
    }
    ::close(fds[1]);
    Child exchange(child, fds[0]);

    const std::int64_t deadline = MonotonicMilliseconds() + limit_ms;
    result.end = ExchangeResult::End::Finished;
    char bytes[4096];
    for (;;) {
        const std::int64_t left = deadline - MonotonicMilliseconds();
        if (left <= 0) {
            result.end = ExchangeResult::End::GivenUp;
            break;
        }
        pollfd said{exchange.said_fd(), POLLIN, 0};
        const int slice = static_cast<int>(std::min<std::int64_t>(left, kExchangeSliceMs));
        if (::poll(&said, 1, slice) > 0) {
            const ssize_t n = ::read(exchange.said_fd(), bytes, sizeof bytes);
            if (n == 0) {  // the child has ended
                exchange.ended();
                break;
            }
            if (n > 0) {
                if (result.said.size() + static_cast<std::size_t>(n) > most_bytes) {
                    result.end = ExchangeResult::End::Failed;
                    break;
                }
                result.said.append(bytes, static_cast<std::size_t>(n));
            } else if (errno != EINTR && errno != EAGAIN) {
                result.end = ExchangeResult::End::Failed;
                break;
            }
        }
        if (wait != nullptr && !wait->keep_waiting()) {
            result.end = ExchangeResult::End::Stopped;
            break;
        }
    }
    return result;
}

}  // namespace platform::lpt1
