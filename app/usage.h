// The three arguments that ask about the program instead of running it: --help and -h give a
// short usage, --version the version. They are printed on standard output, without a terminal
// and without touching the screen. Every other argument keeps its rule: its first letter picks
// the mode, and any other letter clears the screen and ends.
#pragma once

#include <string_view>

namespace kestro {

// The text to print for the first argument, or an empty view when it asks nothing.
std::string_view AnswerTo(std::string_view first_argument);

}  // namespace kestro
