// The colour of a day cell: weekend or weekday column, today blinking, and the ten marked days
// (eight fixed dates, the first Monday of September and the last Thursday of November).
#include "calendar/day_colors.h"

#include "calendar/year_grid.h"
#include "host/machine.h"

namespace kestro {

namespace {

using platform::Attr;

// Colours for TEXTCOLOR, which takes the foreground and the blink bit.
constexpr std::uint8_t kWeekendColor = platform::kLightGray;
constexpr std::uint8_t kWeekdayColor = platform::kYellow;
constexpr std::uint8_t kTodayColor = Attr(platform::kLightRed, platform::kBlack, /*blink=*/true);
constexpr std::uint8_t kMarkedColor = platform::kLightRed;
constexpr std::uint8_t kMarchMarkColor = platform::kLightGreen;  // 17 March only

std::int16_t Cell(const RunState& state, int week_row, int column) {
    return state.YearGrid[state.CurrentMonth][7 * week_row + column];
}

}  // namespace

std::int16_t LastThursdayRow(const RunState& state) {
    // A Thursday of week row 0 is day 1..5 and one of a later row day 6 or more, so the count of
    // Thursdays above 5 is the row of the last one.
    std::int16_t rows_after_the_first = 0;
    for (int i = 0; i <= 5; ++i) {
        if (Cell(state, i, kThursdayColumn) > 5) ++rows_after_the_first;
    }
    return rows_after_the_first;
}

std::int16_t FirstMondayRow(const RunState& state) {
    return Cell(state, 0, kMondayColumn) != 0 ? 0 : 1;
}

MarkerRows MarkerRowsOfCurrentMonth(const RunState& state) {
    MarkerRows markers;
    markers.month = state.CurrentMonth;
    markers.last_thursday_row = LastThursdayRow(state);
    markers.first_monday_row = FirstMondayRow(state);
    return markers;
}

std::uint8_t DayCellColor(const RunState& state, const MarkerRows& markers, int week_row,
                          int column, int day) {
    const int month = markers.month;
    std::uint8_t color = (column == kSundayColumn || column == kSaturdayColumn) ? kWeekendColor
                                                                                : kWeekdayColor;
    if (day == state.TodayDay && state.ViewYear == state.TodayYear && month == state.TodayMonth) {
        color = kTodayColor;
    }
    // The marked days come after today, so a marked day that is today keeps its marker colour.
    if ((month == 12 && day == 25) || (month == 1 && day == 1) || (month == 4 && day == 1) ||
        (month == 6 && day == 14) || (month == 5 && day == 31) || (month == 7 && day == 4) ||
        (month == 10 && day == 12)) {
        color = kMarkedColor;
    }
    if (month == 3 && day == 17) color = kMarchMarkColor;
    if (month == 11 && week_row == markers.last_thursday_row && column == kThursdayColumn) {
        color = kMarkedColor;
    }
    if (month == 9 && week_row == markers.first_monday_row && column == kMondayColumn) {
        color = kMarkedColor;
    }
    return color;
}

}  // namespace kestro
