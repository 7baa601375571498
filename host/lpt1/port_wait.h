// How LPT1 waits: through the program's own wait, which stays answerable while a printer or a
// print server holds the program up (signals are taken, the keys typed meanwhile kept). The
// terminal machine's waiter is one (terminal/waiter.h); the tests give their own.
#pragma once

namespace platform::lpt1 {

class PortWait {
public:
    // Waits until `fd` can take more output: true when it can, false once `timeout_ms` has passed
    // (a negative time-out waits for as long as it takes; an fd of -1 only pauses for timeout_ms).
    // A signal that ends the program meanwhile ends it: this throws the kit's halt.
    virtual bool wait_writable(int fd, int timeout_ms) = 0;
    // One look at what came, without waiting, between the slices of a wait on the print server:
    // false when the program is to end (an ending signal, the terminal gone), which stops the
    // wait; the printer call that waited then ends the program. Never throws.
    virtual bool keep_waiting() = 0;

protected:
    ~PortWait() = default;
};

}  // namespace platform::lpt1
