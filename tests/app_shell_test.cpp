// The program shell: the mode letter from the command line, the rejected letter that ends at once,
// the 25-row start and end, and the closing screen with the maker's credit.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/credits.h"
#include "app/shell.h"
#include "platform/txcrt.h"
#include "platform/virtual_machine.h"
#include "screen/year_page.h"
#include "support/screen_expect.h"

namespace {

using platform::VirtualMachine;
using platform::test::ExpectScreen;
using platform::test::ScreenRowText;

constexpr platform::ClockReading kNewYearsEve1991{1991, 12, 31, 23, 5, 9, 87};

// A text centred on the 80-column screen: it starts at column 41 - n div 2.
std::string CentredRow(std::string_view text) {
    std::string row(80, ' ');
    row.replace(40 - text.size() / 2, text.size(), text);
    return row;
}
std::string AttrsOver(std::string_view text, char letter) {
    std::string row(80, ' ');
    row.replace(40 - text.size() / 2, text.size(), std::string(text.size(), letter));
    return row;
}

// The closing screen on 25 rows: the credit on rows 18 and 20 to 23, the thanks on row 25, the
// rest blank, the normal cursor on row 1, column 1.
void ExpectClosingScreen(const VirtualMachine& vm) {
    ASSERT_EQ(platform::SCREENHEIGHT(), 25);
    std::vector<std::string> text(25, std::string(80, ' '));
    std::vector<std::string> attrs(25);
    const struct {
        int row;
        std::string_view line;
        char attr;
    } lines[] = {{18, kestro::kCreditTradeName, 'c'}, {20, kestro::kCreditAuthor, 'c'},
                 {21, kestro::kCreditStreet, 'c'},    {22, kestro::kCreditTown, 'c'},
                 {23, kestro::kCreditCountry, 'c'},   {25, kestro::kThanksLine, 'f'}};
    for (const auto& l : lines) {
        text[l.row - 1] = CentredRow(l.line);
        attrs[l.row - 1] = AttrsOver(l.line, l.attr);
    }
    ExpectScreen(1, 1, text, attrs, {{'c', 15}, {'f', 30}});
    EXPECT_EQ(ScreenRowText(25, 17, 64), kestro::kThanksLine);
    EXPECT_TRUE(vm.left());
    EXPECT_EQ(vm.last_picture().rows, 25);
    EXPECT_EQ(vm.last_picture().cursor_row, 1);
    EXPECT_EQ(vm.last_picture().cursor_col, 1);
    EXPECT_EQ(vm.last_picture().cursor, platform::CursorShape::Underline);
}

enum class Mode { Screen, Print, File };

TEST(Shell, TheFirstLetterOfTheFirstArgumentPicksTheMode) {
    const struct {
        std::vector<const char*> args;
        Mode mode;
    } cases[] = {
        {{}, Mode::Screen},         {{"s"}, Mode::Screen}, {{"Screen"}, Mode::Screen},
        {{"S", "P"}, Mode::Screen}, {{"p"}, Mode::Print},  {{"Print"}, Mode::Print},
        {{"PRINT"}, Mode::Print},   {{"f"}, Mode::File},   {{"file"}, Mode::File},
        {{"F", "S"}, Mode::File},
    };
    for (const auto& c : cases) {
        VirtualMachine vm;
        vm.set_clock(kNewYearsEve1991);
        if (c.mode == Mode::File) vm.keys({VirtualMachine::kEnter});  // accept the offered path
        SCOPED_TRACE(testing::Message()
                     << "first argument " << (c.args.empty() ? "(none)" : c.args[0]));
        int code = 0;
        switch (c.args.size()) {
            case 0: code = vm.run(kestro::KESTRO1); break;
            case 1: code = vm.run(kestro::KESTRO1, {c.args[0]}); break;
            default: code = vm.run(kestro::KESTRO1, {c.args[0], c.args[1]}); break;
        }
        switch (c.mode) {
            case Mode::Screen:
                EXPECT_EQ(code, VirtualMachine::kScriptEnded);  // waiting on the calendar screen
                EXPECT_EQ(ScreenRowText(1, kestro::kTitleColumn, kestro::kTitleColumn + 5),
                          " 1991 ");
                EXPECT_TRUE(vm.printer_bytes().empty());
                break;
            case Mode::Print:
                EXPECT_EQ(code, 0);
                EXPECT_FALSE(vm.printer_bytes().empty());
                ExpectClosingScreen(vm);
                break;
            case Mode::File:
                EXPECT_EQ(code, 0);
                EXPECT_TRUE(std::filesystem::exists(vm.file_path("RUVAVADU.TXT")));
                EXPECT_TRUE(vm.printer_bytes().empty());
                ExpectClosingScreen(vm);
                break;
        }
    }
}

TEST(Shell, ARejectedLetterEndsAtOnceOnTheClearedScreen) {
    for (const char* arg : {"/P", "-s", "x", "1991", ""}) {
        VirtualMachine vm;
        vm.set_clock(kNewYearsEve1991).keys({VirtualMachine::kEsc});
        SCOPED_TRACE(arg);
        EXPECT_EQ(vm.run(kestro::KESTRO1, {arg}), 0);
        EXPECT_EQ(vm.keys_left(), 1u);
        EXPECT_TRUE(vm.printer_bytes().empty());
        EXPECT_FALSE(std::filesystem::exists(vm.file_path("RUVAVADU.TXT")));
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(ScreenRowText(row), std::string(80, ' ')) << row;
    }
}

TEST(Shell, EscShowsTheClosingScreen) {
    VirtualMachine vm;
    vm.set_clock(kNewYearsEve1991).keys({VirtualMachine::kSpace, VirtualMachine::kEsc});
    EXPECT_EQ(vm.run(kestro::KESTRO1), 0);
    ExpectClosingScreen(vm);
}

TEST(Shell, StartedOnFiftyRowsTheProgramRunsOnTwentyFive) {
    VirtualMachine vm(platform::DisplayType::VGA);
    vm.set_clock(kNewYearsEve1991).set_starts_in_font8x8(true);
    ASSERT_EQ(vm.run(kestro::KESTRO1), VirtualMachine::kScriptEnded);
    EXPECT_EQ(platform::SCREENHEIGHT(), 25);
    EXPECT_EQ(vm.last_picture().rows, 25);
    EXPECT_EQ(ScreenRowText(22, 18, 59), "PRESS OTHER KEYS TO SHOW OTHER HALF YEAR  ");
}

TEST(Shell, LeavingTheTallLayoutEndsOnTwentyFiveRows) {
    for (const platform::DisplayType display :
         {platform::DisplayType::EGA, platform::DisplayType::VGA}) {
        VirtualMachine vm(display);
        vm.set_clock(kNewYearsEve1991).keys({VirtualMachine::key_of('m'), VirtualMachine::kEsc});
        EXPECT_EQ(vm.run(kestro::KESTRO1), 0);
        ExpectClosingScreen(vm);
    }
}

}  // namespace
