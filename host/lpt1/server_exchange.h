// One exchange with the print server, run in a child process that the program can end at any
// moment. libcups reads an answer for as long as the server sends it and keeps every attribute
// it reads, and it asks nobody while bytes keep coming: a server that answers without end (a
// flood, or a few bytes now and then) would hold the program inside the library, deaf to signals,
// its memory growing without bound. So each exchange (a look-up, a job, a cancel) runs in a child
// made for it, which may grow by kExchangeMemoryBytes of address space at most, and the program
// waits for it in slices of 100 ms, asking its wait (PortWait::keep_waiting) after each, and ends
// the child (SIGKILL) when its time is up or the wait says stop. The child writes what it found to
// a pipe; no more than a given number of bytes of it are taken.
//
// The child is the program's helper, not a job of the terminal's: the keys that make signals
// (Ctrl-C, Ctrl-\, Ctrl-Z) reach the whole foreground process group, and what they mean is the
// program's to decide, so the child ignores SIGINT, SIGQUIT and SIGTSTP. It stays in the program's
// process group, so a signal sent to the job (kill %1, a hang-up) reaches it too.
//
// The time of an exchange is running time (running_time.h): while the program is stopped, or
// the child alone, it does not count, and what the child said by the time it is up is read before
// the exchange is given up.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "host/lpt1/port_wait.h"

namespace platform::lpt1 {

struct ExchangeResult {
    enum class End : unsigned char {
        Finished,  // the child ended by itself: `said` is all it wrote
        GivenUp,   // its time was up
        Stopped,   // the wait said stop
        Failed,    // no child could be made, or it said more than it may
    };
    End end = End::Failed;
    std::string said;    // what the child wrote before it ended or was ended
    long waited_ms = 0;  // the running time the exchange took
};

// What the child does when the program ends before it: it ends at once (SIGKILL), or it is told
// (its body sees ProgramGone()) and has a few seconds to undo what it did on the server.
enum class AfterProgram : unsigned char { Ends, CleansUp };

inline constexpr int kExchangeSliceMs = 100;
inline constexpr long kExchangeMemoryBytes = 32L * 1024 * 1024;

// Runs `body` in a child process, which ends when `body` returns; `body` writes its findings to
// the descriptor it is given. The exchange ends after `limit_ms` in all; `wait` (null: only the
// limit ends it) is asked after each slice; at most `most_bytes` of what the child says are taken.
// The child has the default action for every signal but the crash signals and those above
// (SIGPIPE ignored too).
ExchangeResult RunExchange(const std::function<void(int said_fd)>& body, long limit_ms,
                           PortWait* wait, std::size_t most_bytes,
                           AfterProgram after_program = AfterProgram::Ends);

// In the child of an exchange: true once the program that made it has ended.
bool ProgramGone();

}  // namespace platform::lpt1
