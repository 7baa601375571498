// A whole-number setting from the environment (ESCDELAY, KESTRO1_LPT1_TIMEOUT).
#pragma once

#include <optional>

namespace platform {

// The variable `name` as a number from 0 to `largest`, written in decimal digits alone; none when
// it is unset, empty, larger, or anything else, so the caller keeps its default.
std::optional<int> NumberFromEnvironment(const char* name, int largest);

}  // namespace platform
