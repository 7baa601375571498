// The BIOS services the program calls directly (everything else goes through the kit units).
#pragma once

#include <cstdint>

namespace platform {

// Interrupt 17h function 02h: the status byte of printer `port` (0 = LPT1). Bits: 0 time-out,
// 3 I/O error, 4 selected, 5 out of paper, 6 acknowledge, 7 not busy. LPT1 is the machine's
// printer; the PC has no other port, so any other number reads as a missing port (28h).
std::uint8_t PRINTER_STATUS(std::uint8_t port);

}  // namespace platform
