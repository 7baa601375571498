// The file export: the path prompt, the overwrite question and the year sheet written to a file.
#pragma once

#include <cstdint>
#include <string_view>

#include "calendar/run_state.h"
#include "output/job_outcome.h"
#include "platform/pstring.h"

namespace kestro {

// Outcome of the last path prompt: true when the user accepted the path.
extern bool DOFILE;

void PromptForPath(std::string_view prompt, platform::PString& path, std::uint8_t prompt_row,
                   std::uint8_t prompt_column, std::uint8_t max_length, std::uint8_t field_width,
                   bool& accepted);
// Done (also for the empty path, standard output), Cancelled (prompt cancelled, overwrite
// declined) or NotCreated (after the error line, whose key stays waiting).
JobOutcome SaveYearToFile(RunState& state);

}  // namespace kestro
