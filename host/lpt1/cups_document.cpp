/*
 * Chooses the form in which a print job's bytes go to a CUPS queue, going by the queue's
 * make-and-model text alone. DocumentFor asks TakesEscpAsIs: on a match it copies the stream
 * untouched, otherwise RenderEscpAsText turns it into text and reports whether the widest line was
 * condensed, which sets the pitch. No state is kept between calls.
 */
#include "host/lpt1/cups_document.h"

#include <algorithm>
#include <utility>

#include "host/ascii_case.h"
#include "host/lpt1/escp_text.h"

namespace platform::lpt1 {

namespace {

constexpr std::string_view kRawQueue = "Local Raw Printer";
constexpr std::string_view kEpsonDotMatrixSeries[] = {"LX-", "FX-", "LQ-", "DFX-", "DLQ-",
                                                      "MX-", "RX-", "SQ-", "EX-",  "PLQ-"};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// "ESC/P" anywhere but in "ESC/P-R": ESC/P-R printers take raster only.
bool NamesEscp(std::string_view text) {
    // The search goes on after an ESC/P-R hit, so "ESC/P-R, ESC/P 2" still matches.
    for (std::size_t at = 0; at + 5 <= text.size(); ++at) {
        if (!StartsWithIgnoringCase(text.substr(at), "ESC/P")) continue;
        const std::string_view after = text.substr(at + 5);
        if (!StartsWithIgnoringCase(after, "-R")) return true;
    }
    return false;
}

bool IsEpsonDotMatrix(std::string_view text) {
    constexpr std::string_view kEpson = "Epson ";
    if (!StartsWithIgnoringCase(text, kEpson)) return false;
    // "Epson LQ-590" leaves "LQ-590"; the series must come first, so "Epson Stylus LQ-" fails.
    const std::string_view model = text.substr(kEpson.size());
    return std::any_of(
        std::begin(kEpsonDotMatrixSeries), std::end(kEpsonDotMatrixSeries),
        [model](std::string_view series) { return StartsWithIgnoringCase(model, series); });
}

}  // namespace

bool TakesEscpAsIs(std::string_view make_and_model) {
    // The raw queue's name must match exactly, case included. An empty make and model matches
    // nothing and gets text.
    return make_and_model == kRawQueue || NamesEscp(make_and_model) ||
           IsEpsonDotMatrix(make_and_model);
}

CupsDocument DocumentFor(std::string_view make_and_model, std::string_view escp_stream) {
    // For raw data cpi and lpi stay null, and submit then adds neither option.
    CupsDocument document;
    if (TakesEscpAsIs(make_and_model)) {
        document.format = "application/vnd.cups-raw";
        document.data = escp_stream;
        return document;
    }
    EscpPage page = RenderEscpAsText(escp_stream);
    document.format = "text/plain";
    document.data = std::move(page.text);
    document.cpi = page.widest_condensed ? "17" : "12";
    document.lpi = "6";
    return document;
}

}  // namespace platform::lpt1
