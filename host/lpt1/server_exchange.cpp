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

#include "host/lpt1/running_time.h"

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

// The signals the child does not take: a broken connection is a failed write, and the terminal's
// keys are the program's to answer.
bool IsIgnoredInChild(int signal_number) {
    return signal_number == SIGPIPE || signal_number == SIGINT || signal_number == SIGQUIT ||
           signal_number == SIGTSTP;
}

// How long a child that cleans up after its program may take for it.
constexpr unsigned kCleanUpSeconds = 3;

pid_t g_program = 0;  // in the child: the program that made it

#ifdef __linux__
// The program has ended: the child's wait slices see it (ProgramGone) and undo what they did;
// whatever holds the child meanwhile (a server that keeps sending), SIGALRM ends it soon.
extern "C" void OnProgramGone(int) { (void)::alarm(kCleanUpSeconds); }
#endif

// How the child hears of the program's end.
void EndWithProgram(AfterProgram after_program) {
#ifdef __linux__
    if (after_program == AfterProgram::CleansUp) {
        struct sigaction told {};
        sigemptyset(&told.sa_mask);
        told.sa_handler = OnProgramGone;
        (void)sigaction(SIGUSR2, &told, nullptr);
        (void)prctl(PR_SET_PDEATHSIG, SIGUSR2);
    } else {
        (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
#else
    (void)after_program;  // the wait slices still see the program gone
#endif
}

// The child: none of the program's signal handlers (they write to its signal pipe and its
// terminal), the program's signals not blocked, no core, an end with the program, and room for
// kExchangeMemoryBytes more at most.
void BecomeExchangeChild(pid_t parent, AfterProgram after_program) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int s = 1; s < NSIG; ++s) {
        if (s == SIGKILL || s == SIGSTOP || IsCrashSignal(s)) continue;
        action.sa_handler = IsIgnoredInChild(s) ? SIG_IGN : SIG_DFL;
        (void)sigaction(s, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    (void)sigprocmask(SIG_SETMASK, &none, nullptr);
    g_program = parent;
    EndWithProgram(after_program);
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
        if (reaped_) return;
        if (!ended_) (void)::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    int said_fd() const { return said_fd_; }
    void ended() { ended_ = true; }

    // True while the child is stopped (SIGSTOP): its time does not count. A child that has
    // ended meanwhile is reaped here; what it said is still in the pipe.
    bool stopped() {
        if (reaped_) return false;
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, WNOHANG | WUNTRACED | WCONTINUED);
        if (got != pid_) return stopped_;
        if (WIFSTOPPED(status)) stopped_ = true;
        else if (WIFCONTINUED(status)) stopped_ = false;
        else reaped_ = ended_ = true;
        return stopped_ && !reaped_;
    }

private:
    pid_t pid_;
    int said_fd_;
    bool ended_ = false;
    bool reaped_ = false;
    bool stopped_ = false;
};

enum class Heard : unsigned char { Nothing, Some, End, TooMuch, Broken };

// One read of what the child says, after waiting up to `wait_ms` for it.
Heard Listen(Child& exchange, int wait_ms, std::size_t most_bytes, std::string& said) {
    pollfd pipe{exchange.said_fd(), POLLIN, 0};
    if (::poll(&pipe, 1, wait_ms) <= 0) return Heard::Nothing;
    char bytes[4096];
    const ssize_t n = ::read(exchange.said_fd(), bytes, sizeof bytes);
    if (n == 0) {  // the child has ended
        exchange.ended();
        return Heard::End;
    }
    if (n < 0) return errno == EINTR || errno == EAGAIN ? Heard::Nothing : Heard::Broken;
    if (said.size() + static_cast<std::size_t>(n) > most_bytes) return Heard::TooMuch;
    said.append(bytes, static_cast<std::size_t>(n));
    return Heard::Some;
}

}  // namespace

bool ProgramGone() { return g_program != 0 && ::getppid() != g_program; }

ExchangeResult RunExchange(const std::function<void(int said_fd)>& body, long limit_ms,
                           PortWait* wait, std::size_t most_bytes, AfterProgram after_program) {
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
        BecomeExchangeChild(parent, after_program);
        try {
            body(fds[1]);
        } catch (...) {
            // Out of memory, most likely: the child ends, and the program hears what it said.
        }
        _exit(0);
    }
    ::close(fds[1]);
    Child exchange(child, fds[0]);

    RunningTime waited;
    result.end = ExchangeResult::End::Finished;
    const auto heard = [&](Heard what) {
        if (what == Heard::TooMuch || what == Heard::Broken)
            result.end = ExchangeResult::End::Failed;
        return what == Heard::End || what == Heard::TooMuch || what == Heard::Broken;
    };
    for (;;) {
        if (exchange.stopped()) waited.skip();
        result.waited_ms = static_cast<long>(waited.elapsed());
        const long left = limit_ms - result.waited_ms;
        if (left <= 0) {
            // What the child said meanwhile (the program may have been stopped while the answer
            // came) is taken before the exchange is given up.
            Heard what = Heard::Some;
            while (what == Heard::Some) what = Listen(exchange, 0, most_bytes, result.said);
            if (!heard(what)) result.end = ExchangeResult::End::GivenUp;
            break;
        }
        const int slice = static_cast<int>(std::min<long>(left, kExchangeSliceMs));
        if (heard(Listen(exchange, slice, most_bytes, result.said))) break;
        if (wait != nullptr && !wait->keep_waiting()) {
            result.end = ExchangeResult::End::Stopped;
            break;
        }
    }
    result.waited_ms = static_cast<long>(waited.elapsed());
    return result;
}

}  // namespace platform::lpt1
