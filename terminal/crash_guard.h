// The terminal put back when the program crashes: on SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGSYS or SIGTRAP a handler writes the prepared exit strings to the terminal and sets its modes
// as they were found (both async-signal-safe: nothing is looked up or allocated then), puts back
// the disposition the signal had before (the default, or a sanitizer's) and lets the signal take
// its course: a fault happens again when the handler returns, a signal that was sent is raised
// again. So the process still dies of that signal (and a sanitizer still reports it), and the
// shell finds its terminal usable.
#pragma once

#include <string_view>
#include <termios.h>

namespace platform::terminal {

class CrashGuard {
public:
    CrashGuard() = default;
    CrashGuard(const CrashGuard&) = delete;
    CrashGuard& operator=(const CrashGuard&) = delete;
    ~CrashGuard();  // the dispositions as found (unless leave_installed)

    // Installs the handlers for terminal `fd`, whose modes as found are `modes` (nullptr: not
    // known, left alone), with `exit_bytes` as the strings that leave the program's screen.
    void install(int fd, const termios* modes, std::string_view exit_bytes);
    // The destructor then leaves the handlers in place (for a process that ends right after): a
    // crash meanwhile still dies of its signal, the handler having no terminal left to restore.
    void leave_installed() { restore_ = false; }

private:
    bool installed_ = false;
    bool restore_ = true;  // the destructor puts back the dispositions found
};

}  // namespace platform::terminal
