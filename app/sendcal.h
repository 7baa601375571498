// SENDCAL, the calendar driver: owns the run state, and shows, prints or files the year.
#pragma once

#include <cstdint>
#include <string_view>

#include "output/job_outcome.h"

namespace kestro {

// Returns how the job of mode P or F ended; Done in screen mode, whose jobs report on the screen.
JobOutcome SENDCAL(std::string_view mode, std::int16_t year, std::string_view default_file);

// True for the mode letters the program knows: "S" (screen), "P" (print) and "F" (file).
bool IsKnownMode(std::string_view mode);

}  // namespace kestro
