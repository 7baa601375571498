// The keyboard: the kit's key buffer, key words, READKEY's two-part extended keys, Ctrl-Break,
// presenting the picture before a wait, and the US key table.
#include <gtest/gtest.h>

#include "host/scan_codes.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "tests/support/screen_expect.h"
#include "virtual_machine/virtual_machine.h"

namespace platform {
namespace {

using VM = VirtualMachine;

// Feeds scripted keys and Ctrl-Breaks to the kit's keyboard calls and checks what they return,
// when the screen is presented and how a break ends the program. Tests on the fixture attach a
// machine and call the kit directly. Those where a break may end the program go through
// RunProgram, which turns the ending into an exit code and a final text. A key word carries the
// scan code in its high byte and the character in its low byte.
class KitKeys : public ::testing::Test {
protected:
    void SetUp() override { AttachMachine(vm); }
    VirtualMachine vm;
};

// KEYPRESSED only looks: asking twice takes nothing, and Esc is still the first key read.
TEST_F(KitKeys, KeyPressedLeavesTheKeyForReadKeyWord) {
    vm.keys({VM::kEsc, VM::kUp});
    EXPECT_TRUE(KEYPRESSED());
    EXPECT_TRUE(KEYPRESSED());
    EXPECT_EQ(READKEYWORD(), VM::kEsc);
    EXPECT_EQ(READKEYWORD(), VM::kUp);
    EXPECT_EQ(vm.keys_left(), 0u);
}

TEST_F(KitKeys, ManyWaitingKeysAllArriveInOrder) {
    const std::string text = "a long path typed quickly: C:\\SHEETS\\YEAR1991.TXT";
    vm.type(text);
    std::string got;
    // The low byte is the character: 'a' arrives as 0x1E61, and masking with 0xFF leaves 0x61.
    for (std::size_t i = 0; i < text.size(); ++i) got += static_cast<char>(READKEYWORD() & 0xFF);
    EXPECT_EQ(got, text);
}

// Home has no character, so READKEY returns 0 and holds back the scan code 0x47 for the next call.
// The 'p' comes only after both parts are taken.
TEST_F(KitKeys, ReadKeyGivesZeroThenTheScanCodeOfAnExtendedKey) {
    vm.keys({VM::kHome}).type("p");
    EXPECT_EQ(READKEY(), 0);
    EXPECT_EQ(READKEY(), 0x47);
    EXPECT_EQ(READKEY(), 'p');
}

// A KEYPRESSED that finds no key uses up one scripted second and moves the clock with it: 9 to 10,
// then 11. The third call finds Enter.
TEST_F(KitKeys, SecondsPassWithoutAKeyThenTheKeyComes) {
    vm.set_clock({1991, 12, 31, 23, 5, 9, 87}).wait_seconds(2).keys({VM::kEnter});
    EXPECT_FALSE(KEYPRESSED());
    EXPECT_EQ(vm.now().second, 10);
    EXPECT_FALSE(KEYPRESSED());
    EXPECT_EQ(vm.now().second, 11);
    EXPECT_TRUE(KEYPRESSED());
    EXPECT_EQ(READKEYWORD(), VM::kEnter);
}

TEST_F(KitKeys, PictureIsPresentedBeforeWaitingOnlyWhenItChanged) {
    FASTWRITE("drawn", 2, 3, 14);
    HIDDENCURSOR();
    vm.wait_seconds(3);
    EXPECT_FALSE(KEYPRESSED());
    EXPECT_EQ(vm.presents(), 1);
    // The third argument draws the attributes as letters and the last one gives their values: five
    // cells of 'a', each with attribute 14.
    EXPECT_TRUE(test::PictureMatches(vm.last_picture(), 2, 3, {"drawn"}, {"aaaaa"}, {{'a', 14}}));
    EXPECT_EQ(vm.last_picture().rows, 25);
    EXPECT_EQ(vm.last_picture().cursor, CursorShape::Hidden);
    EXPECT_FALSE(KEYPRESSED());
    EXPECT_EQ(vm.presents(), 1);  // nothing changed: nothing new to show
    FASTWRITE("again", 3, 3, 14);
    EXPECT_FALSE(KEYPRESSED());
    EXPECT_EQ(vm.presents(), 2);
}

// The present belongs to the wait. Space is already queued, so KEYPRESSED answers at once and the
// changed screen is not shown yet.
TEST_F(KitKeys, KeyAlreadyWaitingIsTakenWithoutAPresent) {
    FASTWRITE("x", 1, 1, 7);
    vm.keys({VM::kSpace});
    EXPECT_TRUE(KEYPRESSED());
    EXPECT_EQ(vm.presents(), 0);
}

// The break takes its turn in the script like a key, and the Esc behind it is still delivered.
TEST_F(KitKeys, CtrlBreakReadsAsKeyWordZeroWithoutEndingAtReadKeyWord) {
    vm.ctrl_break().keys({VM::kEsc});
    EXPECT_EQ(READKEYWORD(), 0x0000);
    EXPECT_EQ(READKEYWORD(), VM::kEsc);
}

TEST(KitBreak, NotedBreakEndsAtTheNextConsoleWriteWithCaretC) {
    VirtualMachine vm;
    vm.ctrl_break().type("xyz");
    const int code = RunProgram(
        vm, +[] {
            FASTWRITE("page", 1, 1, 7);
            (void)READKEYWORD();  // the driver's wait sees key word 0 and turns the page
            // The break read as key word 0 above is still noted, and this write acts on it: the
            // program ends with 255 before any of the text appears, and the FASTWRITE below is not
            // reached.
            CONSOLE_WRITE("day numbers");
            FASTWRITE("never", 2, 1, 7);
        });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(vm.final_text(), "^C\r\n");
    EXPECT_TRUE(vm.left());
    EXPECT_EQ(test::ScreenRowText(1, 1, 12),
              "page        ");  // neither the write nor ^C in video memory
    EXPECT_EQ(test::ScreenRowText(2, 1, 5), "     ");
}

TEST(KitBreak, ReadKeyEndsOnCtrlBreakAndEmptiesTheBuffer) {
    VirtualMachine vm;
    vm.ctrl_break().type("abc");
    const int code = RunProgram(
        vm, +[] {
            (void)READKEY();
            // Reached only if READKEY returns, so exit code 255 shows that the program ended
            // inside READKEY.
            HALT(1);
        });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(vm.final_text(), "^C\r\n");
}

TEST(KitBreak, WithCheckBreakOffNothingEndsAndReadKeyGivesZeroTwice) {
    VirtualMachine vm;
    // READKEYWORD takes the first break as a single 0. READKEY takes the second as an extended key
    // with scan code 0, hence two zeros.
    vm.ctrl_break().ctrl_break().type("q");
    const int code = RunProgram(
        vm, +[] {
            CHECKBREAK() = false;
            // Each check has its own halt code, so a failing run tells which step went wrong.
            if (READKEYWORD() != 0x0000) HALT(10);
            CONSOLE_WRITE("still here");
            if (READKEY() != 0 || READKEY() != 0) HALT(11);
            // Switching the check on again does not revive the two breaks already read: the "!" is
            // still written.
            CHECKBREAK() = true;
            CONSOLE_WRITE("!");
            if (READKEY() != 'q') HALT(12);
            HALT(3);
        });
    EXPECT_EQ(code, 3);
    EXPECT_EQ(vm.final_text(), "");
    EXPECT_EQ(test::ScreenRowText(1, 1, 11), "still here!");
}

TEST(KitKeyTable, UsKeyboardKeyWords) {
    struct Case {
        unsigned char c;
        std::uint16_t word;
    };
    // Shift changes only the low byte: 'a' is 0x1E61 and 'A' is 0x1E41, and Ctrl-A keeps the same
    // scan code in 0x1E01. Characters that no key of the table gives, such as 0x80, yield 0.
    const Case cases[] = {
        {'a', 0x1E61},  {'A', 0x1E41},  {'z', 0x2C7A},  {'Q', 0x1051},  {'m', 0x326D},
        {'M', 0x324D},  {'p', 0x1970},  {'f', 0x2166},  {'1', 0x0231},  {'!', 0x0221},
        {'0', 0x0B30},  {')', 0x0B29},  {'-', 0x0C2D},  {'_', 0x0C5F},  {'\\', 0x2B5C},
        {'|', 0x2B7C},  {':', 0x273A},  {'.', 0x342E},  {'/', 0x352F},  {'?', 0x353F},
        {'"', 0x2822},  {'~', 0x297E},  {' ', 0x3920},  {'\r', 0x1C0D}, {0x1B, 0x011B},
        {0x08, 0x0E08}, {'\t', 0x0F09}, {0x01, 0x1E01}, {0x1A, 0x2C1A}, {0x03, 0x2E03},
        {0x00, 0},      {0x80, 0},      {0xFF, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyWordOfChar(c.c), c.word) << int(c.c);
    EXPECT_EQ(VirtualMachine::key_of('a'), 0x1E61);
}

}  // namespace
}  // namespace platform
