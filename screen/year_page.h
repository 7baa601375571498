// The half-year pages of the calendar screen: January to June with the legend lines and the year
// title, and July to December over the first half (or, in the tall layout, below it).
#pragma once

#include "calendar/run_state.h"

namespace kestro {

// The year title: the year centred in six columns on row 1 from this column.
inline constexpr int kTitleColumn = 35;

// The hint line (25-row layout only), the legend, the quit hint, the year title on row 1 and the
// panels of January to June in the bands at rows 3 and 13.
void DrawFirstHalfPage(RunState& state);
// The panels of July to December: at rows 3 and 13 over the first half, or at rows 23 and 33 in
// the tall layout.
void DrawSecondHalfPage(RunState& state);

}  // namespace kestro
