// LPT1 of the host, for the terminal machine's printer calls: a printer device, a FIFO, a printer
// file or a CUPS destination, chosen when a print job starts (lpt1_choice.h) and kept until the
// job ends (machine.h). The status byte of each kind:
//   printer device (/dev/lp0, /dev/usb/lp0, or a device named by KESTRO1_LPT1): its LPGETSTATUS
//     lines as the BIOS bits; a named device without printer lines (/dev/null, a pty) is ready
//     (90h); a device that cannot be opened is not there (28h);
//   FIFO: ready (90h) once it can take bytes; not there (28h) without a reader or when its reader
//     leaves, so the program never waits for a reader; busy and timed out (09h) when its reader
//     takes nothing for the time-out;
//   printer file (a regular file, or a path where nothing is yet): ready (90h) when it can be
//     opened for appending, which creates it if missing; not there (28h) when it cannot;
//   CUPS destination: the printer's IPP state (ipp_printer_state.h); not there (28h) when no
//     server answers or there is no such destination.
// A path is looked up as an export's is (FindHostPath): links in a sticky world-writable directory
// are followed only when they are the user's or the directory owner's, and the entry found is
// opened without following a link put in its place since.
// A device, FIFO or printer file is opened for each job and closed when it ends, so a printer
// file moved or deleted between jobs gets a new one; a CUPS job is collected and submitted whole
// when it ends (cups_printer.h). Nothing is opened before the first status test or write: the
// program opens LST in every mode, and a machine without a printer must not carry a pending error
// into the next I/O check.
//
// The printer never holds the program up for good: it is opened without blocking, and every write
// that it does not take at once waits through the program's wait (port_wait.h), answerable all the while.
// A printer that takes nothing for the time-out (30 s, or KESTRO1_LPT1_TIMEOUT seconds) has timed
// out, as the BIOS would say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_entry.h"
#include "host/lpt1/cups_printer.h"
#include "host/lpt1/port_wait.h"

namespace platform::lpt1 {

class PrinterPort {
public:
    static constexpr int kDefaultTimeoutMs = 30'000;

    // `wait` serves the writes to devices, FIFOs and files and the waits on a print server.
    PrinterPort(PortWait& wait, int timeout_ms);
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;
    ~PrinterPort();

    // The BIOS status byte of int 17h function 02h for LPT1, chosen afresh unless a job is under way.
    std::uint8_t status();
    // Binds LPT1 at start-up: nothing is opened, 0.
    int open();
    // Writes all bytes: 0, or the critical-error number 159 (out of paper), 160 (write fault:
    // also a printer that took nothing for the time-out) or 162 (any other failure).
    int write(const char* bytes, std::size_t n);
    // Ends the print job titled `title`: a CUPS job is submitted, a device, FIFO or file closed.
    // 0, or 160 (the server refused the job) or 162 (it could not be submitted).
    int end_job(std::string_view title);
    // Drops the job under way (the program ends without finishing it): nothing of it is submitted.
    void abandon_job();
    // The device, FIFO or file the job is written to, -1 when none is open.
    int device_fd() const { return fd_; }

private:
    enum class Kind : std::uint8_t { None, Device, Fifo, File, Cups };

    void choose();
    void close_job();
    void close_port();
    std::uint8_t path_status();
    std::uint8_t fifo_status();
    // Waits until the FIFO can take a byte: false when it took nothing for the time-out.
    bool wait_for_room();

    PortWait& wait_;
    int timeout_ms_;
    Kind kind_ = Kind::None;
    bool chosen_ = false;  // the job has its destination
    bool in_job_ = false;  // bytes were written since the last end of a job
    bool named_ = false;   // the destination was named by KESTRO1_LPT1
    std::string path_;
    OwnedFd dir_;  // the directory of the entry LPT1 names, and its name there
    char name_[kMaxHostName] = {};
    int fd_ = -1;
    std::string job_;  // the bytes of a CUPS job
    CupsPrinter cups_;
};

// The printer time-out: KESTRO1_LPT1_TIMEOUT in seconds (1 to 3600) when set to such a number,
// else PrinterPort::kDefaultTimeoutMs.
int PrinterTimeoutFromEnvironment();

}  // namespace platform::lpt1
