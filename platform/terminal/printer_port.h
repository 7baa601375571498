// LPT1 of the host: the first printer device (/dev/lp0, else /dev/usb/lp0), or the device, FIFO or
// file named by the setting KESTRO1_LPT1. The terminal machine's printer calls come here.
//
// The printer never holds the program up for good: it is opened without blocking (a FIFO without
// a reader is a printer that is not ready), and every write that it does not take at once waits
// through the machine's OutputWait, answerable all the while. A printer that takes nothing for
// the time-out (30 s, or KESTRO1_LPT1_TIMEOUT seconds) has timed out, as the BIOS would say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal/output_wait.h"

namespace platform::terminal {

class PrinterPort {
public:
    static constexpr int kDefaultTimeoutMs = 30'000;

    PrinterPort(OutputWait& wait, int timeout_ms);
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;
    ~PrinterPort();

    // The BIOS status byte of int 17h function 02h: from LPGETSTATUS on a printer device; for a
    // FIFO named by KESTRO1_LPT1 90h (ready) once it can take bytes, 28h (not there) without a
    // reader or when its reader leaves, 09h (busy, timed out, I/O error) when its reader takes
    // nothing for the time-out; 90h for a file named by KESTRO1_LPT1; 28h (out of paper, I/O
    // error) when there is no device.
    std::uint8_t status();
    // Opens LPT1 for output without blocking the program: 0, or a DOS error code.
    int open();
    // Writes all bytes: 0, or the critical-error number 159 (out of paper), 160 (write fault:
    // also a printer that took nothing for the time-out) or 162 (any other failure).
    int write(const char* bytes, std::size_t n);
    // Ends the print job: what was opened for it is closed, and the next job chooses LPT1 anew.
    int end_job(std::string_view title);

private:
    void close_port();
    // Waits until the FIFO can take a byte: false when it took nothing for the time-out.
    bool wait_for_room();

    OutputWait& wait_;
    int timeout_ms_;
    int fd_ = -1;
};

// The printer time-out: KESTRO1_LPT1_TIMEOUT in seconds (1 to 3600) when set to such a number,
// else PrinterPort::kDefaultTimeoutMs.
int PrinterTimeoutFromEnvironment();

}  // namespace platform::terminal
