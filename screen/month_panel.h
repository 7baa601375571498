// The month panel: one month as a framed box 24 columns wide, 9 rows high.
#pragma once

#include "calendar/run_state.h"

namespace kestro {

// Draws month m (= state.CurrentMonth) in column slot k (0..2) with its top row at t.
void DrawMonthPanel(RunState& state, int m, int k, int t);
// The six week rows of CurrentMonth through the console output, and the leap-year label.
void DrawMonthBody(RunState& state);

}  // namespace kestro
