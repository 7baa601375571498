// The options: --help and -h give a short usage, --version the version and copyright. They are
// printed on standard output, without a terminal and without touching the screen. Any other
// argument that starts with "-" is refused as an unknown option, on standard error with exit
// status 2, the terminal untouched. An argument that does not start with "-" keeps its rule: the
// first letter of the first argument picks the mode, and any other letter clears the screen and
// ends.
#pragma once

#include <string>

namespace kestro {

// The exit status of a refused command line, as the GNU tools end on a misused option.
inline constexpr int kExitUsage = 2;

// What the command line asks before the program runs.
struct CommandLineAnswer {
    enum class Kind : unsigned char {
        Run,     // no option: the program runs in the mode of the first argument
        Print,   // `text` goes to standard output, the program ends with 0
        Refuse,  // `text`, one line, goes to standard error, the program ends with kExitUsage
    };
    Kind kind = Kind::Run;
    std::string text;
};

// The first argument of argv[1..argc-1] that starts with "-" decides: an option is answered, any
// other is refused. Without one the program runs.
CommandLineAnswer AnswerTo(int argc, const char* const argv[]);

}  // namespace kestro
