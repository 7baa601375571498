#include "terminal/wall_clock.h"

namespace platform::terminal {

ClockReading ClockReadingOf(const timespec& now) {
    tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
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
