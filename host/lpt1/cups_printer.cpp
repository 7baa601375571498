#include "host/lpt1/cups_printer.h"

#include <charconv>

#include "host/host_io.h"
#include "host/lpt1/cups_document.h"
#include "host/lpt1/ipp_printer_state.h"
#include "host/lpt1/running_time.h"
#include "host/lpt1/server_exchange.h"

namespace platform::lpt1 {

namespace {

constexpr std::uint8_t kNothingThere = 0x28;  // out of paper, I/O error: no printer
constexpr int kWriteFault = 160;
constexpr int kGeneralFailure = 162;

constexpr double kWaitSliceSeconds = 0.1;
constexpr long kCancelLimitMs = 1000;
constexpr int kConnectLimitMs = 1500;
constexpr int kCancelConnectLimitMs = 500;
// A child whose program has gone (and was not ended with it) gives up this long after the
// program would have.
constexpr long kChildGraceMs = 1000;
// What a child may say: a destination with its options, or a job's number and outcome.
constexpr std::size_t kMostDestinationBytes = 64 * 1024;
constexpr std::size_t kMostOutcomeBytes = 256;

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

// --- In the child of an exchange -----------------------------------------------------------------

// The child's own bound on its waits (running time, as the program's), should the program be
// gone without ending it; a request also ends once the program has gone, but for the cancel that
// cleans up after it.
struct Session {
    explicit Session(long limit, bool cleaning_up = false)
        : limit_ms(limit + kChildGraceMs), ends_with_program(!cleaning_up) {}
    long limit_ms;
    bool ends_with_program;
    RunningTime time;
};

extern "C" int OnWaitSlice(http_t*, void* data) {
    Session& session = *static_cast<Session*>(data);
    if (session.ends_with_program && ProgramGone()) return 0;
    return session.time.elapsed() < session.limit_ms ? 1 : 0;
}

// A connection to the server as the environment and client.conf name it now.
http_t* Connect(const CupsLibrary& cups, int limit_ms, Session& session) {
    cups.cupsSetPasswordCB2(NoPassword, nullptr);
    cups.cupsSetServer(nullptr);
    http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                     cups.cupsEncryption(), 1, limit_ms, nullptr);
    if (http != nullptr) cups.httpSetTimeout(http, kWaitSliceSeconds, OnWaitSlice, &session);
    return http;
}

// What a child says: fields, each ended by a NUL.
void AddField(std::string& said, std::string_view field) {
    said.append(field);
    said.push_back('\0');
}

void AddNumber(std::string& said, int number) { AddField(said, std::to_string(number)); }

void Say(int fd, const std::string& said) { (void)WriteAll(fd, said.data(), said.size()); }

// The server's own answer decides, not cupsFinishDocument's status: when no answer comes, that
// is still the status of the request before, Create-Job's success.
int SendDocument(const CupsLibrary& cups, http_t* http, const char* destination, int job_id,
                 const char* title, const CupsDocument& document) {
    if (cups.cupsStartDocument(http, destination, job_id, title, document.format, 1) !=
            HTTP_STATUS_CONTINUE ||
        cups.cupsWriteRequestData(http, document.data.data(), document.data.size()) !=
            HTTP_STATUS_CONTINUE) {
        return kGeneralFailure;
    }
    const std::string resource = std::string("/printers/") + destination;
    ipp_t* answer = cups.cupsGetResponse(http, resource.c_str());
    // No answer: an HTTP error the server sent instead is its refusal; none at all leaves the
    // last status at Create-Job's success, which counts as a general failure here.
    if (answer == nullptr) return FailureOf(cups.cupsLastError());
    const ipp_status_t status = cups.ippGetStatusCode(answer);
    cups.ippDelete(answer);
    return status > IPP_STATUS_OK_EVENTS_COMPLETE ? FailureOf(status) : 0;
}

// Cancels and purges job `job_id` of `destination` on a connection of its own.
void CancelOnServer(const CupsLibrary& cups, const char* destination, int job_id) {
    Session session(kCancelLimitMs, true);
    http_t* http = Connect(cups, kCancelConnectLimitMs, session);
    if (http != nullptr) (void)cups.cupsCancelJob2(http, destination, job_id, 1);
}

// --- In the program ------------------------------------------------------------------------------

// The fields of what a child said; a field it did not end is not taken.
std::vector<std::string_view> FieldsOf(std::string_view said) {
    std::vector<std::string_view> fields;
    for (std::size_t end = said.find('\0'); end != std::string_view::npos; end = said.find('\0')) {
        fields.push_back(said.substr(0, end));
        said.remove_prefix(end + 1);
    }
    return fields;
}

bool NumberOf(std::string_view text, int& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool CupsPrinter::load() {
    if (!loaded_) loaded_ = LoadCupsLibrary(cups_);
    return loaded_;
}

std::string_view CupsPrinter::option(std::string_view name) const {
    for (const Option& o : options_)
        if (o.name == name) return o.value;
    return {};
}

// All destinations in one request, with the user's lpoptions (instances and the default) merged
// in by libcups; the one asked for is said as its name and its options. (cupsGetNamedDest would
// go on to look for network printers on connections of its own.)
bool CupsPrinter::look_up(std::string_view name) {
    found_ = false;
    destination_.clear();
    options_.clear();
    if (!load()) return false;
    const std::string full(name);
    const std::size_t slash = full.find('/');
    const std::string queue = full.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string()
                                                            : full.substr(slash + 1);
    const auto look = [&](int said_fd) {
        Session session(request_limit_ms_);
        http_t* http = Connect(cups_, kConnectLimitMs, session);
        if (http == nullptr) return;
        cups_dest_t* all = nullptr;
        const int count = cups_.cupsGetDests2(http, &all);
        const cups_dest_t* found = cups_.cupsGetDest(queue.empty() ? nullptr : queue.c_str(),
                                                     instance.empty() ? nullptr : instance.c_str(),
                                                     count, all);
        if (found == nullptr) return;
        std::string said;
        AddField(said, found->name);
        AddNumber(said, found->num_options);
        for (int i = 0; i < found->num_options; ++i) {
            AddField(said, found->options[i].name);
            AddField(said, found->options[i].value);
        }
        Say(said_fd, said);
    };
    const ExchangeResult result = RunExchange(look, request_limit_ms_, &wait_,
                                              kMostDestinationBytes);
    left_ms_ = request_limit_ms_ - result.waited_ms;  // the rest is the job's
    if (result.end != ExchangeResult::End::Finished) return false;
    const std::vector<std::string_view> fields = FieldsOf(result.said);
    int count = 0;
    if (fields.size() < 2 || !NumberOf(fields[1], count) || count < 0 ||
        fields.size() != 2 + 2 * static_cast<std::size_t>(count)) {
        return false;  // nothing found, or less than all of it said
    }
    destination_ = fields[0];
    for (std::size_t i = 2; i < fields.size(); i += 2)
        options_.push_back({std::string(fields[i]), std::string(fields[i + 1])});
    found_ = true;
    return true;
}

std::uint8_t CupsPrinter::status() const {
    if (!found_) return kNothingThere;
    return BiosStatusOfIppState({option("printer-state"), option("printer-is-accepting-jobs"),
                                 option("printer-state-reasons")});
}

int CupsPrinter::submit(std::string_view title, std::string_view escp_stream) {
    // The look-up took the whole bound of the print: the server is given up, no job made.
    if (!found_ || !load() || left_ms_ <= 0) return kGeneralFailure;
    const long limit_ms = left_ms_;
    const CupsDocument document = DocumentFor(option("printer-make-and-model"), escp_stream);
    const std::string job_title(title);
    // The child says the job's number once it is made, then the outcome of its document. A child
    // whose program has gone (killed, say) cancels the job itself, as the program would have.
    const auto send = [&](int said_fd) {
        Session session(limit_ms);
        http_t* http = Connect(cups_, kConnectLimitMs, session);
        if (http == nullptr) return;
        // The destination's own options (those of its instance and the user's lpoptions), then
        // ours.
        int num_options = 0;
        cups_option_t* options = nullptr;
        for (const Option& o : options_)
            num_options = cups_.cupsAddOption(o.name.c_str(), o.value.c_str(), num_options,
                                              &options);
        if (document.cpi != nullptr)
            num_options = cups_.cupsAddOption("cpi", document.cpi, num_options, &options);
        if (document.lpi != nullptr)
            num_options = cups_.cupsAddOption("lpi", document.lpi, num_options, &options);
        std::string said;
        const int job_id = cups_.cupsCreateJob(http, destination_.c_str(), job_title.c_str(),
                                               num_options, options);
        if (job_id == 0) {
            AddNumber(said, 0);
            AddNumber(said, FailureOf(cups_.cupsLastError()));
            Say(said_fd, said);
            return;
        }
        AddNumber(said, job_id);
        Say(said_fd, said);
        said.clear();
        const int outcome = ProgramGone() ? kGeneralFailure
                                          : SendDocument(cups_, http, destination_.c_str(), job_id,
                                                         job_title.c_str(), document);
        if (outcome != 0 && ProgramGone()) CancelOnServer(cups_, destination_.c_str(), job_id);
        AddNumber(said, outcome);
        Say(said_fd, said);
    };
    const ExchangeResult result = RunExchange(send, limit_ms, &wait_, kMostOutcomeBytes,
                                              AfterProgram::CleansUp);
    left_ms_ = 0;  // a job of its own look-up next time
    const std::vector<std::string_view> fields = FieldsOf(result.said);
    int job_id = 0;
    int outcome = kGeneralFailure;
    if (!fields.empty() && !NumberOf(fields[0], job_id)) job_id = 0;
    if (fields.size() != 2 || !NumberOf(fields[1], outcome)) outcome = kGeneralFailure;
    if (job_id != 0 && outcome != 0) cancel_job(job_id);
    return outcome;
}

// A job the server made but will not get whole is cancelled and purged, so nothing of it stays
// queued (job-incoming, 0 bytes), whatever ends the print: a refusal, no answer, the program
// ending meanwhile. On a connection of its own, opened within a short limit: the one of the
// failed exchange was cut off in the middle of a request. The cancel has a short bound of its own
// that no signal cuts short, so the program's ending waits for it about a second at most.
void CupsPrinter::cancel_job(int job_id) {
    const auto cancel = [&](int) { CancelOnServer(cups_, destination_.c_str(), job_id); };
    (void)RunExchange(cancel, kCancelLimitMs, nullptr, 0);
}

}  // namespace platform::lpt1
