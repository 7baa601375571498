// KESTRO1 on the terminal: the program shell run on the terminal machine, or the answer to
// --help, -h and --version, or the refusal of an unknown option.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/shell.h"
#include "app/usage.h"
#include "kit/system.h"
#include "terminal/terminal_machine.h"

namespace {

// The answer on standard output; a failed write is reported, not passed for success.
int PrintAnswer(std::string_view answer) {
    const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
    if (std::fflush(stdout) == 0 && written) return 0;
    std::fprintf(stderr, "kestro1: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const kestro::CommandLineAnswer answer = kestro::AnswerTo(argc, argv);
    switch (answer.kind) {
        case kestro::CommandLineAnswer::Kind::Print: return PrintAnswer(answer.text);
        case kestro::CommandLineAnswer::Kind::Refuse:
            std::fputs(answer.text.c_str(), stderr);
            return kestro::kExitUsage;
        case kestro::CommandLineAnswer::Kind::Run: break;
    }
    // The locale decides one thing only, how glyphs are encoded (UTF-8 or ASCII look-alikes),
    // which the terminal machine finds out (terminal_glyphs.h): the program formats its dates,
    // numbers and messages itself.
    platform::terminal::TerminalMachine machine;
    char why[256] = {};
    if (!machine.open(why, sizeof why)) {
        std::fprintf(stderr, "kestro1: %s\n", why);
        return 1;
    }
    const int code = machine.exit_status(
        platform::RunProgram(machine, argc, argv, kestro::KESTRO1));
    machine.process_ends();
    return code;
}
