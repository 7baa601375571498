// LPT1 as a CUPS destination, through libcups (loaded on first use): the status byte from the
// printer's IPP state, and a print job sent as one IPP job when it is complete.
//
// Every wait on the server is cut into slices of 100 ms; after each slice `ServerWait` is asked
// whether to go on, so signals and a closed terminal are answered while the program waits, and no
// request waits longer than its limit (15 s) in all. The server never gets to ask for a password
// on the terminal: a destination that wants one refuses the job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/cups_document.h"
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
    static constexpr long kRequestLimitMs = 15'000;

    // `request_limit_ms`: how long a request may wait for the server in all.
    explicit CupsPrinter(ServerWait& wait, long request_limit_ms = kRequestLimitMs)
        : wait_(wait), request_limit_ms_(request_limit_ms) {}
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
    // prints as text (text/plain) with the options that keep its layout. Returns 0 once the
    // server has answered that it has the document, else 160 (the server refused the job or its
    // document) or 162 (no answer within the limit, the connection broke, the wait was stopped);
    // a job that was created but not completed is cancelled, so nothing half-sent stays queued.
    int submit(std::string_view title, std::string_view escp_stream);

private:
    bool connect(int limit_ms);
    void forget_destination();
    int send_document(int job_id, const std::string& title, const CupsDocument& document);
    void cancel_job(int job_id);
    void start_deadline(long limit_ms, bool ask_wait);
    void disconnect();
    static int on_wait_slice(http_t* http, void* self);

    ServerWait& wait_;
    long request_limit_ms_;
    CupsLibrary cups_{};
    bool loaded_ = false;
    http_t* http_ = nullptr;  // the connection of the call under way
    cups_dest_t* dest_ = nullptr;
    std::int64_t deadline_ms_ = 0;  // of the call under way, on the monotonic clock
    bool asks_wait_ = true;         // the call under way asks `wait_` after each slice
    bool stopped_ = false;          // a wait of the call under way was stopped
};

}  // namespace platform::terminal
