// The file export: the path prompt, the overwrite question and the year sheet written to a file.
#pragma once

#include "calendar/run_state.h"
#include "output/job_outcome.h"

namespace kestro {

// The path prompt on the message row, the overwrite question when the file exists, then the file
// variant of the sheet at state.OutputPath; state.DOFILE keeps the outcome of the prompt.
// Done (also for the empty path, standard output), Cancelled (prompt cancelled, overwrite
// declined) or NotCreated (after the error line, whose key stays waiting).
JobOutcome SaveYearToFile(RunState& state);

}  // namespace kestro
