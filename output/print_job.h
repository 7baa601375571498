// PrintYear: the year on view to the printer on LPT1, or an error line when it is not ready.
#pragma once

#include "calendar/run_state.h"

namespace kestro {

void PrintYear(RunState& state);

}  // namespace kestro
