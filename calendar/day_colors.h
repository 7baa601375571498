// The colour of a day cell on screen: weekday, weekend, today (blinking) or a marked day.
#pragma once

#include <cstdint>

#include "calendar/run_state.h"

namespace kestro {

std::int16_t LastThursdayRow(const RunState& state);  // week row 3 or 4 of CurrentMonth
std::int16_t FirstMondayRow(const RunState& state);   // week row 0 or 1 of CurrentMonth

// What the colour rules need of one month beyond its cells, found once before its first cell:
// the month itself and the week rows of its last Thursday and first Monday.
struct MarkerRows {
    std::int16_t month = 1;              // the CurrentMonth they were found for
    std::int16_t last_thursday_row = 3;  // LastThursdayRow
    std::int16_t first_monday_row = 0;   // FirstMondayRow
};
// LastThursdayRow, then FirstMondayRow, of state.CurrentMonth.
MarkerRows MarkerRowsOfCurrentMonth(const RunState& state);

// Colour value (7, 14, 140, 12 or 10) of the day `day` in week row `week_row` (0..5), weekday
// column `column` (1..7) of the month of `markers`.
std::uint8_t DayCellColor(const RunState& state, const MarkerRows& markers, int week_row,
                          int column, int day);

}  // namespace kestro
