/*
 * Reads the environment and probes the device nodes afresh at each call, keeping no result.
 */
#include "host/lpt1/lpt1_choice.h"

#include <cstdlib>
#include <unistd.h>

namespace platform::lpt1 {

namespace {
constexpr const char* kPrinterDevices[] = {"/dev/lp0", "/dev/usb/lp0"};
}  // namespace

Lpt1Setting ReadLpt1Setting() {
    const char* setting = std::getenv("KESTRO1_LPT1");
    if (setting == nullptr || *setting == '\0') return {};
    // Only the first character decides: "./out" is taken as a CUPS name, not a path.
    return {*setting == '/' ? Lpt1Setting::Kind::Path : Lpt1Setting::Kind::CupsName, setting};
}

const char* FirstPrinterDevice() {
    for (const char* device : kPrinterDevices)
        if (::access(device, F_OK) == 0) return device;
    return nullptr;
}

}  // namespace platform::lpt1
