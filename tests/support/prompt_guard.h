// Random keys at the path prompt, kept inside drive C:. Storms and fuzzers type anything, and an
// accepted path is opened on the host: a separator could lead out of the test's own directory
// (the real shell offers "C:\RUVAVADU.TXT", whose first two characters a storm might delete).
// So at the prompt no separator is typed, and the first key of a prompt whose offered path holds
// a separator either keeps it whole (Enter, ESC, Ctrl-Break) or types a character, which replaces
// it. Every path a guarded storm accepts is then a plain name in drive C:.
#pragma once

#include <cstdint>

#include "host/machine.h"

namespace prompt_guard {

// True when the picture shows the file export's path prompt on its message row.
bool PathPromptShown(const platform::Picture& picture);

// The key to give the prompt instead of `word`. `first_key` is true for the first key of a prompt,
// `offered_path_has_separator` when the path it offers may hold one (the real shell's default).
std::uint16_t GuardedKey(std::uint16_t word, bool first_key, bool offered_path_has_separator);

}  // namespace prompt_guard
