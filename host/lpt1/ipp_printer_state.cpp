#include "host/lpt1/ipp_printer_state.h"

namespace platform::lpt1 {

namespace {

constexpr std::uint8_t kReady = 0x90;       // not busy, selected
constexpr std::uint8_t kOffLine = 0x18;     // selected, I/O error
constexpr std::uint8_t kOutOfPaper = 0x30;  // selected, out of paper
constexpr std::uint8_t kIoError = 0x08;

constexpr std::string_view kPrinterStopped = "5";

// The suffix that gives a reason's severity; a keyword without one counts as an error, as IPP
// has it, but only the -error suffix marks an error of a kind not named below.
enum class Suffix : std::uint8_t { None, Error, Warning, Report };

// The reasons that mean more than "some error", by keyword without its suffix.
struct ReasonRule {
    std::string_view keyword;
    bool any_suffix;  // false: only as an error (no suffix or -error)
    std::uint8_t status;
};
constexpr ReasonRule kReasonRules[] = {
    {"offline", true, kOffLine},
    {"paused", true, kOffLine},
    {"connecting-to-device", true, kOffLine},
    {"media-empty", false, kOutOfPaper},
    {"media-needed", false, kOutOfPaper},
    {"media-jam", false, kOutOfPaper},
    {"door-open", false, kOutOfPaper},
};

Suffix SplitSuffix(std::string_view& keyword) {
    constexpr struct {
        std::string_view text;
        Suffix suffix;
    } kSuffixes[] = {
        {"-error", Suffix::Error}, {"-warning", Suffix::Warning}, {"-report", Suffix::Report}};
    for (const auto& [text, suffix] : kSuffixes) {
        if (keyword.ends_with(text)) {
            keyword.remove_suffix(text.size());
            return suffix;
        }
    }
    return Suffix::None;
}

std::uint8_t StatusOfReason(std::string_view keyword) {
    const Suffix suffix = SplitSuffix(keyword);
    for (const ReasonRule& rule : kReasonRules) {
        if (keyword != rule.keyword) continue;
        const bool as_error = suffix == Suffix::None || suffix == Suffix::Error;
        return rule.any_suffix || as_error ? rule.status : kReady;
    }
    return suffix == Suffix::Error ? kIoError : kReady;
}

// Off line before I/O error before paper, the order in which the status test weighs them.
int Rank(std::uint8_t status) {
    switch (status) {
        case kOffLine: return 3;
        case kIoError: return 2;
        case kOutOfPaper: return 1;
        default: return 0;
    }
}

}  // namespace

std::uint8_t BiosStatusOfIppState(const IppPrinterState& printer) {
    if (printer.state == kPrinterStopped || printer.accepting == "false") return kOffLine;
    std::uint8_t worst = kReady;
    std::string_view rest = printer.reasons;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view keyword = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const std::uint8_t status = StatusOfReason(keyword);
        if (Rank(status) > Rank(worst)) worst = status;
    }
    return worst;
}

}  // namespace platform::lpt1
