// PrintYear: the year on view to the printer on LPT1, or an error line when it is not ready.
#pragma once

#include "calendar/run_state.h"
#include "output/job_outcome.h"

namespace kestro {

// Done, or PrinterNotReady after the error line (the key that dismissed it stays waiting).
JobOutcome PrintYear(RunState& state);

}  // namespace kestro
