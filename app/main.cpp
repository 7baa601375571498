// KESTRO1 on the terminal: the program shell run on the terminal machine.
#include <clocale>
#include <cstdio>

#include "app/shell.h"
#include "platform/system.h"
#include "platform/terminal/terminal_machine.h"

int main(int argc, char** argv) {
    // The locale decides one thing only, how glyphs are encoded (UTF-8 or ASCII look-alikes):
    // the program formats its dates, numbers and messages itself.
    std::setlocale(LC_CTYPE, "");
    platform::terminal::TerminalMachine machine;
    char why[256] = {};
    if (!machine.open(why, sizeof why)) {
        std::fprintf(stderr, "kestro1: %s\n", why);
        return 1;
    }
    return platform::RunProgram(machine, argc, argv, kestro::KESTRO1);
}
