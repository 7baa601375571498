// Console output inside the current window: wrapping, scrolling, the control characters, numbers.
#include <gtest/gtest.h>

#include "kit/system.h"
#include "kit/txcrt.h"
#include "tests/support/screen_expect.h"
#include "virtual_machine/virtual_machine.h"

namespace platform {
namespace {

using test::ExpectScreen;

class KitConsole : public ::testing::Test {
protected:
    void SetUp() override { AttachMachine(vm); }
    VirtualMachine vm;
};

TEST_F(KitConsole, WritesInTextAttrAndWrapsAtTheWindowsRightEdge) {
    WINDOW(10, 5, 14, 7);
    TEXTATTR() = 0x1E;
    CONSOLE_WRITE("ABCDEFG");
    ExpectScreen(5, 9, {" ABCDE ", " FG    "}, {"aeeeeea", "aee"}, {{'a', 7}, {'e', 0x1E}});
    EXPECT_EQ(WHEREX(), 3);
    EXPECT_EQ(WHEREY(), 2);
}

TEST_F(KitConsole, LineEndOnTheLastRowScrollsOnlyTheWindow) {
    for (int row = 1; row <= 25; ++row) FASTFILL(80, '.', row, 1, 3);
    WINDOW(3, 2, 6, 4);
    TEXTATTR() = 0x2F;
    CONSOLE_WRITE("ab\r\ncd\r\nef\r\ngh");
    ExpectScreen(1, 1, {"........", "..cd....", "..ef....", "..gh  ..", "........"},
                 {"cccccccc", "ccwwcccc", "ccwwcccc", "ccwwwwcc", "cccccccc"},
                 {{'c', 3}, {'w', 0x2F}});
}

TEST_F(KitConsole, ScrollBringsInABlankRowInTextAttr) {
    WINDOW(1, 1, 80, 2);
    CONSOLE_WRITE("one\r\ntwo");
    TEXTATTR() = 0x4F;
    CONSOLE_WRITELN();
    ExpectScreen(1, 1, {"two", "   "}, {"aaa", "rrr"}, {{'a', 7}, {'r', 0x4F}});
    EXPECT_EQ(ScreenCell(2, 80), (Cell{' ', 0x4F}));
    EXPECT_EQ(ScreenCell(3, 1), (Cell{' ', 7}));
}

TEST_F(KitConsole, WrapOnTheLastCellScrollsTheWindow) {
    WINDOW(1, 1, 3, 2);
    CONSOLE_WRITE("abcdef");
    ExpectScreen(1, 1, {"def", "   "});
    EXPECT_EQ(WHEREX(), 1);
    EXPECT_EQ(WHEREY(), 2);
}

TEST_F(KitConsole, CarriageReturnLineFeedBackspaceAndBell) {
    WINDOW(11, 3, 30, 10);
    CONSOLE_WRITE("AB\rC");  // CR: back to the window's first column
    ExpectScreen(3, 11, {"CB"});
    CONSOLE_WRITE("\nD");  // LF alone keeps the column
    ExpectScreen(4, 11, {" D"});
    CONSOLE_WRITE("\b\b\b\bE");  // BS stops at the window's left edge and erases nothing
    ExpectScreen(4, 11, {"ED"});
    const int x = WHEREX(), y = WHEREY();
    CONSOLE_WRITE("\a");
    EXPECT_EQ(vm.beeps(), 1);
    EXPECT_EQ(WHEREX(), x);
    EXPECT_EQ(WHEREY(), y);
    ExpectScreen(4, 11, {"ED "});
    CONSOLE_WRITE(std::string_view("\0", 1));  // any other byte is a cell, 00h included
    EXPECT_EQ(ScreenCell(4, 12).ch, 0x00);
    EXPECT_EQ(WHEREX(), 3);
}

TEST_F(KitConsole, NumbersAreRightAlignedInTheirWidth) {
    struct Case {
        long value;
        int width;
        const char* shown;
    };
    for (const Case& c : {Case{7, 3, "  7"}, Case{31, 3, " 31"}, Case{-7, 3, " -7"},
                          Case{1991, 0, "1991"}, Case{12345, 3, "12345"}}) {
        CLRSCR();
        CONSOLE_WRITE(c.value, c.width);
        EXPECT_EQ(test::ScreenRowText(1, 1, 6), (std::string(c.shown) + "      ").substr(0, 6))
            << c.value;
    }
    // The field is a string of the kit: 255 characters at most, so 300 blanks' worth leaves 255
    // blanks and no digit (three whole rows and 15 cells).
    CLRSCR();
    TEXTATTR() = 0x1E;
    CONSOLE_WRITE(5, 300);
    EXPECT_EQ(WHEREY(), 4);
    EXPECT_EQ(WHEREX(), 16);
    EXPECT_EQ(ScreenCell(4, 16), (Cell{' ', 7}));
    EXPECT_EQ(ScreenCell(4, 15), (Cell{' ', 0x1E}));
}

}  // namespace
}  // namespace platform
