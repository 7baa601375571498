// The one way the terminal machine waits for output to drain: every write that can block (the
// printer, a sheet written to a FIFO, a device or a pipe on standard output) waits here, so the
// program stays answerable while a reader or a printer holds it up.
#pragma once

namespace platform::terminal {

class OutputWait {
public:
    virtual ~OutputWait() = default;
    // Waits until `fd` can take more output while the program stays answerable: signals are
    // taken (SIGTERM/SIGHUP end the program, SIGINT notes a Ctrl-Break), terminal input is queued
    // (a hang-up ends the program as SIGHUP does). True when fd is writable, false when
    // timeout_ms passed (a negative timeout waits for as long as it takes; an fd of -1 only
    // pauses for timeout_ms). May throw the kit's halt.
    virtual bool wait_writable(int fd, int timeout_ms) = 0;
};

}  // namespace platform::terminal
