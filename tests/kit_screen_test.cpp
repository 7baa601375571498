// The kit's video memory: direct writes, centring, frames, windows, clearing, attributes and the
// 8x8 character set, checked cell by cell.
#include <gtest/gtest.h>

#include <functional>

#include "kit/system.h"
#include "kit/txcrt.h"
#include "tests/support/screen_expect.h"
#include "virtual_machine/virtual_machine.h"

namespace platform {
namespace {

using test::ExpectScreen;

// Exercises the kit's screen routines through their free functions and reads the result back with
// ScreenCell, whose rows and columns are absolute and start at 1. The kit works on one shared
// state, tied to a machine by AttachMachine, which also resets the cells, attribute, window and
// cursor. Tests on this fixture therefore start from a blank 25-row screen. Tests that vary the
// display, and the one that compares pictures, build and attach a machine of their own for each
// case.
class KitScreen : public ::testing::Test {
protected:
    void SetUp() override { AttachMachine(vm); }
    VirtualMachine vm;
};

TEST_F(KitScreen, AttachStartsBlankScreenWholeWindowAttribute7) {
    EXPECT_EQ(SCREENHEIGHT(), 25);
    EXPECT_EQ(SCREENWIDTH(), 80);
    EXPECT_EQ(TEXTATTR(), 7);
    EXPECT_EQ(WHEREX(), 1);
    EXPECT_EQ(WHEREY(), 1);
    EXPECT_TRUE(CHECKBREAK());
    EXPECT_EQ(INOUTRES(), 0);
    // The loop runs to kMaxScreenRows, not 25, because the rows below the visible screen must
    // start blank too; later tests use row 26 to notice writes that run off the bottom.
    for (int row = 1; row <= kMaxScreenRows; ++row)
        for (int col = 1; col <= kScreenColumns; ++col)
            ASSERT_EQ(ScreenCell(row, col), (Cell{' ', 7}));
    // A second attach forgets what the first run drew.
    FASTWRITE("xyz", 1, 1, 30);
    TEXTATTR() = 30;
    AttachMachine(vm);
    EXPECT_EQ(ScreenCell(1, 1), (Cell{' ', 7}));
    EXPECT_EQ(TEXTATTR(), 7);
}

TEST(KitScreenStart, RowsFollowDisplayAndStartingCharacterSet) {
    struct Case {
        DisplayType display;
        bool font8x8;
        int rows;
    };
    for (const Case& c : {Case{DisplayType::VGA, true, 50}, Case{DisplayType::EGA, true, 43},
                          Case{DisplayType::CGA, true, 25}, Case{DisplayType::VGA, false, 25}}) {
        VirtualMachine vm(c.display);
        // The starting character set has to be chosen before the attach, as the attach is what
        // sizes the screen.
        vm.set_starts_in_font8x8(c.font8x8);
        AttachMachine(vm);
        EXPECT_EQ(SCREENHEIGHT(), c.rows) << static_cast<int>(c.display);
        // CGA asks for the 8x8 set and still gets 25 rows, so the flag must report what is in
        // force and not what was requested.
        EXPECT_EQ(FONT8X8SELECTED(), c.rows != 25);
    }
}

TEST_F(KitScreen, FastWriteStoresRawBytesWithoutMovingTheCursor) {
    GOTOXY(5, 7);
    // The length of 7 is given because the text holds a zero byte; taken as a plain C string it
    // would end after two characters. CR, LF and BEL must land as glyphs, with no cursor movement
    // and no beep.
    FASTWRITE(std::string_view("\x20\x18\x00\x1A\r\n\a", 7), 23, 1, 14);
    ExpectScreen(23, 1, {" ↑ →♪◙•"}, {"aaaaaaa"}, {{'a', 14}});
    // A zero byte is drawn as a blank, so the picture compared above cannot tell it from a space;
    // the stored byte is checked on its own.
    EXPECT_EQ(ScreenCell(23, 3).ch, 0x00);
    EXPECT_EQ(WHEREX(), 5);
    EXPECT_EQ(WHEREY(), 7);
    EXPECT_EQ(vm.beeps(), 0);
}

TEST_F(KitScreen, FastWriteCarriesOnAtColumnOneAndStopsAtTheLastRow) {
    FASTWRITE("ABCD", 3, 79, 30);
    ExpectScreen(3, 79, {"AB"});
    ExpectScreen(4, 1, {"CD"}, {"aa"}, {{'a', 30}});
    FASTWRITE("WXYZ", 25, 79, 31);
    ExpectScreen(25, 79, {"WX"});
    EXPECT_EQ(ScreenCell(26, 1), (Cell{' ', 7}));  // beyond the screen nothing changes
    FASTWRITE("Q", 3, 82, 30);                     // a column past 80 is one on the next row
    // Column 82 is 80 + 2, so the Q lands in column 2 of row 4 and replaces the D written earlier.
    ExpectScreen(4, 2, {"Q"});
    FASTWRITE("Q", 25, 82, 30);
    EXPECT_EQ(ScreenCell(26, 2), (Cell{' ', 7}));
    // Five cells from column 78 would need columns 78 to 82; three fit and the other two are
    // dropped, not wrapped or scrolled.
    FASTFILL(5, '#', 25, 78, 14);
    ExpectScreen(25, 78, {"###"});
    EXPECT_EQ(ScreenCell(26, 1), (Cell{' ', 7}));
}

TEST_F(KitScreen, FastCenterStartColumnsInWholeScreenAndPanelWindows) {
    struct Case {
        int x1, y1, x2, y2;
        std::string_view text;
        int row, screen_row, start_col;
    };
    // Rows count from the window's top: row 8 in a window starting at row 3 is screen row 10. The
    // first column is x1 + (width - length + 1) div 2. For "ABCDE" in 80 columns that is 1 + 76
    // div 2 = 39, which leaves 38 blanks in front and 37 behind.
    const Case cases[] = {
        {1, 1, 80, 25, " Thanks for using KESTRO1.EXE calendar utility. ", 25, 25, 17},  // 48 chars
        {1, 1, 80, 25, "ABCDE", 18, 18, 39},  // odd: the extra one to the right
        {1, 1, 80, 25, "ABCD", 20, 20, 39},
        {26, 13, 49, 23, "   S  M  T  W  T  F  S  ", 2, 14, 26},  // header fills the panel row
        {26, 13, 49, 23, " Leap Year ", 8, 20, 33},               // x0 + 8 with x0 = 25
        {51, 3, 74, 13, " Leap Year ", 8, 10, 58},
    };
    for (const Case& c : cases) {
        // Wipes the previous case's text from the whole screen, so that the cell just left of the
        // new text can be expected to be blank.
        CLEARPAGE(0);
        WINDOW(c.x1, c.y1, c.x2, c.y2);
        // Has to follow WINDOW, which homes the cursor; (2, 2) is then a position that FASTCENTER
        // must leave alone.
        GOTOXY(2, 2);
        FASTCENTER(c.text, c.row, 112);
        EXPECT_EQ(ScreenCell(c.screen_row, c.start_col - 1).ch, ' ') << c.text;
        EXPECT_TRUE(test::ScreenMatches(c.screen_row, c.start_col, {std::string(c.text)}))
            << c.text;
        EXPECT_EQ(ScreenCell(c.screen_row, c.start_col).attr, 112);
        EXPECT_EQ(WHEREX(), 2);
        EXPECT_EQ(WHEREY(), 2);
    }
}

TEST_F(KitScreen, FrameWindowDrawsCornersLinesHeaderAndLeavesTheInside) {
    // Fills the frame's whole area with a known letter and attribute first, so a frame that also
    // cleared its inside would show.
    for (int row = 3; row <= 11; ++row) FASTFILL(24, 'x', row, 1, 5);
    WINDOW(1, 3, 24, 13);
    GOTOXY(4, 5);
    TEXTATTR() = 0x4E;
    FRAMEWINDOW(1, 3, 24, 11, 30, 112, " January ");
    ExpectScreen(
        3, 1, {"╒══════ January ═══════╕", "│xxxxxxxxxxxxxxxxxxxxxx│", "│xxxxxxxxxxxxxxxxxxxxxx│"},
        {"fffffffhhhhhhhhhffffffff", "fiiiiiiiiiiiiiiiiiiiiiif"},
        {{'f', 30}, {'h', 112}, {'i', 5}});
    ExpectScreen(
        10, 1, {"│xxxxxxxxxxxxxxxxxxxxxx│", "╘══════════════════════╛", "                        "},
        {"f                      f", "ffffffffffffffffffffffff", "aaaaaaaaaaaaaaaaaaaaaaaa"},
        {{'f', 30}, {'a', 7}});
    EXPECT_EQ(WHEREX(), 4);
    EXPECT_EQ(WHEREY(), 5);
    EXPECT_EQ(TEXTATTR(), 0x4E);
    CLRSCR();  // the window is still the one set before the frame
    EXPECT_EQ(ScreenCell(13, 1), (Cell{' ', 0x4E}));
    EXPECT_EQ(ScreenCell(14, 1), (Cell{' ', 7}));
}

TEST_F(KitScreen, FrameWindowCutsAHeaderLongerThanTheTopLine) {
    // Columns 10 to 15 leave four cells between the corners, so four of the seven letters remain
    // and both corners survive.
    FRAMEWINDOW(10, 1, 15, 3, 30, 112, "ABCDEFG");
    ExpectScreen(1, 10, {"╒ABCD╕"}, {"fhhhhf"}, {{'f', 30}, {'h', 112}});
    FRAMEWINDOW(20, 1, 27, 3, 30, 112,
                "ABC");  // 6 columns inside: (6 - 3) div 2 = 1 line cell first
    ExpectScreen(1, 20, {"╒═ABC══╕"});
    FRAMEWINDOW(30, 1, 35, 3, 30, 112, "");
    ExpectScreen(1, 30, {"╒════╕"}, {"ffffff"}, {{'f', 30}});
}

TEST_F(KitScreen, InvalidWindowLeavesThePreviousWindowInForce) {
    WINDOW(5, 5, 20, 10);
    GOTOXY(3, 3);
    // Each rectangle breaks one rule: left column 0, top row 0, right column 81, bottom row 26,
    // left beyond right, top beyond bottom.
    const int bad[][4] = {{0, 1, 80, 25}, {1, 0, 80, 25},  {1, 1, 81, 25},
                          {1, 1, 80, 26}, {20, 1, 19, 25}, {1, 10, 80, 9}};
    for (const auto& w : bad) WINDOW(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(WHEREX(), 3);  // the cursor did not move either
    EXPECT_EQ(WHEREY(), 3);
    TEXTATTR() = 0x1F;
    // CLRSCR paints the current window in the current attribute, which makes the window's extent
    // visible: two opposite corners change, while the cells just above, right of and below it keep
    // attribute 7.
    CLRSCR();
    EXPECT_EQ(ScreenCell(5, 5), (Cell{' ', 0x1F}));
    EXPECT_EQ(ScreenCell(10, 20), (Cell{' ', 0x1F}));
    EXPECT_EQ(ScreenCell(4, 5), (Cell{' ', 7}));
    EXPECT_EQ(ScreenCell(5, 21), (Cell{' ', 7}));
    EXPECT_EQ(ScreenCell(11, 5), (Cell{' ', 7}));
    EXPECT_EQ(WHEREX(), 1);
    EXPECT_EQ(WHEREY(), 1);
    // A valid window puts the cursor on its top-left corner.
    WINDOW(30, 12, 40, 14);
    CONSOLE_WRITE("Q");
    EXPECT_EQ(ScreenCell(12, 30).ch, 'Q');
}

TEST_F(KitScreen, ClearPageClearsEveryRowInTextAttrWhateverTheWindow) {
    FASTWRITE("junk", 1, 1, 30);
    FASTWRITE("junk", 25, 77, 30);
    // A tiny window far from both pieces of junk: a clear confined to it would leave them
    // standing.
    WINDOW(10, 10, 12, 12);
    TEXTATTR() = 0x17;
    CLEARPAGE(0);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(ScreenCell(row, col), (Cell{' ', 0x17}));
    EXPECT_EQ(ScreenCell(26, 1), (Cell{' ', 7}));
}

TEST_F(KitScreen, TextColorAndBackgroundTouchOnlyTheirBits) {
    // The low four bits are the foreground, bits 4 to 6 the background and bit 7 the blink.
    // TEXTCOLOR replaces foreground and blink together, so colour 7 turns FF into 77: the blink
    // goes and background 7 stays.
    TEXTATTR() = 0xFF;
    TEXTCOLOR(7);
    EXPECT_EQ(TEXTATTR(), 0x77);
    TEXTBACKGROUND(0);
    EXPECT_EQ(TEXTATTR(), 0x07);
    TEXTCOLOR(140);  // blinking light red
    EXPECT_EQ(TEXTATTR(), 0x8C);
    TEXTBACKGROUND(0x0C);  // only the low three bits count
    EXPECT_EQ(TEXTATTR(), 0xCC);
    TEXTCOLOR(0x7E);  // bits 4-6 of the colour are ignored
    EXPECT_EQ(TEXTATTR(), 0x4E);
}

TEST(KitFont, SelectFont8x8SetsRowsPerDisplayAndClearsRowsComingIntoView) {
    struct Case {
        DisplayType display;
        int tall;
    };
    for (const Case& c :
         {Case{DisplayType::VGA, 50}, Case{DisplayType::EGA, 43}, Case{DisplayType::PGC, 50},
          Case{DisplayType::MCGA, 25}, Case{DisplayType::MONOHERC, 25}}) {
        VirtualMachine vm(c.display);
        AttachMachine(vm);
        FASTWRITE("keep", 1, 1, 30);
        // A small window is set so that the switch can be seen to replace it: the cursor goes
        // home, and the CLRSCR at the end reaches the last cell of the tall screen.
        WINDOW(5, 5, 10, 10);
        SELECTFONT8X8(true);
        EXPECT_EQ(SCREENHEIGHT(), c.tall);
        EXPECT_EQ(FONT8X8SELECTED(), c.tall != 25);
        if (c.tall == 25) continue;
        EXPECT_EQ(WHEREX(), 1);
        EXPECT_EQ(WHEREY(), 1);
        // Leaves text in a row that the return to 25 lines will hide; it must not reappear when
        // the tall screen comes back.
        FASTWRITE("low", c.tall, 1, 30);
        EXPECT_EQ(ScreenCell(c.tall, 1).ch, 'l');
        // Differs from 7 on purpose: the rows coming back into view are blanked in attribute 7,
        // not in the current one.
        TEXTATTR() = 0x1E;
        SELECTFONT8X8(false);
        EXPECT_EQ(SCREENHEIGHT(), 25);
        EXPECT_FALSE(FONT8X8SELECTED());
        SELECTFONT8X8(true);
        EXPECT_EQ(ScreenCell(c.tall, 1), (Cell{' ', 7}));  // the rows that came back are blank
        EXPECT_EQ(ScreenCell(1, 1).ch, 'k');               // the rows that stayed keep their text
        CLRSCR();                                          // the window is the whole tall screen
        EXPECT_EQ(ScreenCell(c.tall, 80), (Cell{' ', 0x1E}));
    }
}

// Each picture says which rows were written since the last one, so a terminal compares only
// those: every operation marks exactly the rows it touches, a cursor change none.
TEST(KitScreenChangedRows, EachOperationMarksTheRowsItWrites) {
    // Screen rows count from 1 and RowSet from 0, hence the shift.
    auto rows = [](int first, int last) { return RowSet::span(first - 1, last - 1); };
    struct Case {
        const char* what;
        std::function<void()> operation;
        RowSet marked;
    };
    const Case cases[] = {
        {"FASTWRITE past the end of a row", [] { FASTWRITE("abc", 3, 79, 14); }, rows(3, 4)},
        {"FASTFILL over two rows and a half", [] { FASTFILL(200, 'x', 10, 1, 7); }, rows(10, 12)},
        {"CLRSCR in a window",
         [] {
             WINDOW(5, 5, 20, 8);
             CLRSCR();
         },
         rows(5, 8)},
        {"CLEARPAGE", [] { CLEARPAGE(0); }, rows(1, 25)},
        {"console output that scrolls its window",
         [] {
             // Three lines in a window of two rows scroll it once, so both rows are rewritten and
             // no row above them is marked.
             WINDOW(1, 24, 80, 25);
             CONSOLE_WRITE("a\r\nb\r\nc");
         },
         rows(24, 25)},
        {"FRAMEWINDOW", [] { FRAMEWINDOW(1, 3, 24, 12, 30, 31, " May "); }, rows(3, 12)},
        {"the 8x8 character set", [] { SELECTFONT8X8(true); }, rows(1, kMaxScreenRows)},
        {"the cursor alone",
         [] {
             GOTOXY(10, 10);
             HIDDENCURSOR();
         },
         RowSet()},
    };
    for (const Case& c : cases) {
        VirtualMachine vm;
        AttachMachine(vm);
        vm.wait_seconds(2);
        // This write and the KEYPRESSED after it produce the first picture, which uses up the rows
        // marked so far. The second KEYPRESSED then shows the marks of the operation alone.
        FASTWRITE("first picture", 1, 1, 7);
        EXPECT_FALSE(KEYPRESSED());
        c.operation();
        EXPECT_FALSE(KEYPRESSED());
        ASSERT_EQ(vm.presents(), 2) << c.what;
        EXPECT_EQ(vm.last_picture().changed_rows, c.marked) << c.what;
        // Guards the opposite mistake: a row whose cells changed without being marked would stay
        // stale on a terminal that trusts the marks.
        EXPECT_EQ(vm.unmarked_row_changes(), 0) << c.what;
    }
}

}  // namespace
}  // namespace platform
