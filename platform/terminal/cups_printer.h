// LPT1 as a CUPS destination, through libcups (loaded on first use): the status byte from the
// printer's IPP state, and a print job sent as one IPP job when it is complete.
//
// Every wait on the server is cut into slices of 100 ms; after each slice `ServerWait` is asked
// whether to go on, so signals and a closed terminal are answered while the program waits, and no
// request waits longer than 15 s in all. The server never gets to ask for a password on the
// terminal: a destination that wants one refuses the job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/cups_library.h"

namespace platform::terminal {

// Asked after each slice of a wait on the server: false stops the wait (the program is ending).
class ServerWait {
public:
    virtual bool keep_waiting() = 0;

protected:
    ~ServerWait() = default;
};

class CupsPrinter {
public:
    explicit CupsPrinter(ServerWait& wait) : wait_(wait) {}
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;
    ~CupsPrinter();

    // Looks up the destination `name` ("queue" or "queue/instance"), or with an empty name the
    // user's default destination (lpoptions -d, $PRINTER, $LPDEST, the server's default), and
    // takes its state. False when libcups is not installed, no server answers or there is no such
    // destination.
    bool look_up(std::string_view name);
    // The BIOS status byte of the destination last looked up (ipp_printer_state.h).
    std::uint8_t status() const;
    // Sends `escp_stream` as one job titled `title` to the destination last looked up: the stream
    // as it is (application/vnd.cups-raw) to a raw queue or an ESC/P printer, otherwise the page it
    // prints as text (text/plain) with the options that keep its layout. Returns 0, 160 (the
    // server refused the job) or 162 (no answer, the connection broke, the wait was stopped); a
    // job that was created but not completed is cancelled, so nothing half-sent stays queued.
    int submit(std::string_view title, std::string_view escp_stream);

private:
    bool connect();
    void forget_destination();
    int failure_of_last_call() const;
    void start_deadline(long limit_ms, bool ask_wait);
    void disconnect();
    static int on_wait_slice(http_t* http, void* self);

    ServerWait& wait_;
    CupsLibrary cups_{};
    bool loaded_ = false;
    http_t* http_ = nullptr;  // the connection of the call under way
    cups_dest_t* dest_ = nullptr;
    long deadline_ms_ = 0;   // of the call under way, on the monotonic clock
    bool asks_wait_ = true;  // the call under way asks `wait_` after each slice
    bool stopped_ = false;   // a wait of the call under way was stopped
};

}  // namespace platform::terminal
