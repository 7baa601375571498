// The year grid against <chrono>'s calendar: every date of 1901..2099 in the column of its true
// weekday, the month lengths, empty cells elsewhere, and rebuilds that leave nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "calendar/run_state.h"
#include "calendar/year_grid.h"

namespace {

using namespace std::chrono;

// Weekday column 1 (Sunday) .. 7 (Saturday) of a date, by <chrono>.
int ColumnOf(year_month_day date) {
    return kestro::ColumnOfWeekday(static_cast<int>(weekday{sys_days{date}}.c_encoding()));
}

int ColumnOfNewYear(int y) { return ColumnOf(year{y} / January / 1); }

std::unique_ptr<kestro::RunState> BuiltYear(int y) {
    auto state = std::make_unique<kestro::RunState>();
    state->ViewYear = static_cast<std::int16_t>(y);
    state->FirstWeekday = kestro::FirstWeekdayOfYear(state->ViewYear);
    kestro::BuildYearGrid(*state);
    return state;
}

TEST(YearGrid, WorkedValuesOfTheFirstWeekday) {
    const struct {
        int year, column;
    } cases[] = {{1901, 3}, {1904, 6}, {1905, 1}, {1991, 3}, {2000, 7}, {2099, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(kestro::FirstWeekdayOfYear(static_cast<std::int16_t>(c.year)), c.column)
            << c.year;
    }
}

TEST(YearGrid, EveryYearOf1901To2099MatchesTheTrueCalendar) {
    for (int y = kestro::kFirstYear; y <= kestro::kLastYear; ++y) {
        SCOPED_TRACE(y);
        ASSERT_EQ(kestro::FirstWeekdayOfYear(static_cast<std::int16_t>(y)), ColumnOfNewYear(y));
        const auto state = BuiltYear(y);
        for (int m = 1; m <= 12; ++m) {
            const auto length = static_cast<int>(static_cast<unsigned>(
                year_month_day_last{year{y} / month{static_cast<unsigned>(m)} / last}.day()));
            ASSERT_EQ(state->MonthLength[m], length) << "month " << m;
            const int first_cell = ColumnOf(year{y} / month{static_cast<unsigned>(m)} / 1);
            for (int c = 1; c <= 42; ++c) {
                const int expected = (c >= first_cell && c < first_cell + length)
                                         ? c - first_cell + 1
                                         : 0;
                ASSERT_EQ(state->YearGrid[m][c], expected) << "month " << m << " cell " << c;
            }
        }
        // The build leaves the column of 1 January of the following year.
        ASSERT_EQ(state->FirstWeekday, ColumnOfNewYear(y + 1));
    }
}

TEST(YearGrid, WorkedMonthsUseTheirDocumentedCells) {
    // February 2009 fills cells 1..28, February 1992 cells 7..35, March 1991 ends in cell 36.
    EXPECT_EQ(BuiltYear(2009)->YearGrid[2][1], 1);
    EXPECT_EQ(BuiltYear(2009)->YearGrid[2][28], 28);
    EXPECT_EQ(BuiltYear(2009)->YearGrid[2][29], 0);
    EXPECT_EQ(BuiltYear(1992)->YearGrid[2][7], 1);
    EXPECT_EQ(BuiltYear(1992)->YearGrid[2][35], 29);
    EXPECT_EQ(BuiltYear(1991)->YearGrid[3][36], 31);
    EXPECT_EQ(BuiltYear(1991)->FirstWeekday, 4);
    // 2000 reaches week row 5 (cells 36..42) in January, April, July and December only.
    const auto y2000 = BuiltYear(2000);
    for (int m = 1; m <= 12; ++m) {
        const bool uses_row_5 = y2000->YearGrid[m][36] != 0;
        EXPECT_EQ(uses_row_5, m == 1 || m == 4 || m == 7 || m == 12) << m;
    }
}

TEST(YearGrid, ARebuildLeavesNoTraceOfTheYearBefore) {
    const auto fresh = BuiltYear(1991);

    auto reused = BuiltYear(2000);
    for (auto& month : reused->YearGrid) {
        for (auto& cell : month) cell = 99;  // and stray values in every cell, used or not
    }
    reused->ViewYear = 1991;
    reused->FirstWeekday = kestro::FirstWeekdayOfYear(1991);
    kestro::BuildYearGrid(*reused);

    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(reused->MonthLength[m], fresh->MonthLength[m]) << m;
        for (int c = 1; c <= 42; ++c)
            EXPECT_EQ(reused->YearGrid[m][c], fresh->YearGrid[m][c]) << m << "/" << c;
    }
}

}  // namespace
