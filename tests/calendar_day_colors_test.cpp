// Day cell colours: the marked days of the year, weekends, today, checked for every day of
// 1901..2099 against a <chrono> oracle, and the documented cases as a table.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "calendar/day_colors.h"
#include "calendar/run_state.h"
#include "calendar/year_grid.h"

namespace {

using namespace std::chrono;

struct Today {
    int year, month, day;
};

std::unique_ptr<kestro::RunState> YearOnView(int y, Today today) {
    auto state = std::make_unique<kestro::RunState>();
    state->ViewYear = static_cast<std::int16_t>(y);
    state->FirstWeekday = kestro::FirstWeekdayOfYear(state->ViewYear);
    kestro::BuildYearGrid(*state);
    state->TodayYear = static_cast<std::int16_t>(today.year);
    state->TodayMonth = static_cast<std::int16_t>(today.month);
    state->TodayDay = static_cast<std::int16_t>(today.day);
    return state;
}

// The colour the panel gives day d of month m, found through the grid as the month body does.
int ColorOfDay(kestro::RunState& state, int m, int d) {
    state.CurrentMonth = static_cast<std::int16_t>(m);
    const kestro::MarkerRows markers = kestro::MarkerRowsOfCurrentMonth(state);
    for (int c = 1; c <= 42; ++c) {
        if (state.YearGrid[m][c] == d) {
            return kestro::DayCellColor(state, markers, (c - 1) / 7, (c - 1) % 7 + 1, d);
        }
    }
    ADD_FAILURE() << "day " << d << " of month " << m << " not in the grid";
    return -1;
}

// The colour by the calendar itself: marked days, then today, then the weekday.
int OracleColor(year_month_day date, Today today) {
    const int y = static_cast<int>(date.year());
    const auto m = static_cast<unsigned>(date.month());
    const auto d = static_cast<unsigned>(date.day());
    if (m == 3 && d == 17) return 10;
    const bool fixed_mark = (m == 1 && d == 1) || (m == 4 && d == 1) || (m == 5 && d == 31) ||
                            (m == 6 && d == 14) || (m == 7 && d == 4) || (m == 10 && d == 12) ||
                            (m == 12 && d == 25);
    const bool first_monday = sys_days{date} == sys_days{year{y} / September / Monday[1]};
    const bool last_thursday = sys_days{date} == sys_days{year{y} / November / Thursday[last]};
    if (fixed_mark || first_monday || last_thursday) return 12;
    if (y == today.year && static_cast<int>(m) == today.month && static_cast<int>(d) == today.day)
        return 140;
    const weekday w{sys_days{date}};
    return (w == Sunday || w == Saturday) ? 7 : 14;
}

TEST(DayColors, EveryDayOf1901To2099MatchesTheCalendar) {
    const Today today{1991, 12, 31};
    for (int y = 1901; y <= 2099; ++y) {
        auto state = YearOnView(y, today);
        for (sys_days day = sys_days{year{y} / January / 1};
             day <= sys_days{year{y} / December / 31}; day += days{1}) {
            const year_month_day date{day};
            ASSERT_EQ(ColorOfDay(*state, static_cast<int>(static_cast<unsigned>(date.month())),
                                 static_cast<int>(static_cast<unsigned>(date.day()))),
                      OracleColor(date, today))
                << y << "-" << static_cast<unsigned>(date.month()) << "-"
                << static_cast<unsigned>(date.day());
        }
    }
}

TEST(DayColors, MarkerRowsOfSeptemberAndNovember) {
    const struct {
        int year, last_thursday_row_of_november, first_monday_row_of_september;
    } cases[] = {{1990, 4, 1}, {1991, 4, 0}, {1992, 3, 1}, {2000, 4, 1}};
    for (const auto& c : cases) {
        auto state = YearOnView(c.year, {1991, 12, 31});
        state->CurrentMonth = 11;
        EXPECT_EQ(kestro::LastThursdayRow(*state), c.last_thursday_row_of_november) << c.year;
        state->CurrentMonth = 9;
        EXPECT_EQ(kestro::FirstMondayRow(*state), c.first_monday_row_of_september) << c.year;
    }
}

TEST(DayColors, DocumentedCases) {
    const struct {
        int year, month, day;
        Today today;
        int color;
    } cases[] = {
        {1990, 11, 29, {1991, 12, 31}, 12},  // last Thursday, the fifth one
        {1990, 11, 22, {1991, 12, 31}, 14},  // a Thursday, but not the last
        {1990, 9, 3, {1991, 12, 31}, 12},    // first Monday in week row 1
        {1991, 11, 28, {1991, 12, 31}, 12},
        {1991, 9, 2, {1991, 12, 31}, 12},  // 1 September a Sunday: first Monday in week row 0
        {1991, 9, 9, {1991, 12, 31}, 14},
        {1992, 11, 26, {1991, 12, 31}, 12},
        {1992, 9, 7, {1991, 12, 31}, 12},
        {2000, 11, 30, {1991, 12, 31}, 12},
        {1990, 3, 17, {1991, 12, 31}, 10},    // a Saturday takes the marker colour
        {1991, 1, 5, {1991, 12, 31}, 7},      // Saturday
        {1991, 1, 6, {1991, 12, 31}, 7},      // Sunday
        {1991, 1, 7, {1991, 12, 31}, 14},     // Monday
        {1991, 12, 31, {1991, 12, 31}, 140},  // today blinks
        {1991, 12, 25, {1991, 12, 25}, 12},   // today on a marked day does not blink
        {1991, 7, 4, {1991, 7, 4}, 12},
        {1992, 12, 31, {1991, 12, 31}, 14},  // the same date in another year is no today
    };
    for (const auto& c : cases) {
        auto state = YearOnView(c.year, c.today);
        EXPECT_EQ(ColorOfDay(*state, c.month, c.day), c.color)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(DayColors, NoBlinkingCellInAnotherYear) {
    auto state = YearOnView(1992, {1991, 8, 5});
    for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= state->MonthLength[m]; ++d)
            EXPECT_NE(ColorOfDay(*state, m, d), 140) << m << "/" << d;
    }
}

}  // namespace
