// TXDATE, the kit's date unit. Dates come from the machine's clock (DOS functions 2Ah and 2Ch).
#pragma once

#include <string_view>

#include "host/machine.h"
#include "kit/pstring.h"

namespace platform {

using Date = long;  // day number: days since 1 January 1600 (day 0), Gregorian calendar

int DAYSINMONTH(int month, int year);  // Gregorian; 29 for February of a leap year
int DAYOFWEEK(Date day);               // (day + 6) mod 7: 0 = Sunday .. 6 = Saturday

// TODAY, TODAYSTRING and CURRENTTIMESTRING work on one clock reading handed to them, taken once with
// ReadClock: if each read the clock itself, a line built from all three could take its weekday from
// one day and its date from the next when the clock passes midnight between them.
ClockReading ReadClock();            // the system date and time (DOS functions 2Ah and 2Ch)
Date TODAY(const ClockReading& at);  // the day number of the reading's date
// The reading's date by a picture: each run of m, d or y (either case) is filled from the right with
// the rightmost decimal digits of the month, day or year; a lower-case letter turns leading blanks
// into zeros; other characters are copied.
PString TODAYSTRING(const ClockReading& at, std::string_view picture);
// The reading's time by a picture with h, m, s (hours on the 12-hour clock when the picture has a
// "t"), and "t"/"e" giving "a"/"p" and "m"; same filling rule. Hundredths are dropped, never rounded.
PString CURRENTTIMESTRING(const ClockReading& at, std::string_view picture);

std::string_view MONTHSTRING(int month);  // 1..12: "January" .. "December"
std::string_view DAYSTRING(int weekday);  // 0..6: "Sunday" .. "Saturday"

inline constexpr int SUNDAY = 0;
inline constexpr int SATURDAY = 6;

}  // namespace platform
