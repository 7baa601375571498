// The steady clock that delays and time-outs are measured on (the ESC delay, the printer's and
// the print server's time-outs), so that setting the wall clock moves none of them.
#pragma once

#include <cstdint>

namespace platform {

// CLOCK_MONOTONIC in milliseconds.
std::int64_t MonotonicMilliseconds();

}  // namespace platform
