// TXDATE: day numbers, the date and time pictures, the name tables.
#include "kit/txdate.h"

#include "kit/kit_state.h"
#include "kit/txstring.h"

namespace platform {

namespace {

// The day number (days since 1 January 1600, Gregorian) of a date.
long DayNumber(int year, int month, int day) {
    // Days from 1 March of year 0 in the proleptic Gregorian calendar, then moved to 1 January 1600.
    const long y = month <= 2 ? year - 1 : year;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long year_of_era = y - era * 400;
    const long day_of_year = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    constexpr long kFirstJanuary1600 = 584328;  // 1 January 1600 counted the same way
    return era * 146097 + day_of_era - kFirstJanuary1600;
}

constexpr std::string_view kMonthNames[12] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
constexpr std::string_view kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};

// Fills the first run of `letter` (either case) in `text` from the right with the rightmost
// characters of `value`; a lower-case run letter turns the leading blanks of a short value into
// zeros. Returns false when the picture has no such run.
bool FillFirstRun(PString& text, char letter, std::string_view value) {
    std::size_t start = 0;
    while (start < text.length() && LowerCase(text[start]) != letter) ++start;
    if (start == text.length()) return false;
    std::size_t end = start;
    while (end < text.length() && LowerCase(text[end]) == letter) ++end;
    const char pad = text[start] == letter ? '0' : ' ';
    std::size_t from_value = value.size();
    for (std::size_t i = end; i-- > start;) text[i] = from_value > 0 ? value[--from_value] : pad;
    return true;
}

bool FillNumber(PString& text, char letter, long value) {
    DecimalField digits;
    return FillFirstRun(text, letter, digits.of(value));
}

bool HasLetter(std::string_view picture, char letter) {
    for (char c : picture)
        if (LowerCase(c) == letter) return true;
    return false;
}

}  // namespace

int DAYSINMONTH(int month, int year) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

int DAYOFWEEK(Date day) {
    const long weekday = (day + 6) % 7;
    return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

ClockReading ReadClock() { return detail::Kit().machine->now(); }

Date TODAY(const ClockReading& at) { return DayNumber(at.year, at.month, at.day); }

PString TODAYSTRING(const ClockReading& at, std::string_view picture) {
    PString text(picture);
    FillNumber(text, 'm', at.month);
    FillNumber(text, 'd', at.day);
    FillNumber(text, 'y', at.year);
    return text;
}

PString CURRENTTIMESTRING(const ClockReading& at, std::string_view picture) {
    PString text(picture);
    int hour = at.hour;
    if (HasLetter(picture, 't')) {
        FillFirstRun(text, 't', hour < 12 ? "a" : "p");
        hour = hour % 12 == 0 ? 12 : hour % 12;
    }
    FillNumber(text, 'h', hour);
    FillNumber(text, 'm', at.minute);
    FillNumber(text, 's', at.second);
    FillFirstRun(text, 'e', "m");
    return text;
}

std::string_view MONTHSTRING(int month) {
    return month >= 1 && month <= 12 ? kMonthNames[month - 1] : std::string_view{};
}

std::string_view DAYSTRING(int weekday) {
    return weekday >= 0 && weekday <= 6 ? kDayNames[weekday] : std::string_view{};
}

}  // namespace platform
