// PrintYear: the printer variant of the year sheet on LPT1, or the not-ready line on the screen.
#include "output/print_job.h"

#include "kit/system.h"
#include "kit/txcrt.h"
#include "kit/txstring.h"
#include "output/message_row.h"
#include "output/year_sheet.h"
#include "printer/printu.h"

namespace kestro {

namespace {

constexpr std::uint8_t kLpt1 = 0;

void ReportPrinterNotReady(const RunState& state) {
    ReportFailure(FitMessage(" Error sending ", state.OutputPath,
                             " to printer LPT1 ! "
                             " <press any key> ",
                             platform::SCREENWIDTH()));
}

}  // namespace

JobOutcome PrintYear(RunState& state) {
    platform::PString status_text;  // the job does not show which condition was met
    if (!OKTOPRINT(kLpt1, status_text)) {
        ReportPrinterNotReady(state);
        return JobOutcome::PrinterNotReady;
    }
    platform::PString title("KESTRO1 ");
    title += platform::LONG2STR(state.ViewYear);
    platform::NamePrintJob(title.view());  // the name the host's print queue shows
    WritePrinterHeader(state);
    WriteBands(state, SheetTarget::Printer);
    LINEFEED(12);
    BEEPPRINTER(2);
    INITPRINTER();
    // The closing sequences are not checked one by one; a fault they met is reported here, so a
    // sheet whose end never reached the printer does not pass for printed.
    platform::IOCHECK();
    return JobOutcome::Done;
}

}  // namespace kestro
