// TXDATE against <chrono>, and the date and time pictures of the clock line.
#include <chrono>

#include <gtest/gtest.h>

#include "kit/system.h"
#include "kit/txdate.h"
#include "kit/txstring.h"
#include "virtual_machine/virtual_machine.h"

namespace platform {
namespace {

using namespace std::chrono;

// Checks the kit's date and time calls against a clock the tests set themselves. The fixture
// attaches its own machine before each of its tests, so ReadClock gives the time last passed to
// at(); that reading then goes to the day number, weekday and picture calls. Day numbers, weekdays
// and month lengths are compared with std::chrono, which serves as the independent calendar. The
// tests of month lengths and names need no machine, since they pass plain numbers.
class KitDates : public ::testing::Test {
protected:
    void SetUp() override { AttachMachine(vm); }
    void at(const ClockReading& now) { vm.set_clock(now); }
    VirtualMachine vm;
};

// The clock line as the program builds it from the kit's calls, from one reading of the clock.
std::string ClockLine() {
    // One reading serves both halves of the line. With two, a midnight between them could pair the
    // old date with the new time.
    const ClockReading now = ReadClock();
    PString line(" ");
    line += DAYSTRING(DAYOFWEEK(TODAY(now)));
    line += " ";
    line += TODAYSTRING(now, "mm-dd-yy");
    line += " ";
    // "11:05:09 pm" has 11 characters, so centring in 13 columns puts one blank on each side. With
    // the blank added before it, that gives two blanks before the time and one after.
    line += CENTER(CURRENTTIMESTRING(now, "hh:mm:ss te"), 13);
    return std::string(line.view());
}

TEST_F(KitDates, WorkedClockLines) {
    at({1991, 12, 31, 23, 5, 9, 87});
    EXPECT_EQ(ClockLine(), " Tuesday 12-31-91  11:05:09 pm ");
    at({1992, 1, 1, 0, 0, 7, 0});
    EXPECT_EQ(ClockLine(), " Wednesday 01-01-92  12:00:07 am ");
    at({2000, 3, 5, 9, 30, 0, 0});
    EXPECT_EQ(ClockLine(), " Sunday 03-05-00  09:30:00 am ");
}

// Hours 0 and 12 both show as 12, and hundredths are cut, not rounded: 0:59:59.99 stays "12:59:59
// am".
TEST_F(KitDates, TwelveHourClockAndDroppedHundredths) {
    struct Case {
        int hour, minute, second, hundredths;
        const char* shown;
    };
    for (const Case& c : {Case{0, 0, 0, 0, "12:00:00 am"}, Case{0, 59, 59, 99, "12:59:59 am"},
                          Case{11, 59, 59, 0, "11:59:59 am"}, Case{12, 0, 0, 0, "12:00:00 pm"},
                          Case{12, 59, 59, 0, "12:59:59 pm"}, Case{13, 0, 0, 0, "01:00:00 pm"},
                          Case{23, 59, 59, 99, "11:59:59 pm"}}) {
        at({1991, 6, 1, c.hour, c.minute, c.second, c.hundredths});
        EXPECT_EQ(CURRENTTIMESTRING(ReadClock(), "hh:mm:ss te"), c.shown) << c.hour;
    }
    at({1991, 6, 1, 13, 4, 5, 0});
    EXPECT_EQ(CURRENTTIMESTRING(ReadClock(), "hh:mm:ss"), "13:04:05");  // no "t": the 24-hour clock
}

TEST_F(KitDates, PictureRuleFillsRunsFromTheRight) {
    struct Case {
        ClockReading now;
        const char* picture;
        const char* shown;
    };
    const Case cases[] = {
        {{2000, 3, 5}, "mm-dd-yy", "03-05-00"},
        {{2005, 11, 9}, "mm-dd-yy", "11-09-05"},
        {{1991, 3, 5}, "MM/DD/YYYY", " 3/ 5/1991"},  // upper case keeps the blanks
        {{1991, 3, 5}, "yyyyyy m", "001991 3"},
        {{1991, 12, 31}, "d.m.y", "1.2.1"},    // digits that do not fit drop from the left
        {{1991, 12, 31}, "No. dd", "No. 31"},  // other characters are copied
    };
    for (const Case& c : cases) {
        at(c.now);
        EXPECT_EQ(TODAYSTRING(ReadClock(), c.picture), c.shown) << c.picture;
    }
}

// The two readings lie one second apart across the turn of the century, so a date kept from the
// first would still show "99".
TEST_F(KitDates, EachReadingTakesTheClockAfresh) {
    at({1999, 12, 31, 23, 59, 59, 0});
    EXPECT_EQ(TODAYSTRING(ReadClock(), "yy"), "99");
    at({2000, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(TODAYSTRING(ReadClock(), "yy"), "00");
    EXPECT_EQ(CURRENTTIMESTRING(ReadClock(), "hh te"), "12 am");
}

TEST_F(KitDates, DayNumbersAndWeekdaysAgreeWithChronoFrom1901To2099) {
    // Day 0 is 1 January 1600, so the expected number is simply the count of days since then.
    const sys_days origin = sys_days(year{1600} / January / 1);
    for (sys_days day = sys_days(year{1901} / January / 1);
         day <= sys_days(year{2099} / December / 31); day += days{1}) {
        const year_month_day ymd(day);
        at({int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))});
        const Date number = TODAY(ReadClock());
        // ASSERT stops at the first wrong day; one early slip would otherwise be reported for the
        // rest of some 72,000 days.
        ASSERT_EQ(number, (day - origin).count())
            << int(ymd.year()) << "-" << unsigned(ymd.month());
        // c_encoding counts from Sunday as 0 to Saturday as 6, the numbering DAYOFWEEK has to
        // share.
        ASSERT_EQ(DAYOFWEEK(number), int(weekday(day).c_encoding())) << number;
    }
    EXPECT_EQ(DAYOFWEEK(0), SATURDAY);  // 1 January 1600
}

TEST_F(KitDates, GetDateGivesTheWeekday) {
    at({1991, 1, 1});
    // None of these start values is a valid result, so an argument that GETDATE leaves unwritten
    // fails its check.
    std::int16_t y = 0, m = 0, d = 0, w = -1;
    GETDATE(y, m, d, w);
    EXPECT_EQ(y, 1991);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(w, 2);  // Tuesday
}

TEST(KitDaysInMonth, AgreesWithChronoIncludingCenturyYears) {
    // The range takes in 1900, 2000 and 2100. The day-by-day test above meets only 2000, which is
    // a leap year, and so cannot catch a wrong century rule.
    for (int y = 1899; y <= 2101; ++y)
        for (unsigned m = 1; m <= 12; ++m)
            ASSERT_EQ(DAYSINMONTH(int(m), y),
                      int(unsigned(year_month_day_last(year{y}, month_day_last(month{m})).day())))
                << y << "-" << m;
    EXPECT_EQ(DAYSINMONTH(2, 2000), 29);
    EXPECT_EQ(DAYSINMONTH(2, 1900), 28);
}

TEST(KitNames, MonthAndDayTables) {
    EXPECT_EQ(MONTHSTRING(1), "January");
    EXPECT_EQ(MONTHSTRING(9), "September");
    EXPECT_EQ(MONTHSTRING(12), "December");
    EXPECT_EQ(DAYSTRING(SUNDAY), "Sunday");
    EXPECT_EQ(DAYSTRING(3), "Wednesday");
    EXPECT_EQ(DAYSTRING(SATURDAY), "Saturday");
}

}  // namespace
}  // namespace platform
