// The year grid: twelve months of six week rows by seven weekday columns, Sunday first.
#pragma once

#include <cstdint>

#include "calendar/run_state.h"

namespace kestro {

// Weekday column (1 = Sunday .. 7 = Saturday) of 1 January of `view_year` (1901..2099).
std::int16_t FirstWeekdayOfYear(std::int16_t view_year);
// Fills MonthLength and YearGrid of state.ViewYear from state.FirstWeekday (the column of
// 1 January); leaves FirstWeekday at the column of 1 January of the next year.
void BuildYearGrid(RunState& state);

}  // namespace kestro
