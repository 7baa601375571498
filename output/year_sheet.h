// The year sheet: the plain-text year in four bands of three months, for the printer and for files.
#pragma once

#include <cstdint>

#include "app/run_state.h"
#include "platform/system.h"

namespace kestro {

// Row < 0: the band heading of months month..month+2, the weekday line left open.
// Row 0..5: week row `row` of `month` as one 25-character block, no line end.
void PrintBandRow(RunState& state, std::int16_t month, std::int16_t row);  // to LST
void FileBandRow(RunState& state, std::int16_t month, std::int16_t row);   // to SheetFile

}  // namespace kestro
