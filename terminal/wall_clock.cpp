#include "terminal/wall_clock.h"

namespace platform::terminal {

ClockReading ClockReadingOf(const timespec& now) {
    // The date and time of the second looked up last are kept: the clock line asks at every key
    // as well as every second, mostly within a second already looked up, and a second has the
    // same local time whenever it is asked (localtime_r reads the zone's rules once).
    static bool looked_up = false;
    static time_t last_second = 0;
    static tm local{};
    if (!looked_up || now.tv_sec != last_second) {
        const time_t seconds = now.tv_sec;
        if (localtime_r(&seconds, &local) == nullptr) local = tm{};
        last_second = seconds;
        looked_up = true;
    }
    ClockReading reading;
    reading.year = local.tm_year + 1900;
    reading.month = local.tm_mon + 1;
    reading.day = local.tm_mday;
    reading.hour = local.tm_hour;
    reading.minute = local.tm_min;
    reading.second = local.tm_sec;
    reading.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
    return reading;
}

int MillisecondsToNextSecond(const timespec& now) {
    // Rounded up, plus one, so the wake-up never comes a hair before the second turns.
    const long remaining_ns = 1'000'000'000L - now.tv_nsec;
    return static_cast<int>((remaining_ns + 999'999L) / 1'000'000L) + 1;
}

}  // namespace platform::terminal
