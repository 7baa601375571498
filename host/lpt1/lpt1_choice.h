// Which destination LPT1 is, chosen afresh for each print job, in this order:
//   1. KESTRO1_LPT1 when set: a path starting with "/" is a device, FIFO or file; anything else is
//      the name of a CUPS destination ("queue" or "queue/instance");
//   2. else the CUPS default destination, when a CUPS server answers;
//   3. else /dev/lp0 (parallel port), else /dev/usb/lp0 (USB printer class);
//   4. else none: a printer that is not there.
// Step 2 needs the print server; the printer port takes it between ReadLpt1Setting and
// FirstPrinterDevice.
#pragma once

#include <string>

namespace platform::lpt1 {

struct Lpt1Setting {
    enum class Kind : unsigned char { Unset, Path, CupsName } kind = Kind::Unset;
    std::string value;
};

// KESTRO1_LPT1 as set now (an empty value counts as unset).
Lpt1Setting ReadLpt1Setting();

// The first printer device that exists, or nullptr.
const char* FirstPrinterDevice();

}  // namespace platform::lpt1
