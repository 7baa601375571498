// The year sheet text, one implementation for the printer file LST and the sheet file.
#include "output/year_sheet.h"

#include "kit/system.h"
#include "kit/text_file.h"
#include "kit/txdate.h"
#include "kit/txstring.h"
#include "printer/printu.h"

namespace kestro {

namespace {

// Three titles take 72 columns, while three week blocks take 75, so the second and third titles
// begin one and two columns left of their blocks.
constexpr int kMonthFieldWidth = 24;
// 25 characters, the width of a week block (7 cells of 3 plus the gap of 4), so the letters stand
// over the day numbers; change them together.
constexpr std::string_view kWeekdayHeading = "  S  M  T  W  T  F  S    ";
constexpr std::string_view kBlockGap = "    ";  // after the seven day cells of a block
constexpr std::string_view kEmptyDayCell = "   ";
constexpr int kDayCellWidth = 3;

// The banner line: the program's name, inner spacing (one width on the printer, another in the
// file), the maker's credit of exactly 34 characters.
constexpr std::string_view kBannerProgram = "  KESTRO1.EXE V1.00";
constexpr std::string_view kSheetCredit = "Kestrel Softworks, Duncarrow, 1991";
static_assert(kSheetCredit.size() == 34);
constexpr int kPrinterBannerGap = 11;
constexpr int kFileBannerGap = 9;
// A four-digit year lands in columns 34 to 37.
constexpr int kYearLineIndent = 33;

// Each write is checked at once; the report names the line of the caller, so it tells which
// piece of the sheet failed.
void Write(platform::TextFile& file, std::string_view text,
           platform::CodeAddress where = platform::CodeAddress::here()) {
    file.WRITE(text);
    platform::IOCHECK(where);
}

void WriteNumber(platform::TextFile& file, long value, int width = 0,
                 platform::CodeAddress where = platform::CodeAddress::here()) {
    file.WRITE(value, width);
    platform::IOCHECK(where);
}

void EndLine(platform::TextFile& file,
             platform::CodeAddress where = platform::CodeAddress::here()) {
    file.WRITELN();
    platform::IOCHECK(where);
}

// The first line end closes the titles and the second leaves a blank line. The weekday line stays
// open, because WriteBands ends it just as it ends each week row.
void WriteBandHeading(platform::TextFile& file, std::int16_t month) {
    for (int j = month; j <= month + 2; ++j)
        Write(file, platform::CENTER(platform::MONTHSTRING(j), kMonthFieldWidth));
    EndLine(file);
    EndLine(file);
    for (int copy = 0; copy < 3; ++copy) Write(file, kWeekdayHeading);
}

void WriteWeekBlock(const RunState& state, platform::TextFile& file, std::int16_t month,
                    std::int16_t row) {
    for (int column = 1; column <= 7; ++column) {
        // Cells are numbered from 1, so row 0 covers 1..7 and row 5 ends at 42; row 2, column 3 is
        // cell 17. A zero marks a cell without a day, which still takes its three blanks to keep
        // the later columns aligned.
        const std::int16_t day = state.YearGrid[month][7 * row + column];
        if (day != 0) {
            WriteNumber(file, day, kDayCellWidth);
        } else {
            Write(file, kEmptyDayCell);
        }
    }
    Write(file, kBlockGap);
}

platform::PString Spaces(int count) {
    platform::PString text;
    for (int i = 0; i < count; ++i) text += ' ';
    return text;
}

void WriteBanner(platform::TextFile& file, int gap) {
    platform::PString banner(kBannerProgram);
    banner += Spaces(gap);
    banner += kSheetCredit;
    file.WRITELN(banner);
    platform::IOCHECK();
}

void WriteYearLine(const RunState& state, platform::TextFile& file) {
    Write(file, Spaces(kYearLineIndent));
    WriteNumber(file, state.ViewYear);
    EndLine(file);
}

// The one implementation behind both band row operations, writing to `destination`.
void WriteBandRow(const RunState& state, platform::TextFile& destination, std::int16_t month,
                  std::int16_t row) {
    if (row < 0) {
        WriteBandHeading(destination, month);
    } else {
        WriteWeekBlock(state, destination, month, row);
    }
}

}  // namespace

void PrintBandRow(RunState& state, std::int16_t month, std::int16_t row) {
    WriteBandRow(state, LST(), month, row);
}

void FileBandRow(RunState& state, std::int16_t month, std::int16_t row) {
    WriteBandRow(state, state.SheetFile, month, row);
}

void WriteBands(RunState& state, SheetTarget target) {
    const bool to_printer = target == SheetTarget::Printer;
    // Both operations share one signature, so the target is chosen once here; `destination` below
    // must name the same file, or line ends would part from their text.
    const auto band_row = to_printer ? PrintBandRow : FileBandRow;
    platform::TextFile& destination = to_printer ? LST() : state.SheetFile;
    // The first months run 1, 4, 7, 10; the step to 13 ends the loop. During a band CurrentMonth
    // keeps the band's first month.
    state.CurrentMonth = 1;
    while (state.CurrentMonth < 12) {
        const std::int16_t first = state.CurrentMonth;
        band_row(state, first, -1);
        EndLine(destination);
        // Six rows are needed when a 31-day month starts in the last column: 6 empty cells plus 31
        // days make 37, more than the 35 of five rows. They are written for shorter months too, so
        // bands keep one height.
        for (std::int16_t row = 0; row <= 5; ++row) {
            for (std::int16_t month = first; month <= first + 2; ++month)
                band_row(state, month, row);
            EndLine(destination);
        }
        EndLine(destination);
        EndLine(destination);
        state.CurrentMonth = static_cast<std::int16_t>(first + 3);
    }
}

// Must run before WriteBands: double-strike and emphasis are left on for the bands, and PrintYear
// calls INITPRINTER after them. The banner's own modes are switched off before the year line.
void WritePrinterHeader(const RunState& state) {
    platform::TextFile& printer = LST();
    INITPRINTER();
    EndLine(printer);
    CONDENSED();
    SUPERSCRIPT();
    WriteBanner(printer, kPrinterBannerGap);
    SUBSUPEROFF();
    CONDENSEDOFF();
    DOUBLESTRIKE();
    EMPHASIZE();
    LINEFEED(5);
    WriteYearLine(state, printer);
    LINEFEED(2);
}

void WriteFileHeader(RunState& state) {
    platform::TextFile& file = state.SheetFile;
    EndLine(file);
    WriteBanner(file, kFileBannerGap);
    for (int i = 0; i < 5; ++i) EndLine(file);
    WriteYearLine(state, file);
    EndLine(file);
    EndLine(file);
}

}  // namespace kestro
