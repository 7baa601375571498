// Month panels drawn on a screen pre-filled with a marker, checked cell by cell: the frame, the
// title, the weekday header, the coloured week rows, the leap-year label, and the cells the panel
// must leave alone (column x0 + 23 of the week rows and the two window rows under the frame).
#include <gtest/gtest.h>

#include <memory>

#include "calendar/run_state.h"
#include "calendar/year_grid.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "screen/month_panel.h"
#include "tests/support/screen_expect.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using platform::test::ExpectScreen;

// Colour 'm' together with the character '#' stands for a cell that nothing has drawn on since
// SetUp.
constexpr std::uint8_t kMarkerAttr = 0x5D;

const platform::test::Legend kLegend = platform::test::ProgramLegendWith({{'m', kMarkerAttr}});

class MonthPanel : public ::testing::Test {
protected:
    void SetUp() override {
        platform::AttachMachine(vm);
        // The whole screen is filled before each test, so a panel that writes outside its own
        // cells shows up wherever a test looks.
        for (int row = 1; row <= platform::SCREENHEIGHT(); ++row)
            platform::FASTFILL(80, '#', row, 1, kMarkerAttr);
        platform::TEXTCOLOR(7);  // as the driver's pass leaves it
        platform::TEXTBACKGROUND(0);
        // Only a panel for December 1991 can contain this date, so the tests that draw other
        // months see no blinking day.
        state->TodayYear = 1991;
        state->TodayMonth = 12;
        state->TodayDay = 31;
    }

    // The year and its first weekday go into the state before BuildYearGrid, which gets nothing
    // but the state to work from. Slots 0, 1 and 2 put the left border at columns 1, 26 and 51,
    // and `top` is the screen row of the title line.
    void draw(int year, int month, int slot, int top) {
        state->ViewYear = static_cast<std::int16_t>(year);
        state->FirstWeekday = kestro::FirstWeekdayOfYear(state->ViewYear);
        kestro::BuildYearGrid(*state);
        state->CurrentMonth = static_cast<std::int16_t>(month);
        kestro::DrawMonthPanel(*state, month, slot, top);
    }

    platform::VirtualMachine vm;
    std::unique_ptr<kestro::RunState> state = std::make_unique<kestro::RunState>();
};

// 1 February 2000 is a Tuesday, so 29 days take five week rows and the sixth, screen row 10, is
// free for the label. The label's colour also covers one blank on either side of its words.
TEST_F(MonthPanel, February2000InTheMiddleSlotWithTheLeapYearLabel) {
    draw(2000, 2, 1, 3);
    // The picture is one column wider than the frame on both sides: the frame spans columns 26 to
    // 49, and the gaps at 25 and 50 must keep the marker.
    ExpectScreen(3, 25,
                 {
                     "#╒══════ February ══════╕#",
                     "#│  S  M  T  W  T  F  S │#",
                     "#│        1  2  3  4  5#│#",
                     "#│  6  7  8  9 10 11 12#│#",
                     "#│ 13 14 15 16 17 18 19#│#",
                     "#│ 20 21 22 23 24 25 26#│#",
                     "#│ 27 28 29            #│#",
                     "#│       Leap Year     #│#",
                     "#╘══════════════════════╛#",
                     "##########################",
                     "##########################",
                     "##########################",
                 },
                 {
                     "mfffffffttttttttttfffffffm",
                     "mfhhhhhhhhhhhhhhhhhhhhhhfm",
                     "mfwwwwwwyyyyyyyyyyyywwwmfm",
                     "mfwwwyyyyyyyyyyyyyyywwwmfm",
                     "mfwwwyyyyyyyyyyyyyyywwwmfm",
                     "mfwwwyyyyyyyyyyyyyyywwwmfm",
                     "mfwwwyyyyyyyyyyyyyyyyyymfm",
                     "mfyyyyyyfffffffffffyyyymfm",
                     "mffffffffffffffffffffffffm",
                     "mmmmmmmmmmmmmmmmmmmmmmmmmm",
                     "mmmmmmmmmmmmmmmmmmmmmmmmmm",
                     "mmmmmmmmmmmmmmmmmmmmmmmmmm",
                 },
                 kLegend);
    ExpectScreen(2, 25, {"##########################"}, {"mmmmmmmmmmmmmmmmmmmmmmmmmm"}, kLegend);
}

// 1 March 1991 is a Friday, so the 31 days run into a sixth week row. This is the fullest case:
// the 31st stands alone on row 20, directly above the bottom border.
TEST_F(MonthPanel, March1991InTheRightSlotOfTheLowerBand) {
    draw(1991, 3, 2, 13);
    ExpectScreen(13, 51,
                 {
                     "╒═══════ March ════════╕",
                     "│  S  M  T  W  T  F  S │",
                     "│                 1  2#│",
                     "│  3  4  5  6  7  8  9#│",
                     "│ 10 11 12 13 14 15 16#│",
                     "│ 17 18 19 20 21 22 23#│",
                     "│ 24 25 26 27 28 29 30#│",
                     "│ 31                  #│",
                     "╘══════════════════════╛",
                     "########################",
                     "########################",
                 },
                 {
                     "fffffffftttttttfffffffff",
                     "fhhhhhhhhhhhhhhhhhhhhhhf",
                     "fwwwwwwwwwwwwwwwyyywwwmf",
                     "fwwwyyyyyyyyyyyyyyywwwmf",
                     "fwwwyyyyyyyyyyyyyyywwwmf",
                     "fgggyyyyyyyyyyyyyyywwwmf",  // 17 March, a Sunday, in the marker colour
                     "fwwwyyyyyyyyyyyyyyywwwmf",
                     "fwwwwwwwwwwwwwwwwwwwwwmf",
                     "ffffffffffffffffffffffff",
                     "mmmmmmmmmmmmmmmmmmmmmmmm",
                     "mmmmmmmmmmmmmmmmmmmmmmmm",
                 },
                 kLegend);
    // The corners, named by their cells.
    EXPECT_EQ(platform::ScreenCell(13, 51).ch, 0xD5);
    // Screen cells hold code page 437 bytes, here those of the double-line corners. The right
    // border is at 51 + 23 = 74 and the bottom one at 13 + 8 = 21.
    EXPECT_EQ(platform::ScreenCell(13, 74).ch, 0xB8);
    EXPECT_EQ(platform::ScreenCell(21, 51).ch, 0xD4);
    EXPECT_EQ(platform::ScreenCell(21, 74).ch, 0xBE);
}

// The title with a blank on each side is centred in the 22 cells between the corners, and an odd
// cell left over goes to the right: " May " takes 5, leaving 17, split 8 and 9.
TEST_F(MonthPanel, TitlesStandOverTheMiddleOfTheTopLine) {
    draw(1991, 9, 0, 3);
    draw(1991, 5, 1, 3);
    draw(1991, 1, 2, 3);
    // One check spans all three slots, so it also proves that a later panel spoils neither its
    // neighbours nor the gap columns 25 and 50.
    ExpectScreen(
        3, 1, {"╒═════ September ══════╕#╒════════ May ═════════╕#╒══════ January ═══════╕"},
        {"fffffftttttttttttfffffffmffffffffftttttffffffffffmffffffftttttttttffffffff"}, kLegend);
}

TEST_F(MonthPanel, TodayBlinksAndTheLastColourStaysInForce) {
    draw(1991, 12, 0, 3);
    // 31 December 1991, a Tuesday, is today: blinking, and the rest of the row keeps its colour.
    ExpectScreen(9, 1, {"│ 29 30 31            #│"}, {"fwwwyyybbbbbbbbbbbbbbbmf"}, kLegend);
    // 140 is 128, the blink bit, plus 12, light red on black: the colour of today is still set
    // after the panel is done.
    EXPECT_EQ(platform::TEXTATTR(), 140);
    // The window is still the panel's, the cursor on its last row.
    EXPECT_EQ(platform::WHEREY(), 11);
    // Cursor positions count from the window's corner: nine framed rows and two below make row 11,
    // which is screen row 13 for a panel starting at row 3.
    EXPECT_EQ(platform::WHEREX(), 1);
}

// Both years are drawn from the same state with no clearing between, so the second pass must
// replace the grid of 2000, with its 29th, as well as the cells on the screen.
TEST_F(MonthPanel, AnotherFebruaryInTheSameSlotLeavesNoTraceOfTheLabel) {
    draw(2000, 2, 0, 13);
    draw(2001, 2, 0, 13);
    // February 2001 also ends in the fifth week row. Its empty sixth row, screen row 20, must be
    // painted with 21 blanks in the ordinary colour, or the old label would show through.
    ExpectScreen(13, 1,
                 {
                     "╒══════ February ══════╕",
                     "│  S  M  T  W  T  F  S │",
                     "│              1  2  3#│",
                     "│  4  5  6  7  8  9 10#│",
                     "│ 11 12 13 14 15 16 17#│",
                     "│ 18 19 20 21 22 23 24#│",
                     "│ 25 26 27 28         #│",
                     "│                     #│",
                     "╘══════════════════════╛",
                 },
                 {"", "", "", "", "", "", "", "fyyyyyyyyyyyyyyyyyyyyymf", ""}, kLegend);
}

}  // namespace
