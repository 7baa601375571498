// The terminal put back on a crash.
#include "terminal/crash_guard.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "host/host_io.h"

namespace platform::terminal {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
constexpr int kCount = sizeof kCrashSignals / sizeof kCrashSignals[0];

// What the handler needs, prepared before it is installed: a handler can reach nothing else.
int g_fd = -1;
// The program's process: a child of it (a print server exchange) has no terminal.
pid_t g_owner = 0;
termios g_modes{};
bool g_have_modes = false;
char g_exit_bytes[256];
std::size_t g_exit_length = 0;
struct sigaction g_previous[kCount] = {};
// A stack of its own, so a stack overflow still reaches the handler.
alignas(16) char g_stack[64 * 1024];

int IndexOf(int signal_number) {
    for (int i = 0; i < kCount; ++i) {
        if (kCrashSignals[i] == signal_number) return i;
    }
    return -1;
}

extern "C" void RestoreTerminalAndCrash(int signal_number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    if (g_fd >= 0 && ::getpid() == g_owner) {
        (void)WriteAll(g_fd, g_exit_bytes, g_exit_length);
        if (g_have_modes) (void)tcsetattr(g_fd, TCSANOW, &g_modes);
    }
    const int index = IndexOf(signal_number);
    if (index >= 0) sigaction(signal_number, &g_previous[index], nullptr);
    // A fault comes again when the faulting instruction runs once more after this handler
    // returns; anything else (kill, abort, a trap, a refused system call) is raised again now.
    const bool fault = signal_number == SIGSEGV || signal_number == SIGBUS ||
                       signal_number == SIGFPE || signal_number == SIGILL;
    if (!fault || info == nullptr || info->si_code <= 0) raise(signal_number);
    errno = saved_errno;
}

}  // namespace

void CrashGuard::install(int fd, const termios* modes, std::string_view exit_bytes) {
    g_fd = fd;
    g_owner = ::getpid();
    g_have_modes = modes != nullptr;
    if (modes != nullptr) g_modes = *modes;
    g_exit_length = exit_bytes.size() < sizeof g_exit_bytes ? exit_bytes.size()
                                                            : sizeof g_exit_bytes;
    std::memcpy(g_exit_bytes, exit_bytes.data(), g_exit_length);

    // An alternate stack, unless one is in place already (a sanitizer's).
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t ours{};
        ours.ss_sp = g_stack;
        ours.ss_size = sizeof g_stack;
        (void)sigaltstack(&ours, nullptr);
    }

    struct sigaction action {};
    action.sa_sigaction = RestoreTerminalAndCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int i = 0; i < kCount; ++i) sigaction(kCrashSignals[i], &action, &g_previous[i]);
    installed_ = true;
}

CrashGuard::~CrashGuard() {
    if (!installed_) return;
    for (int i = 0; i < kCount && restore_; ++i) {
        sigaction(kCrashSignals[i], &g_previous[i], nullptr);
    }
    g_fd = -1;
}

}  // namespace platform::terminal
