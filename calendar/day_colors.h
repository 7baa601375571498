// The colour of a day cell on screen: weekday, weekend, today (blinking) or a marked day.
#pragma once

#include <cstdint>

#include "calendar/run_state.h"
#include "calendar/year_grid.h"
#include "host/machine.h"

namespace kestro {

std::int16_t LastThursdayRow(const RunState& state);  // week row 3 or 4 of CurrentMonth
std::int16_t FirstMondayRow(const RunState& state);   // week row 0 or 1 of CurrentMonth

// What the colour rules need of one month beyond its cells, found once before its first cell:
// the month itself, the week rows of its last Thursday and first Monday, and what these and the
// date of today make of it.
struct MarkerRows {
    std::int16_t month = 1;              // the CurrentMonth they were found for
    std::int16_t last_thursday_row = 3;  // LastThursdayRow
    std::int16_t first_monday_row = 0;   // FirstMondayRow
    // The day of the month that is today, -1 when today lies in another month or year.
    std::int16_t today = -1;
    // The month's marked date (the fixed dates and 17 March) and its colour, -1 for none.
    std::int16_t marked_day = -1;
    std::uint8_t marked_day_color = 0;
    // The cell marked by its place (the last Thursday of November, the first Monday of
    // September): weekday column and week row, -1 for none.
    int marked_column = -1, marked_row = -1;
};
// The marker rows of state.CurrentMonth (LastThursdayRow, then FirstMondayRow) and its marks.
MarkerRows MarkerRowsOfCurrentMonth(const RunState& state);

// Colours for TEXTCOLOR, which takes the foreground and the blink bit.
inline constexpr std::uint8_t kWeekendColor = platform::kLightGray;
inline constexpr std::uint8_t kWeekdayColor = platform::kYellow;
inline constexpr std::uint8_t kTodayColor = platform::Attr(platform::kLightRed, platform::kBlack,
                                                           /*blink=*/true);
inline constexpr std::uint8_t kMarkedColor = platform::kLightRed;
inline constexpr std::uint8_t kMarchMarkColor = platform::kLightGreen;  // 17 March only

// Colour value (7, 14, 140, 12 or 10) of the day `day` in week row `week_row` (0..5), weekday
// column `column` (1..7) of the month of `markers`, by the marks and today as they were found
// (what the rules need of `state` is in `markers`). Asked for every day on screen: inline.
inline std::uint8_t DayCellColor(const RunState& /*state*/, const MarkerRows& markers, int week_row,
                                 int column, int day) {
    // The marks come before today, so a marked day that is today keeps its marker colour.
    if (day == markers.marked_day) return markers.marked_day_color;
    if (column == markers.marked_column && week_row == markers.marked_row) return kMarkedColor;
    if (day == markers.today) return kTodayColor;
    // By the column: Sunday and Saturday the weekend.
    constexpr std::uint8_t kColumnColors[8] = {kWeekdayColor, kWeekendColor, kWeekdayColor,
                                               kWeekdayColor, kWeekdayColor, kWeekdayColor,
                                               kWeekdayColor, kWeekendColor};
    static_assert(kSundayColumn == 1 && kSaturdayColumn == 7);
    return static_cast<unsigned>(column) < 8 ? kColumnColors[column] : kWeekdayColor;
}

}  // namespace kestro
