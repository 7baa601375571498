// The colour of a day cell on screen: weekday, weekend, today (blinking) or a marked day.
#pragma once

#include <cstdint>

#include "calendar/run_state.h"

namespace kestro {

std::int16_t LastThursdayRow(const RunState& state);  // week row 3 or 4 of CurrentMonth
std::int16_t FirstMondayRow(const RunState& state);   // week row 0 or 1 of CurrentMonth
// Colour value (7, 14, 140, 12 or 10) of the cell in week row i, column j, day d of CurrentMonth.
std::uint8_t DayCellColor(const RunState& state, int i, int j, int d,
                          std::int16_t last_thursday_row, std::int16_t first_monday_row);

}  // namespace kestro
