// The year grid: the weekday column of 1 January by the day count from 1 January 1901, and the
// twelve month grids filled from it.
#include "calendar/year_grid.h"

#include <cassert>
#include <cmath>

#include "kit/txdate.h"

namespace kestro {

namespace {

// The day count starts from 1 January of the first supported year, 1901, a Tuesday.
constexpr int kColumnOfJanuary1st1901 = 3;
static_assert(kFirstYear == 1901);
constexpr double kDaysPerYear = 365.25;  // 1461 / 4: exact in a double, right for 1901..2099
constexpr double kWholeWeeks = 28000.0;  // 4000 * 7: taking it off keeps the weekday

constexpr int kCellsPerMonth = 42;

}  // namespace

std::int16_t FirstWeekdayOfYear(std::int16_t view_year) {
    assert(IsSupportedYear(view_year));
    const auto years_since_1901 = static_cast<std::int16_t>(view_year - kFirstYear);
    // The count of days since 1 January 1901: the fraction of a leap day is dropped.
    double days = std::trunc(static_cast<double>(years_since_1901) * kDaysPerYear);
    while (days > kWholeWeeks) days -= kWholeWeeks;
    // `days` is whole already: converted as it is, without the maths library's rounding (which
    // would be the only reason to load libm).
    const auto whole_days = static_cast<std::int32_t>(days);
    int column = whole_days % 7 + kColumnOfJanuary1st1901;
    if (column > 7) column -= 7;
    return static_cast<std::int16_t>(column);
}

void BuildYearGrid(RunState& state) {
    assert(IsSupportedYear(state.ViewYear));
    // The kit's month lengths. Within the supported years its Gregorian leap rule is "every fourth
    // year": their only century year, 2000, is a leap year by every rule.
    for (int m = 1; m <= 12; ++m) {
        state.MonthLength[m] = static_cast<std::int16_t>(platform::DAYSINMONTH(m, state.ViewYear));
    }

    for (int m = 1; m <= 12; ++m) {
        for (int c = 1; c <= kCellsPerMonth; ++c) state.YearGrid[m][c] = 0;
    }

    for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= state.MonthLength[m]; ++d) {
            state.YearGrid[m][state.FirstWeekday + d - 1] = static_cast<std::int16_t>(d);
        }
        state.FirstWeekday = static_cast<std::int16_t>(state.FirstWeekday + state.MonthLength[m]);
        while (state.FirstWeekday > 7)
            state.FirstWeekday = static_cast<std::int16_t>(state.FirstWeekday - 7);
    }
}

}  // namespace kestro
