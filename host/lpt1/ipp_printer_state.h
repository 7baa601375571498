// The BIOS status byte of a CUPS destination, from the printer's IPP state, so that the print
// job's status test gives the message that fits:
//
//   printer-state stopped, printer-is-accepting-jobs false,
//   or a reason offline / paused / connecting-to-device (any suffix)       18h  "Printer off line!"
//   a reason media-empty / media-needed / media-jam / door-open
//   (no suffix or -error)                                                 30h  "Disconnected or Out of Paper!"
//   any other reason with the -error suffix                               08h  "I/O Error!"
//   idle or processing with none of these                                 90h  ready
//
// The first line that applies decides. Reasons with -warning or -report (other than the off-line
// ones) do not stop a print: the printer says it can go on.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::lpt1 {

struct IppPrinterState {
    std::string_view state;      // printer-state as a number: "3" idle, "4" processing, "5" stopped
    std::string_view accepting;  // printer-is-accepting-jobs: "true" or "false"
    std::string_view reasons;    // printer-state-reasons: keywords separated by commas
};

std::uint8_t BiosStatusOfIppState(const IppPrinterState& printer);

}  // namespace platform::lpt1
