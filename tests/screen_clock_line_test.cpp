// The clock line on row 1: weekday, date and 12-hour time in attribute 15, padded so a shorter
// line never leaves the tail of a longer one behind, and clear of the year title at column 35.
#include <gtest/gtest.h>

#include <string>

#include "kit/system.h"
#include "kit/txcrt.h"
#include "screen/clock_line.h"
#include "tests/support/screen_expect.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using platform::test::ExpectScreen;

constexpr std::uint8_t kMarkerAttr = 0x5D;
const platform::test::Legend kLegend = platform::test::ProgramLegendWith({{'m', kMarkerAttr}});

class ClockLine : public ::testing::Test {
protected:
    void SetUp() override {
        platform::AttachMachine(vm);
        platform::FASTFILL(80, '#', 1, 1, kMarkerAttr);
    }
    void show_at(const platform::ClockReading& now) {
        vm.set_clock(now);
        kestro::RefreshClockLine();
    }
    platform::VirtualMachine vm;
};

TEST_F(ClockLine, WorkedExamplesAndHourEdges) {
    const struct {
        platform::ClockReading now;
        const char* line;  // padded to 33 characters
    } cases[] = {
        {{1991, 12, 31, 23, 5, 9, 87}, " Tuesday 12-31-91  11:05:09 pm   "},
        {{1992, 1, 1, 0, 0, 7, 0}, " Wednesday 01-01-92  12:00:07 am "},
        {{2000, 3, 5, 9, 30, 0, 0}, " Sunday 03-05-00  09:30:00 am    "},
        {{2005, 6, 3, 12, 0, 0, 0}, " Friday 06-03-05  12:00:00 pm    "},
        {{2005, 6, 4, 13, 0, 0, 0}, " Saturday 06-04-05  01:00:00 pm  "},
        {{1999, 12, 30, 23, 59, 59, 99}, " Thursday 12-30-99  11:59:59 pm  "},
        {{1991, 9, 2, 0, 59, 59, 0}, " Monday 09-02-91  12:59:59 am    "},
    };
    for (const auto& c : cases) {
        show_at(c.now);
        ExpectScreen(1, 1, {std::string(c.line) + "##"}, {std::string(33, 'c') + "mm"}, kLegend);
    }
}

TEST_F(ClockLine, AShorterLineAfterMidnightLeavesNoStaleTail) {
    show_at({1992, 1, 4, 23, 59, 59, 0});  // Saturday, 32 characters
    show_at({1992, 1, 5, 0, 0, 0, 0});     // Sunday, 30 characters
    ExpectScreen(1, 1, {" Sunday 01-05-92  12:00:00 am    ###"}, {std::string(33, 'c') + "mmm"},
                 kLegend);
}

// A machine whose clock ticks on at every reading: one second before midnight of New Year's Eve
// at the first, New Year's Day from the second on.
class TickingMachine : public platform::VirtualMachine {
public:
    platform::ClockReading now() override {
        ++readings_;
        return readings_ == 1 ? platform::ClockReading{1991, 12, 31, 23, 59, 59, 99}
                              : platform::ClockReading{1992, 1, 1, 0, 0, 0, 0};
    }
    int readings() const { return readings_; }

private:
    int readings_ = 0;
};

TEST(ClockLineAtMidnight, OneReadingGivesTheWholeLine) {
    TickingMachine vm;
    platform::AttachMachine(vm);
    kestro::RefreshClockLine();
    EXPECT_EQ(vm.readings(), 1);
    // Weekday, date and time of the one reading: never Tuesday with the date of Wednesday.
    ExpectScreen(1, 1, {" Tuesday 12-31-91  11:59:59 pm   "}, {std::string(33, 'c')}, kLegend);
}

}  // namespace
