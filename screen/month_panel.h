// The month panel: one month as a framed box 24 columns wide, 9 rows high.
#pragma once

#include "calendar/run_state.h"

namespace kestro {

// Draws `month` (1..12) in column slot `slot` (0..2) with its top row at `top_row`. The month
// becomes state.CurrentMonth, which the body and the day colours read. Leaves the panel's window
// current and TEXTATTR at the colour of the last day written.
void DrawMonthPanel(RunState& state, int month, int slot, int top_row);

}  // namespace kestro
