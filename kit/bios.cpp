// The BIOS printer status, answered by the machine the kit runs on.
#include "kit/bios.h"

#include "kit/kit_state.h"

namespace platform {

namespace {
// Out of paper and I/O error: what the BIOS reports for a port with nothing behind it.
constexpr std::uint8_t kMissingPortStatus = 0x28;
}  // namespace

std::uint8_t PRINTER_STATUS(std::uint8_t port) {
    if (port != 0) return kMissingPortStatus;
    return detail::Kit().machine->printer_status();
}

}  // namespace platform
