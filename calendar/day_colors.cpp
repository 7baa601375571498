// The colour of a day cell: weekend or weekday column, today blinking, and the ten marked days
// (eight fixed dates, the first Monday of September and the last Thursday of November).
#include "calendar/day_colors.h"

#include "calendar/year_grid.h"
#include "platform/machine.h"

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

std::uint8_t DayCellColor(const RunState& state, int i, int j, int d,
                          std::int16_t last_thursday_row, std::int16_t first_monday_row) {
    const int m = state.CurrentMonth;
    std::uint8_t color = (j == kSundayColumn || j == kSaturdayColumn) ? kWeekendColor
                                                                      : kWeekdayColor;
    if (d == state.TodayDay && state.ViewYear == state.TodayYear && m == state.TodayMonth) {
        color = kTodayColor;
    }
    // The marked days come after today, so a marked day that is today keeps its marker colour.
    if ((m == 12 && d == 25) || (m == 1 && d == 1) || (m == 4 && d == 1) || (m == 6 && d == 14) ||
        (m == 5 && d == 31) || (m == 7 && d == 4) || (m == 10 && d == 12)) {
        color = kMarkedColor;
    }
    if (m == 3 && d == 17) color = kMarchMarkColor;
    if (m == 11 && i == last_thursday_row && j == kThursdayColumn) color = kMarkedColor;
    if (m == 9 && i == first_monday_row && j == kMondayColumn) color = kMarkedColor;
    return color;
}

}  // namespace kestro
