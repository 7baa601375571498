// The colour of a day cell: weekend or weekday column, today blinking, and the ten marked days
// (eight fixed dates, the first Monday of September and the last Thursday of November).
#include "calendar/day_colors.h"

#include "calendar/year_grid.h"

namespace kestro {

namespace {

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
    const int month = state.CurrentMonth;
    markers.month = state.CurrentMonth;
    markers.last_thursday_row = LastThursdayRow(state);
    markers.first_monday_row = FirstMondayRow(state);
    if (state.ViewYear == state.TodayYear && month == state.TodayMonth) {
        markers.today = state.TodayDay;
    }
    // Each month has one mark at most: a fixed date (1 January, 1 April, 31 May, 14 June, 4 July,
    // 12 October, 25 December), 17 March, or a weekday's place.
    constexpr std::int16_t kFixedMark[13] = {-1, 1, -1, -1, 1, 31, 14, 4, -1, -1, 12, -1, 25};
    if (month >= 1 && month <= 12 && kFixedMark[month] > 0) {
        markers.marked_day = kFixedMark[month];
        markers.marked_day_color = kMarkedColor;
    } else if (month == 3) {
        markers.marked_day = 17;
        markers.marked_day_color = kMarchMarkColor;
    } else if (month == 11) {
        markers.marked_row = markers.last_thursday_row;
        markers.marked_column = kThursdayColumn;
    } else if (month == 9) {
        markers.marked_row = markers.first_monday_row;
        markers.marked_column = kMondayColumn;
    }
    return markers;
}

}  // namespace kestro
