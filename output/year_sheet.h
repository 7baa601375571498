// The year sheet: the plain-text year in four bands of three months, for the printer and for files.
//
// Every write to the destination is followed by the I/O check, so the first failing write ends
// the program with the run-time error report.
#pragma once

#include <cstdint>
#include <string_view>

#include "calendar/run_state.h"
#include "platform/text_file.h"

namespace kestro {

// Row < 0: the band heading of months month..month+2, the weekday line left open.
// Row 0..5: week row `row` of `month` as one 25-character block, no line end.
void PrintBandRow(RunState& state, std::int16_t month, std::int16_t row);  // to LST
void FileBandRow(RunState& state, std::int16_t month, std::int16_t row);   // to SheetFile

// The one implementation behind both band row operations, writing to `destination`.
void WriteBandRow(const RunState& state, platform::TextFile& destination, std::int16_t month,
                  std::int16_t row);

// The band row operation of one destination (PrintBandRow or FileBandRow).
using BandRowWriter = void (*)(RunState&, std::int16_t, std::int16_t);

// The four bands (January, April, July, October), 11 lines each, with `band_row` writing the
// band text and `destination` taking the line ends. CurrentMonth walks the bands' first months
// and holds 13 afterwards.
void WriteBands(RunState& state, BandRowWriter band_row, platform::TextFile& destination);

// The header up to the first band: empty line, banner, gap, year line, gap. The printer variant
// frames the banner in condensed superscript, switches the body to emphasized double-strike and
// makes its gaps with bare line feeds; the file variant uses line ends.
void WritePrinterHeader(const RunState& state);
void WriteFileHeader(RunState& state);

// The banner texts ("  KESTRO1.EXE V1.00", inner spacing, the maker's credit).
inline constexpr std::string_view kBannerProgram = "  KESTRO1.EXE V1.00";
// The maker's credit that ends the banner line; exactly 34 characters.
inline constexpr std::string_view kSheetCredit = "Kestrel Softworks, Duncarrow, 1991";
static_assert(kSheetCredit.size() == 34);
inline constexpr int kPrinterBannerGap = 11;
inline constexpr int kFileBannerGap = 9;
inline constexpr int kYearLineIndent = 33;

}  // namespace kestro
