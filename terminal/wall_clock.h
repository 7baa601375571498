// The host's wall clock as DOS reports it, and how long to sleep until its second changes (the
// key wait wakes then, so the clock line turns on time without polling). Delays and time-outs
// count on the steady clock instead (host/steady_clock.h).
#pragma once

#include <ctime>

#include "host/machine.h"

namespace platform::terminal {

// Local date and time (localtime) of a CLOCK_REALTIME reading.
ClockReading ClockReadingOf(const timespec& now);

// Milliseconds from `now` until just past the next whole second (1 to 1001): a poll that sleeps
// this long wakes after the second has changed, never before it.
int MillisecondsToNextSecond(const timespec& now);

}  // namespace platform::terminal
