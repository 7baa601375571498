// Signals as input: a handler only notes the signal and writes a byte into a pipe, so the waits
// of the terminal machine see signals next to the terminal's input and act on them in the
// program's own flow. The dispositions are set by install(), whatever the program inherited:
//
// - Taken by the terminal machine: SIGINT (Ctrl-Break), SIGWINCH (the terminal's new size),
//   SIGCONT (the program's terminal modes again and a repaint), SIGTSTP (the terminal given back,
//   then the stop), and the signals that end the program through its one ending path with exit
//   status 128 + the signal, the terminal restored first: SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
//   SIGUSR2, SIGALRM, SIGPWR, SIGXCPU, SIGSTKFLT and the real-time signals (ends_program()).
// - Ignored, as meaning nothing to the program: SIGPIPE (a write to a pipe or FIFO whose reader
//   has gone fails with EPIPE instead), SIGXFSZ (a write past the file size limit fails with EFBIG,
//   the disk-full error), SIGVTALRM and SIGPROF (timers of a profiler or of the parent: the
//   program sets none, and one that survived exec must not end it), SIGIO (no descriptor of the
//   program asks for it).
// - Left as they are: the crash signals (CrashGuard), SIGTTIN and SIGTTOU (job control stops the
//   program as it does any), SIGCHLD and SIGURG (ignored by default).
#pragma once

#include <csignal>

namespace platform::terminal {

class SignalPipe {
public:
    SignalPipe() = default;
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;
    ~SignalPipe();  // the dispositions as found (unless leave_installed)

    // Creates the pipe (false, with errno, when it cannot be made) and installs the handlers.
    bool install();
    // The read end, for poll.
    int read_fd() const { return read_fd_; }
    // The next signal caught and not yet taken, 0 when none. Never blocks; no signal is lost,
    // however many come.
    int take();
    // True for the signals that end the program (the list above).
    static bool ends_program(int signal_number);
    // Stops the process as SIGTSTP's default action would (unless its process group is orphaned,
    // where the stop is dropped); returns once it continues, with the handler back in place.
    void stop();
    // The destructor then leaves the handlers in place (for a process that ends right after):
    // the pipe is closed and a signal still caught is only noted.
    void leave_installed() { restore_ = false; }

private:
    // A disposition found, kept as the kernel keeps it: the handler, its flags and the signals
    // blocked while it runs (the kernel's mask of signals 1 to NSIG - 1, the first bytes of a
    // sigset_t, all that sigaction reads and gives back of it): 32 bytes a signal, where a whole
    // sigaction structure takes 152.
    struct Found {
        int signal_number;
        int flags;
        void (*handler)(int);
        unsigned char mask[(NSIG + 7) / 8];
    };
    // Sets `action` for `signal_number`, keeping the disposition it replaces.
    void set(int signal_number, const struct sigaction& action);

    int read_fd_ = -1;
    int write_fd_ = -1;
    bool installed_ = false;
    bool restore_ = true;  // the destructor puts back the dispositions found
    // The dispositions replaced, in the order they were set; each signal is set once. Written
    // only as far as signals were set.
    Found found_[NSIG - 1];
    int found_count_ = 0;
};

}  // namespace platform::terminal
