// The year sheet text, written to captured standard output (file variant) and to LST (printer
// variant), against the band printed in the layout description, a golden file and a <chrono> model.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "calendar/run_state.h"
#include "calendar/year_grid.h"
#include "kit/system.h"
#include "output/year_sheet.h"
#include "printer/printu.h"
#include "tests/support/sheet_oracle.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using namespace std::chrono;

// Checks the text of the year sheet, both as a file and as printer output. view_year fills one
// shared RunState with the grid of a year and the sheet writers work from that state, so it has to
// run before them. The virtual machine captures what they write, and the tests compare it with a
// literal band, a golden file, the sheet oracle and weekdays worked out by <chrono>. The capture
// keeps growing within a test, so tests that write several sheets compare only the bytes added
// since a noted offset.
class YearSheet : public ::testing::Test {
protected:
    void SetUp() override {
        platform::AttachMachine(vm);
        // The machine is attached first, so that whatever the printer unit does at start-up
        // happens on this test's machine.
        kestro::PRINTU_INIT();
    }
    // The grid as the driver builds it for `year`.
    void view_year(int year) {
        // The order matters: the weekday is worked out from ViewYear, and BuildYearGrid gets
        // nothing but the state, so both fields must be set by then.
        state.ViewYear = static_cast<std::int16_t>(year);
        state.FirstWeekday = kestro::FirstWeekdayOfYear(state.ViewYear);
        kestro::BuildYearGrid(state);
    }
    // SheetFile on standard output, which the virtual machine captures.
    void open_sheet_on_stdout() {
        state.SheetFile.ASSIGN("");
        state.SheetFile.REWRITE();
        // ASSERT_EQ needs a function returning void, so it could not stand in file_sheet, which
        // returns a string. A failure leaves only this helper, not its caller.
        ASSERT_EQ(platform::IORESULT(), 0);
    }
    // Returns just the bytes of this one sheet, so a test can call it for year after year. The
    // file is closed before the capture is read, because text still buffered in it would otherwise
    // be missing.
    std::string file_sheet() {
        const std::size_t before = vm.stdout_bytes().size();
        open_sheet_on_stdout();
        kestro::WriteFileHeader(state);
        kestro::WriteBands(state, kestro::SheetTarget::File);
        state.SheetFile.CLOSE();
        platform::IOCHECK();
        return vm.stdout_bytes().substr(before);
    }
    platform::VirtualMachine vm;
    kestro::RunState state;
};

// Lines come back without their CR LF, and "A\r\n\r\n" gives "A" and an empty line. Text after the
// last CR LF is not returned, but it leaves start short of the size and fails the check.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the text ends with CR LF and has no EOF mark";
    return lines;
}

TEST_F(YearSheet, FirstBandOf1991MatchesThePrintedExample) {
    view_year(1991);
    const std::vector<std::string> band = {
        "        January                 February                 March          ",
        "",
        "  S  M  T  W  T  F  S      S  M  T  W  T  F  S      S  M  T  W  T  F  S    ",
        "        1  2  3  4  5                     1  2                     1  2    ",
        "  6  7  8  9 10 11 12      3  4  5  6  7  8  9      3  4  5  6  7  8  9    ",
        " 13 14 15 16 17 18 19     10 11 12 13 14 15 16     10 11 12 13 14 15 16    ",
        " 20 21 22 23 24 25 26     17 18 19 20 21 22 23     17 18 19 20 21 22 23    ",
        " 27 28 29 30 31           24 25 26 27 28           24 25 26 27 28 29 30    ",
        "                                                   31                      ",
        "",
        "",
    };
    const auto lines = SplitCrLf(file_sheet());
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 21), band);
}

TEST_F(YearSheet, BandRowsAreSingleBlocksWithoutLineEnds) {
    view_year(1991);
    open_sheet_on_stdout();
    // The last argument is the week row counted from 0. March 1991 begins on a Friday, column 5,
    // so the 31st falls at 5 + 30 = 35, which is row 5, column 0. Row -1 writes the heading of the
    // whole band instead: titles, an empty line and the weekday letters.
    kestro::FileBandRow(state, 3, 5);  // March 1991: 31 alone in the sixth week row
    kestro::FileBandRow(state, 2, 5);  // February 1991: an empty sixth row
    kestro::FileBandRow(state, 10, -1);
    state.SheetFile.CLOSE();
    EXPECT_EQ(vm.stdout_bytes(),
              " 31" + std::string(22, ' ') + std::string(25, ' ') + std::string(8, ' ') +
                  "October" + std::string(9 + 8, ' ') + "November" + std::string(8 + 8, ' ') +
                  "December" + std::string(8, ' ') + "\r\n\r\n" +
                  "  S  M  T  W  T  F  S      S  M  T  W  T  F  S      S  M  T  W  T  F  S    ");
}

TEST_F(YearSheet, FileSheetOf1991EqualsTheGoldenFile) {
    view_year(1991);
    const std::string golden = sheet_oracle::ReadWholeFile(
        sheet_oracle::DataPath("RUVAVADU_1991.TXT"));
    ASSERT_EQ(golden.size(), 2595u) << "golden file missing";
    EXPECT_EQ(file_sheet(), golden);
    EXPECT_EQ(state.CurrentMonth, 13) << "the band loop leaves the month after the last band";
}

// Every year of the range: the text of the model, and its structure read back from the text
// alone: 54 lines, the widths, and each day under the letter of its weekday.
TEST_F(YearSheet, EveryYearHasItsDaysUnderTheirWeekdays) {
    constexpr char kLetters[] = "SMTWTFS";
    for (int year = kestro::kFirstYear; year <= kestro::kLastYear; ++year) {
        view_year(year);
        const std::string text = file_sheet();
        ASSERT_EQ(text, sheet_oracle::FileSheet(year)) << year;
        const auto lines = SplitCrLf(text);
        ASSERT_EQ(lines.size(), 54u) << year;
        EXPECT_EQ(lines[1].size(), 62u);
        EXPECT_EQ(lines[7], std::string(33, ' ') + std::to_string(year));
        for (int band = 0; band < 4; ++band) {
            // The last band starts at 10 + 33 = 43 and its eleven lines end at 53, the last line
            // of the sheet.
            const std::size_t top = 10 + 11 * static_cast<std::size_t>(band);
            ASSERT_EQ(lines[top].size(), 72u) << year;
            ASSERT_EQ(lines[top + 2].size(), 75u) << year;
            for (int block = 0; block < 3; ++block) {
                const unsigned month = static_cast<unsigned>(3 * band + block + 1);
                // Blank cells are skipped, so a day that is left out or repeated shows up as a
                // number out of step with this counter. Days missing at the end of the month are
                // caught by the comparison with its last day.
                unsigned next_day = 1;
                for (std::size_t week = 0; week < 6; ++week) {
                    const std::string& line = lines[top + 3 + week];
                    ASSERT_EQ(line.size(), 75u) << year;
                    for (std::size_t column = 0; column < 7; ++column) {
                        // A block is 25 characters wide, seven cells of three and a gap of four.
                        // Saturday in the middle block is at 25 + 18 = 43, and its letter stands
                        // in the cell's last character, at 45.
                        const std::size_t at = 25 * static_cast<std::size_t>(block) + 3 * column;
                        const std::string cell = line.substr(at, 3);
                        if (cell == "   ") continue;
                        const unsigned day = static_cast<unsigned>(std::stoi(cell));
                        ASSERT_EQ(day, next_day) << year << "-" << month;
                        ++next_day;
                        // c_encoding counts from Sunday as 0, just like the columns: 1 January
                        // 1991, a Tuesday, gives 2.
                        const weekday wd{
                            sys_days{std::chrono::year{year} / std::chrono::month{month} /
                                     std::chrono::day{day}}};
                        ASSERT_EQ(wd.c_encoding(), column) << year << "-" << month << "-" << day;
                        ASSERT_EQ(lines[top + 2][at + 2], kLetters[column]);
                    }
                }
                const auto last = std::chrono::year_month_day_last{
                    std::chrono::year{year},
                    std::chrono::month_day_last{std::chrono::month{month}}};
                ASSERT_EQ(next_day - 1, static_cast<unsigned>(last.day())) << year << "-" << month;
            }
        }
    }
}

TEST_F(YearSheet, PrinterVariantFramesTheSameBandsInEscPSequences) {
    for (int year : {1901, 1991, 2000, 2099}) {
        view_year(year);
        const std::size_t before = vm.printer_bytes().size();
        kestro::WritePrinterHeader(state);
        kestro::WriteBands(state, kestro::SheetTarget::Printer);
        // The header and the bands do not finish a print job. These three calls add the ending
        // that PrinterStream also contains, in the order it expects.
        kestro::LINEFEED(12);
        kestro::BEEPPRINTER(2);
        kestro::INITPRINTER();
        EXPECT_EQ(vm.printer_bytes().substr(before), sheet_oracle::PrinterStream(year)) << year;
    }
}

TEST_F(YearSheet, AFailingWriteEndsTheProgramAtOnce) {
    // The fault has to be armed before the header is written, since it counts the bytes that reach
    // the printer: 100 are accepted and the write that goes beyond them fails with 162.
    vm.fail_printer_after(100, 162);  // inside the year line
    view_year(1991);
    try {
        kestro::WritePrinterHeader(state);
        FAIL() << "the checked write of the year line must end the program";
    } catch (const platform::ProgramHalt& halt) {
        EXPECT_EQ(halt.exit_code, 162);
    }
    EXPECT_EQ(vm.printer_bytes(), sheet_oracle::PrinterStream(1991).substr(0, 100));
}

}  // namespace
