// The year sheet: the plain-text year in four bands of three months, for the printer and for files.
//
// Every write to the destination is followed by the I/O check, so the first failing write ends
// the program with the run-time error report.
#pragma once

#include <cstdint>

#include "calendar/run_state.h"

namespace kestro {

// Row < 0: the band heading of months month..month+2, the weekday line left open.
// Row 0..5: week row `row` of `month` as one 25-character block, no line end.
// Twins with one text: PrintBandRow writes it to LST, FileBandRow to state.SheetFile.
void PrintBandRow(RunState& state, std::int16_t month, std::int16_t row);
void FileBandRow(RunState& state, std::int16_t month, std::int16_t row);

// Where a sheet goes: the printer file LST (PrintBandRow) or the sheet file (FileBandRow).
enum class SheetTarget : std::uint8_t { Printer, File };

// The four bands (January, April, July, October), 11 lines each, the band text by the target's
// band row operation and the line ends to the same destination. CurrentMonth walks the bands'
// first months and holds 13 afterwards.
void WriteBands(RunState& state, SheetTarget target);

// The header up to the first band: empty line, banner, gap, year line, gap. The printer variant
// frames the banner in condensed superscript, switches the body to emphasized double-strike and
// makes its gaps with bare line feeds; the file variant uses line ends.
void WritePrinterHeader(const RunState& state);
void WriteFileHeader(RunState& state);

}  // namespace kestro
