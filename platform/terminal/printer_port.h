// LPT1 of the host: the first printer device (/dev/lp0, else /dev/usb/lp0), or the device, FIFO or
// file named by the setting KESTRO1_LPT1. The terminal machine's printer calls come here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::terminal {

class PrinterPort {
public:
    PrinterPort() = default;
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;
    ~PrinterPort();

    // The BIOS status byte of int 17h function 02h: from LPGETSTATUS on a printer device, 90h
    // (ready) for a FIFO or file named by KESTRO1_LPT1, 28h (out of paper, I/O error) when there
    // is no device.
    std::uint8_t status();
    // Opens LPT1 for output without blocking the program: 0, or a DOS error code.
    int open();
    // Writes all bytes: 0, or the critical-error number 159 (out of paper), 160 (write fault) or
    // 162 (any other failure).
    int write(const char* bytes, std::size_t n);

private:
    int fd_ = -1;
};

}  // namespace platform::terminal
