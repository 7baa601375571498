#include "platform/terminal/cups_printer.h"

#include "platform/terminal/ipp_printer_state.h"
#include "platform/terminal/wall_clock.h"

namespace platform::terminal {

namespace {

constexpr std::uint8_t kNothingThere = 0x28;  // out of paper, I/O error: no printer
constexpr int kWriteFault = 160;
constexpr int kGeneralFailure = 162;

constexpr double kWaitSliceSeconds = 0.1;
constexpr long kCancelLimitMs = 1000;
constexpr int kConnectLimitMs = 1500;
constexpr int kCancelConnectLimitMs = 500;

// No password prompt on the terminal the calendar is drawn on: a destination that asks for one
// refuses the job.
extern "C" const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// Refused by the server: 160, the printer's write fault. The library's own failures (no
// connection, a broken or timed-out exchange) and a success where an answer was due: 162.
int FailureOf(ipp_status_t error) {
    const bool no_answer = error == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
                           error == IPP_STATUS_ERROR_INTERNAL ||
                           error == IPP_STATUS_ERROR_TIMEOUT ||
                           error < IPP_STATUS_ERROR_BAD_REQUEST;
    return no_answer ? kGeneralFailure : kWriteFault;
}

}  // namespace

CupsPrinter::~CupsPrinter() { forget_destination(); }

// Once told to stop, every later wait of the same call stops at once too.
int CupsPrinter::on_wait_slice(http_t*, void* self) {
    auto& printer = *static_cast<CupsPrinter*>(self);
    if (printer.stopped_) return 0;
    const bool go_on = (!printer.asks_wait_ || printer.wait_.keep_waiting()) &&
                       MonotonicMilliseconds() < printer.deadline_ms_;
    printer.stopped_ = !go_on;
    return go_on ? 1 : 0;
}

void CupsPrinter::start_deadline(long limit_ms, bool ask_wait) {
    deadline_ms_ = MonotonicMilliseconds() + limit_ms;
    asks_wait_ = ask_wait;
    stopped_ = false;
}

// Each call has a connection of its own: none is left to go stale (the server closes idle ones)
// or half-used by an exchange that was cut off.
void CupsPrinter::disconnect() {
    if (http_ != nullptr) cups_.httpClose(http_);
    http_ = nullptr;
}

bool CupsPrinter::connect(int limit_ms) {
    if (!loaded_) {
        loaded_ = LoadCupsLibrary(cups_);
        if (!loaded_) return false;
        cups_.cupsSetPasswordCB2(NoPassword, nullptr);
    }
    cups_.cupsSetServer(nullptr);  // the server as the environment and client.conf name it now
    http_ = cups_.httpConnect2(cups_.cupsServer(), cups_.ippPort(), nullptr, AF_UNSPEC,
                               cups_.cupsEncryption(), 1, limit_ms, nullptr);
    if (http_ == nullptr) return false;
    cups_.httpSetTimeout(http_, kWaitSliceSeconds, on_wait_slice, this);
    return true;
}

void CupsPrinter::forget_destination() {
    if (dest_ != nullptr) cups_.cupsFreeDests(1, dest_);
    dest_ = nullptr;
}

// All destinations in one request on our connection, with the user's lpoptions (instances and
// the default) merged in by libcups; the one asked for is kept. (cupsGetNamedDest would go on to
// look for network printers on connections of its own, whose waits are not ours.)
bool CupsPrinter::look_up(std::string_view name) {
    forget_destination();
    if (!connect(kConnectLimitMs)) return false;
    const std::string full(name);
    const std::size_t slash = full.find('/');
    const std::string queue = full.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string()
                                                            : full.substr(slash + 1);
    start_deadline(request_limit_ms_, true);
    cups_dest_t* all = nullptr;
    const int count = cups_.cupsGetDests2(http_, &all);
    cups_dest_t* found = cups_.cupsGetDest(queue.empty() ? nullptr : queue.c_str(),
                                           instance.empty() ? nullptr : instance.c_str(), count,
                                           all);
    if (found != nullptr) (void)cups_.cupsCopyDest(found, 0, &dest_);
    cups_.cupsFreeDests(count, all);
    disconnect();
    return dest_ != nullptr;
}

std::uint8_t CupsPrinter::status() const {
    if (dest_ == nullptr) return kNothingThere;
    const auto option = [this](const char* attribute) -> std::string_view {
        const char* value = cups_.cupsGetOption(attribute, dest_->num_options, dest_->options);
        return value != nullptr ? value : "";
    };
    return BiosStatusOfIppState({option("printer-state"), option("printer-is-accepting-jobs"),
                                 option("printer-state-reasons")});
}

int CupsPrinter::submit(std::string_view title, std::string_view escp_stream) {
    if (dest_ == nullptr || !connect(kConnectLimitMs)) return kGeneralFailure;
    const char* make_and_model = cups_.cupsGetOption("printer-make-and-model", dest_->num_options,
                                                     dest_->options);
    const CupsDocument document = DocumentFor(make_and_model != nullptr ? make_and_model : "",
                                              escp_stream);

    // The destination's own options (those of its instance and the user's lpoptions), then ours.
    int num_options = 0;
    cups_option_t* options = nullptr;
    for (int i = 0; i < dest_->num_options; ++i)
        num_options = cups_.cupsAddOption(dest_->options[i].name, dest_->options[i].value,
                                          num_options, &options);
    if (document.cpi != nullptr)
        num_options = cups_.cupsAddOption("cpi", document.cpi, num_options, &options);
    if (document.lpi != nullptr)
        num_options = cups_.cupsAddOption("lpi", document.lpi, num_options, &options);

    const std::string job_title(title);
    start_deadline(request_limit_ms_, true);
    const int job_id = cups_.cupsCreateJob(http_, dest_->name, job_title.c_str(), num_options,
                                           options);
    cups_.cupsFreeOptions(num_options, options);
    if (job_id == 0) {
        const int failure = FailureOf(cups_.cupsLastError());
        disconnect();
        return failure;
    }
    const int result = send_document(job_id, job_title, document);
    disconnect();
    if (result != 0) cancel_job(job_id);
    return result;
}

// The server's own answer decides, not cupsFinishDocument's status: when no answer comes (the
// wait was stopped, or given up), that is still the status of the request before, Create-Job's
// success.
int CupsPrinter::send_document(int job_id, const std::string& title, const CupsDocument& document) {
    if (cups_.cupsStartDocument(http_, dest_->name, job_id, title.c_str(), document.format, 1) !=
            HTTP_STATUS_CONTINUE ||
        cups_.cupsWriteRequestData(http_, document.data.data(), document.data.size()) !=
            HTTP_STATUS_CONTINUE) {
        return kGeneralFailure;
    }
    const std::string resource = std::string("/printers/") + dest_->name;
    ipp_t* answer = cups_.cupsGetResponse(http_, resource.c_str());
    // No answer: an HTTP error the server sent instead is its refusal; none at all leaves the
    // last status at Create-Job's success, which counts as a general failure here.
    if (answer == nullptr) return FailureOf(cups_.cupsLastError());
    const ipp_status_t status = cups_.ippGetStatusCode(answer);
    cups_.ippDelete(answer);
    return status > IPP_STATUS_OK_EVENTS_COMPLETE ? FailureOf(status) : 0;
}

// A job the server made but will not get whole is cancelled and purged, so nothing of it stays
// queued (job-incoming, 0 bytes), whatever ends the print: a refusal, no answer, the program
// ending meanwhile. On a connection of its own, opened within a short limit: the one of the
// failed exchange is cut off in the middle of a request, and libcups would open another for the
// cancel anyway, without our limit. The request has a short bound of its own that no signal cuts
// short, so the program's ending waits for it about a second at most.
void CupsPrinter::cancel_job(int job_id) {
    start_deadline(kCancelLimitMs, false);
    if (!connect(kCancelConnectLimitMs)) return;
    (void)cups_.cupsCancelJob2(http_, dest_->name, job_id, 1);
    disconnect();
}

}  // namespace platform::terminal
