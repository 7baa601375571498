// Which picture rows a terminal shows: on a terminal one row short, the topmost blank row of the
// picture is left out, for the program's own screens at every moment where they matter; otherwise
// what fits, with the size notice.
#include <gtest/gtest.h>

#include <vector>

#include "app/shell.h"
#include "kit/system.h"
#include "terminal/row_fit.h"
#include "tests/support/screen_expect.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using platform::Cell;
using platform::Picture;
using platform::VirtualMachine;
using platform::terminal::FitRows;
using platform::terminal::RowFit;
using platform::terminal::RowIsBlank;

constexpr int kColumns = platform::kScreenColumns;

// A picture of `rows` rows, every cell 'X' in attribute 7 but the rows listed as blank.
struct Sheet {
    explicit Sheet(int rows, const std::vector<int>& blank_rows = {})
        : cells(static_cast<std::size_t>(rows * kColumns), Cell{'X', 7}) {
        picture.cells = cells.data();
        picture.rows = rows;
        for (const int r : blank_rows) {
            for (int c = 0; c < kColumns; ++c)
                cells[static_cast<std::size_t>(r * kColumns + c)] = Cell{' ', 7};
        }
    }
    std::vector<Cell> cells;
    Picture picture;
};

TEST(RowFit, ABlankRowShowsNothing) {
    const struct {
        Cell cell;
        bool blank;
    } cases[] = {
        {{0x00, 0x07}, true},  {{0x20, 0x07}, true},
        {{0xFF, 0x07}, true},  // empty, blank, non-breaking
        {{0x20, 0x0F}, true},  {{0x20, 0x87}, true},
        {{0x00, 0x00}, true},  // any foreground, blink
        {{'A', 0x07}, false},  {{0xC4, 0x07}, false},
        {{0x00, 0x70}, false},                         // a glyph, light grey ground
        {{0x20, 0x1E}, false}, {{0x20, 0x4E}, false},  // blue and red grounds
    };
    for (const auto& c : cases) {
        std::vector<Cell> row(kColumns, Cell{' ', 7});
        row[kColumns - 1] = c.cell;
        EXPECT_EQ(RowIsBlank(row.data()), c.blank) << int{c.cell.ch} << "/" << int{c.cell.attr};
    }
}

TEST(RowFit, OneRowShortLeavesOutTheTopmostBlankRow) {
    const struct {
        int rows;
        std::vector<int> blank_rows;
        int terminal_rows, terminal_columns;
        int left_out;
        bool notice;
    } cases[] = {
        {25, {1, 11, 23}, 25, 80, -1, false},  // it fits: all rows
        {25, {1, 11, 23}, 60, 132, -1, false},
        {25, {1, 11, 23}, 24, 80, 1, false},  // the topmost blank row goes
        {25, {0, 18, 23}, 24, 100, 0, false},
        {25, {24}, 24, 80, 24, false},        // the last row is blank: it alone is not shown
        {25, {}, 24, 80, -1, true},           // no blank row: the notice
        {25, {1, 11, 23}, 23, 80, -1, true},  // two rows short
        {25, {1, 11, 23}, 25, 79, -1, true},  // too narrow
        {25, {1, 11, 23}, 24, 79, -1, true},
        {50, {1, 11, 21}, 49, 80, 1, false},  // the tall layouts alike
        {43, {}, 42, 80, -1, true},
    };
    for (const auto& c : cases) {
        const Sheet sheet(c.rows, c.blank_rows);
        const RowFit fit = FitRows(sheet.picture, c.terminal_rows, c.terminal_columns);
        SCOPED_TRACE(testing::Message()
                     << c.rows << " rows on " << c.terminal_columns << " x " << c.terminal_rows);
        EXPECT_EQ(fit.left_out, c.left_out);
        EXPECT_EQ(fit.notice, c.notice);
    }
}

TEST(RowFit, RowsBelowTheLeftOutRowMoveUpByOne) {
    const Sheet sheet(25, {1, 11});
    const RowFit fit = FitRows(sheet.picture, 24, 80);
    ASSERT_EQ(fit.left_out, 1);
    const int shown[] = {0, 2, 3};
    for (int t = 0; t < 3; ++t) EXPECT_EQ(fit.picture_row(t), shown[t]) << t;
    EXPECT_EQ(fit.picture_row(23), 24);
    EXPECT_EQ(fit.picture_row(24), -1);  // nothing below the picture
    EXPECT_EQ(fit.terminal_row(0), 0);
    EXPECT_EQ(fit.terminal_row(1), 1);  // the left-out row: the row that stands in its place
    EXPECT_EQ(fit.terminal_row(2), 1);
    EXPECT_EQ(fit.terminal_row(24), 23);

    const RowFit whole = FitRows(sheet.picture, 30, 80);
    EXPECT_EQ(whole.picture_row(24), 24);
    EXPECT_EQ(whole.picture_row(25), -1);
    EXPECT_EQ(whole.terminal_row(24), 24);
}

// The program's own screens on 80 x 24, wherever it stops for a key: each has a blank row, so the
// whole picture but that row is shown. On the calendar it is row 2, between the clock line and the
// first band; on the closing screen row 1.
TEST(RowFit, EveryScreenOfTheProgramFitsTwentyFourRows) {
    using V = VirtualMachine;
    const struct {
        const char* moment;
        std::vector<std::uint16_t> keys;
        std::uint8_t printer_status;
        int row;
        const char* text;  // what stands on that row
        int left_out;
    } cases[] = {
        {"the first page", {}, 0x90, 3, "╒══════ January", 1},
        {"the second half", {V::kSpace}, 0x90, 3, "╒════════ July", 1},
        {"the path prompt",
         {V::key_of('f')},
         0x90,
         24,
         " Enter Path/File Name: C:\\RUVAVADU.TXT",
         1},
        {"the overwrite question",
         {V::key_of('f'), V::kEnter, V::key_of('f'), V::kEnter},
         0x90,
         24,
         " Overwrite C:\\RUVAVADU.TXT ?  (Y/N) ",
         1},
        {"the printer error",
         {V::key_of('p')},
         0x28,
         24,
         " Error sending C:\\RUVAVADU.TXT to printer LPT1 ! ",
         1},
        {"the closing screen", {V::kEsc}, 0x90, 25, "                 Thanks for using", 0},
    };
    for (const auto& c : cases) {
        VirtualMachine vm(platform::DisplayType::CGA);
        vm.set_clock({1991, 12, 31, 23, 5, 9, 0}).set_printer_status(c.printer_status);
        for (const std::uint16_t key : c.keys) vm.keys({key});
        RunProgram(vm, kestro::KESTRO1);
        SCOPED_TRACE(c.moment);
        ASSERT_EQ(vm.last_picture().rows, 25);
        EXPECT_TRUE(platform::test::PictureMatches(vm.last_picture(), c.row, 1, {c.text}));
        const RowFit fit = FitRows(vm.last_picture(), 24, 80);
        EXPECT_EQ(fit.left_out, c.left_out);
        EXPECT_FALSE(fit.notice);
    }
}

}  // namespace
