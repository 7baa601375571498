// The year sheet text, one implementation for the printer file LST and the sheet file.
#include "output/year_sheet.h"

#include "app/credits.h"
#include "platform/txdate.h"
#include "platform/txstring.h"
#include "printer/printu.h"

namespace kestro {

namespace {

constexpr int kMonthFieldWidth = 24;
constexpr std::string_view kWeekdayHeading = "  S  M  T  W  T  F  S    ";
constexpr std::string_view kBlockGap = "    ";  // after the seven day cells of a block
constexpr std::string_view kEmptyDayCell = "   ";
constexpr int kDayCellWidth = 3;

// Each write is checked at once; the report names the line of the caller, so it tells which
// piece of the sheet failed.
void Write(kit::TextFile& file, std::string_view text, kit::CodeAddress where = kit::CodeAddress::here()) {
    file.WRITE(text);
    kit::IOCHECK(where);
}

void WriteNumber(kit::TextFile& file, long value, int width = 0,
                 kit::CodeAddress where = kit::CodeAddress::here()) {
    file.WRITE(value, width);
    kit::IOCHECK(where);
}

void EndLine(kit::TextFile& file, kit::CodeAddress where = kit::CodeAddress::here()) {
    file.WRITELN();
    kit::IOCHECK(where);
}

void WriteBandHeading(kit::TextFile& file, std::int16_t month) {
    for (int j = month; j <= month + 2; ++j) Write(file, kit::CENTER(kit::MONTHSTRING(j), kMonthFieldWidth));
    EndLine(file);
    EndLine(file);
    for (int copy = 0; copy < 3; ++copy) Write(file, kWeekdayHeading);
}

void WriteWeekBlock(const RunState& state, kit::TextFile& file, std::int16_t month, std::int16_t row) {
    for (int column = 1; column <= 7; ++column) {
        const std::int16_t day = state.YearGrid[month][7 * row + column];
        if (day != 0) {
            WriteNumber(file, day, kDayCellWidth);
        } else {
            Write(file, kEmptyDayCell);
        }
    }
    Write(file, kBlockGap);
}

kit::PString Spaces(int count) {
    kit::PString text;
    for (int i = 0; i < count; ++i) text += ' ';
    return text;
}

void WriteBanner(kit::TextFile& file, int gap) {
    kit::PString banner(kBannerProgram);
    banner += Spaces(gap);
    banner += kSheetCredit;
    file.WRITELN(banner);
    kit::IOCHECK();
}

void WriteYearLine(const RunState& state, kit::TextFile& file) {
    Write(file, Spaces(kYearLineIndent));
    WriteNumber(file, state.ViewYear);
    EndLine(file);
}

}  // namespace

void WriteBandRow(const RunState& state, kit::TextFile& destination, std::int16_t month,
                  std::int16_t row) {
    if (row < 0) {
        WriteBandHeading(destination, month);
    } else {
        WriteWeekBlock(state, destination, month, row);
    }
}

void PrintBandRow(RunState& state, std::int16_t month, std::int16_t row) {
    WriteBandRow(state, LST(), month, row);
}

void FileBandRow(RunState& state, std::int16_t month, std::int16_t row) {
    WriteBandRow(state, state.SheetFile, month, row);
}

void WriteBands(RunState& state, BandRowWriter band_row, kit::TextFile& destination) {
    state.CurrentMonth = 1;
    while (state.CurrentMonth < 12) {
        const std::int16_t first = state.CurrentMonth;
        band_row(state, first, -1);
        EndLine(destination);
        for (std::int16_t row = 0; row <= 5; ++row) {
            for (std::int16_t month = first; month <= first + 2; ++month) band_row(state, month, row);
            EndLine(destination);
        }
        EndLine(destination);
        EndLine(destination);
        state.CurrentMonth = static_cast<std::int16_t>(first + 3);
    }
}

void WritePrinterHeader(const RunState& state) {
    kit::TextFile& printer = LST();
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
    kit::TextFile& file = state.SheetFile;
    EndLine(file);
    WriteBanner(file, kFileBannerGap);
    for (int i = 0; i < 5; ++i) EndLine(file);
    WriteYearLine(state, file);
    EndLine(file);
    EndLine(file);
}

}  // namespace kestro
