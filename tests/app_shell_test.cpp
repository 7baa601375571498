// The program shell: the mode letter from the command line, the rejected letter that ends at once,
// the 25-row start and end, the closing screen with the maker's credit, and the exit status of a
// failed job of the command-line modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/credits.h"
#include "app/shell.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "screen/year_page.h"
#include "tests/support/screen_expect.h"
#include "tests/support/sheet_oracle.h"
#include "virtual_machine/virtual_machine.h"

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
    ExpectScreen(1, 1, text, attrs);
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
            case 0: code = RunProgram(vm, kestro::KESTRO1); break;
            case 1: code = RunProgram(vm, kestro::KESTRO1, {c.args[0]}); break;
            default: code = RunProgram(vm, kestro::KESTRO1, {c.args[0], c.args[1]}); break;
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

// Started with P or F, a job that printed or wrote nothing ends the program with a status of its
// own, after the same closing screen; on the calendar screen, where the user saw the error and
// went on, the program ends with 0.
TEST(Shell, AFailedPrintOrFileJobEndsWithAStatusOfItsOwn) {
    using V = VirtualMachine;
    const auto typed = [](std::string_view text) {
        std::vector<std::uint16_t> keys;
        for (const char c : text) keys.push_back(V::key_of(c));
        return keys;
    };
    const auto then = [](std::vector<std::uint16_t> keys,
                         std::initializer_list<std::uint16_t> more) {
        keys.insert(keys.end(), more);
        return keys;
    };
    const struct {
        const char* what;
        const char* mode;
        std::uint8_t printer_status;
        std::vector<std::uint16_t> keys;  // a key after an error line dismisses it
        int status;
    } cases[] = {
        {"printed", "P", 0x90, {}, 0},
        {"printer not ready", "P", 0x28, {V::kSpace}, kestro::kExitPrinterNotReady},
        {"printer off line", "P", 0x18, {V::kEsc}, kestro::kExitPrinterNotReady},
        {"written", "F", 0x90, {V::kEnter}, 0},
        {"written to standard output", "F", 0x90, then(typed(" "), {V::kBackspace, V::kEnter}), 0},
        {"a missing directory", "F", 0x90, then(typed("c:\\nodir\\x.txt"), {V::kEnter, V::kSpace}),
         kestro::kExitFileNotCreated},
        {"a directory", "F", 0x90, then(typed("c:\\sub"), {V::kEnter, V::kSpace}),
         kestro::kExitFileNotCreated},
        {"a read-only file", "F", 0x90,
         then(typed("c:\\ro.txt"), {V::kEnter, V::key_of('y'), V::kSpace}),
         kestro::kExitFileNotCreated},
        {"no drive D:", "F", 0x90, then(typed("d:\\x.txt"), {V::kEnter, V::kSpace}),
         kestro::kExitFileNotCreated},
        {"the prompt cancelled", "F", 0x90, {V::kEsc}, kestro::kExitExportCancelled},
        {"the overwrite declined", "F", 0x90,
         then(typed("c:\\ro.txt"), {V::kEnter, V::key_of('n')}), kestro::kExitExportCancelled},
        {"failed jobs on the screen", "S", 0x28,
         then(typed("p"), {V::kSpace, V::key_of('f'), V::kEsc, V::kEsc}), 0},
    };
    for (const auto& c : cases) {
        VirtualMachine vm;
        std::filesystem::create_directory(vm.file_path("SUB"));
        std::ofstream(vm.file_path("RO.TXT")) << "old";
        std::filesystem::permissions(vm.file_path("RO.TXT"), std::filesystem::perms::owner_read);
        vm.set_clock(kNewYearsEve1991).set_printer_status(c.printer_status);
        for (const std::uint16_t key : c.keys) vm.keys({key});
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunProgram(vm, kestro::KESTRO1, {c.mode}), c.status);
        EXPECT_EQ(vm.final_text(), "");
        ExpectClosingScreen(vm);
        std::filesystem::permissions(vm.file_path("RO.TXT"), std::filesystem::perms::owner_all);
    }
}

// Keys from a script: once they end, every wait takes Esc. So the prompt cancels (93), an error
// line goes and the job's status stands (91, 92), the calendar leaves, and the overwrite question,
// which Esc does not answer, is answered N: nothing is replaced without a Y. Each failure line
// shown is also handed to the machine (a script's standard error), without its key prompt.
TEST(Shell, AtTheEndOfAScriptsKeysEveryWaitTakesEsc) {
    using V = VirtualMachine;
    const auto typed = [](std::string_view text, std::initializer_list<std::uint16_t> more) {
        std::vector<std::uint16_t> keys;
        for (const char c : text) keys.push_back(V::key_of(c));
        keys.insert(keys.end(), more);
        return keys;
    };
    const struct {
        const char* what;
        const char* mode;
        std::uint8_t printer_status;
        std::vector<std::uint16_t> keys;  // then the script ends
        int status;
        std::vector<std::string> notes;
        const char* written;  // the file that holds the sheet afterwards, if any
    } cases[] = {
        {"printed", "P", 0x90, {}, 0, {}, nullptr},
        {"printer not ready",
         "P",
         0x28,
         {},
         kestro::kExitPrinterNotReady,
         {"Error sending C:\\RUVAVADU.TXT to printer LPT1 !"},
         nullptr},
        {"the prompt at the end", "F", 0x90, {}, kestro::kExitExportCancelled, {}, nullptr},
        {"a path and Enter", "F", 0x90, typed("year.txt", {V::kEnter}), 0, {}, "YEAR.TXT"},
        {"a missing directory",
         "F",
         0x90,
         typed("nodir\\x.txt", {V::kEnter}),
         kestro::kExitFileNotCreated,
         {"Error creating NODIR\\X.TXT !"},
         nullptr},
        {"the overwrite question at the end",
         "F",
         0x90,
         typed("old.txt", {V::kEnter}),
         kestro::kExitExportCancelled,
         {},
         nullptr},
        {"the overwrite question, then the end",
         "F",
         0x90,
         typed("old.txt", {V::kEnter, V::kSpace, V::kF1}),
         kestro::kExitExportCancelled,
         {},
         nullptr},
        {"the calendar at the end", "S", 0x90, {}, 0, {}, nullptr},
        {"a failed print on the calendar",
         "S",
         0x28,
         typed("p", {}),
         0,
         {"Error sending C:\\RUVAVADU.TXT to printer LPT1 !"},
         nullptr},
        {"a sheet from the calendar", "S", 0x90, typed("f", {V::kEnter}), 0, {}, "RUVAVADU.TXT"},
    };
    for (const auto& c : cases) {
        VirtualMachine vm;
        std::ofstream(vm.file_path("OLD.TXT")) << "old";
        vm.set_clock(kNewYearsEve1991).set_printer_status(c.printer_status);
        vm.set_keys_end_with_esc(true);
        for (const std::uint16_t key : c.keys) vm.keys({key});
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunProgram(vm, kestro::KESTRO1, {c.mode}), c.status);
        EXPECT_EQ(vm.failure_notes(), c.notes);
        ExpectClosingScreen(vm);
        EXPECT_EQ(sheet_oracle::ReadWholeFile(vm.file_path("OLD.TXT")), "old");
        if (c.written != nullptr) {
            EXPECT_EQ(sheet_oracle::ReadWholeFile(vm.file_path(c.written)),
                      sheet_oracle::FileSheet(1991));
        }
        if (*c.mode == 'P') {
            EXPECT_EQ(vm.printer_jobs().size(), c.status == 0 ? 1U : 0U);
        }
    }
}

// A Ctrl-Break typed while the job of mode P or F sends its sheet (a slow printer, a slow reader
// of the file) is noted; the job reads no key and writes nothing to the console, so it finishes,
// whole, and the closing screen follows. The noted break is then honoured at the end: "^C" below
// the closing screen and 255, so a script sees that the user broke off, as on the calendar screen.
TEST(Shell, ACtrlBreakDuringAJobOfTheCommandLineEndsWithCtrlCAfterTheClosingScreen) {
    const struct {
        const char* mode;
        void (*typed)(VirtualMachine&);
    } cases[] = {
        {"P", [](VirtualMachine& vm) { vm.ctrl_break_after_printer_bytes(100); }},
        {"F",
         [](VirtualMachine& vm) { vm.keys({VirtualMachine::kEnter}).ctrl_break_at_file_write(1); }},
    };
    for (const auto& c : cases) {
        VirtualMachine vm;
        vm.set_clock(kNewYearsEve1991);
        c.typed(vm);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(RunProgram(vm, kestro::KESTRO1, {c.mode}), 255);
        EXPECT_EQ(vm.final_text(), "^C\r\n");
        ExpectClosingScreen(vm);
        if (*c.mode == 'P') {
            ASSERT_EQ(vm.printer_jobs().size(), 1u) << "the job is ended, whole";
            EXPECT_EQ(vm.printer_jobs()[0].bytes, sheet_oracle::PrinterStream(1991));
        } else {
            EXPECT_EQ(sheet_oracle::ReadWholeFile(vm.file_path("RUVAVADU.TXT")),
                      sheet_oracle::FileSheet(1991));
        }
    }
}

TEST(Shell, ARejectedLetterEndsAtOnceOnTheClearedScreen) {
    for (const char* arg : {"/P", "-s", "x", "1991", ""}) {
        VirtualMachine vm;
        vm.set_clock(kNewYearsEve1991).keys({VirtualMachine::kEsc});
        SCOPED_TRACE(arg);
        EXPECT_EQ(RunProgram(vm, kestro::KESTRO1, {arg}), 0);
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
    EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), 0);
    ExpectClosingScreen(vm);
}

TEST(Shell, StartedOnFiftyRowsTheProgramRunsOnTwentyFive) {
    VirtualMachine vm(platform::DisplayType::VGA);
    vm.set_clock(kNewYearsEve1991).set_starts_in_font8x8(true);
    ASSERT_EQ(RunProgram(vm, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    EXPECT_EQ(platform::SCREENHEIGHT(), 25);
    EXPECT_EQ(vm.last_picture().rows, 25);
    EXPECT_EQ(ScreenRowText(22, 18, 59), "PRESS OTHER KEYS TO SHOW OTHER HALF YEAR  ");
}

TEST(Shell, LeavingTheTallLayoutEndsOnTwentyFiveRows) {
    for (const platform::DisplayType display :
         {platform::DisplayType::EGA, platform::DisplayType::VGA}) {
        VirtualMachine vm(display);
        vm.set_clock(kNewYearsEve1991).keys({VirtualMachine::key_of('m'), VirtualMachine::kEsc});
        EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), 0);
        ExpectClosingScreen(vm);
    }
}

}  // namespace
