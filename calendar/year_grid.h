// The year grid: twelve months of six week rows by seven weekday columns, Sunday first.
#pragma once

#include <cstdint>

#include "calendar/run_state.h"
#include "kit/txdate.h"

namespace kestro {

// The years the calendar shows, prints and files: the driver turns any other year back to today's,
// and both computations below are right exactly for these.
inline constexpr std::int16_t kFirstYear = 1901;
inline constexpr std::int16_t kLastYear = 2099;
constexpr bool IsSupportedYear(int year) { return year >= kFirstYear && year <= kLastYear; }

// Weekday columns of the grid count from 1 = Sunday to 7 = Saturday; the kit's weekdays (DAYOFWEEK,
// DAYSTRING) count from 0 = Sunday to 6 = Saturday. This is the one conversion between the two.
constexpr int ColumnOfWeekday(int weekday_from_sunday) { return weekday_from_sunday + 1; }
inline constexpr int kSundayColumn = ColumnOfWeekday(platform::SUNDAY);
inline constexpr int kMondayColumn = kSundayColumn + 1;
inline constexpr int kThursdayColumn = kSundayColumn + 4;
inline constexpr int kSaturdayColumn = ColumnOfWeekday(platform::SATURDAY);

// Weekday column (1 = Sunday .. 7 = Saturday) of 1 January of `view_year` (kFirstYear..kLastYear).
std::int16_t FirstWeekdayOfYear(std::int16_t view_year);
// Fills MonthLength and YearGrid of state.ViewYear from state.FirstWeekday (the column of
// 1 January); leaves FirstWeekday at the column of 1 January of the next year.
void BuildYearGrid(RunState& state);

}  // namespace kestro
