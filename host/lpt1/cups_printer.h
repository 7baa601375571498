// LPT1 as a CUPS destination, through libcups (loaded on first use): the status byte from the
// printer's IPP state, and a print job sent as one IPP job when it is complete.
//
// Every exchange with the server (the look-up of a destination with its state, the job with its
// document, the cancel of a job) runs in a child process of its own (server_exchange.h), bounded
// in time and memory: the program waits for it in slices of 100 ms and asks its `PortWait` after
// each, so signals and a closed terminal are answered at once, whatever the server sends. A print
// (the look-up that starts it and its job) waits on the server for one bound in all (15 s of
// running time: time stopped does not count); the job gets what the look-up left of it. A server
// that keeps answering is a server that does not answer. The cancel of a job that will not be
// completed has a short bound of its own. The server never gets to ask for a password on the terminal: a
// destination that wants one refuses the job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/lpt1/cups_library.h"
#include "host/lpt1/port_wait.h"

namespace platform::lpt1 {

class CupsPrinter {
public:
    static constexpr long kRequestLimitMs = 15'000;

    // `request_limit_ms`: how long a print (look-up and job) may wait for the server in all.
    explicit CupsPrinter(PortWait& wait, long request_limit_ms = kRequestLimitMs)
        : wait_(wait), request_limit_ms_(request_limit_ms) {}
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    // Looks up the destination `name` ("queue" or "queue/instance"), or with an empty name the
    // user's default destination (lpoptions -d, $PRINTER, $LPDEST, the server's default), and
    // takes its state: a print's bound starts here. False when libcups is not installed, no server
    // answers within the limit
    // (or it answers without end), the wait was stopped, or there is no such destination.
    bool look_up(std::string_view name);
    // The BIOS status byte of the destination last looked up (ipp_printer_state.h).
    std::uint8_t status() const;
    // Sends `escp_stream` as one job titled `title` to the destination last looked up: the stream
    // as it is (application/vnd.cups-raw) to a raw queue or an ESC/P printer, otherwise the page it
    // prints as text (text/plain) with the options that keep its layout. Returns 0 once the
    // server has answered that it has the document, else 160 (the server refused the job or its
    // document) or 162 (no answer within what the look-up left of the bound, the connection
    // broke, the wait was stopped); a job that was created but not completed is cancelled, so
    // nothing half-sent stays queued, also when the program is killed meanwhile (the child that
    // sends it cancels it then).
    int submit(std::string_view title, std::string_view escp_stream);

private:
    struct Option {
        std::string name, value;
    };

    bool load();
    std::string_view option(std::string_view name) const;
    void cancel_job(int job_id);

    PortWait& wait_;
    long request_limit_ms_;
    CupsLibrary cups_{};
    bool loaded_ = false;
    bool found_ = false;       // the last look-up found its destination
    long left_ms_ = 0;         // what the last look-up left of the print's bound
    std::string destination_;  // its queue name
    std::vector<Option> options_;
};

}  // namespace platform::lpt1
