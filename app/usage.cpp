/*
 * Turns the command line into a finished answer before any terminal is opened. AnswerTo looks
 * through the arguments and returns one of the two fixed texts, a one-line refusal, or the default
 * answer that lets the program run. Nothing is printed here: main picks the stream and the exit
 * status from the answer's kind. Text typed by the user enters an answer only through Shown.
 */
#include "app/usage.h"

#include <cstdio>
#include <string_view>

namespace kestro {

namespace {

// The numbers and the default path are typed out by hand, so a change to the kExit constants or
// kDefaultFile in shell.h, or to kExitUsage, must be repeated here.
constexpr std::string_view kUsage =
    "Usage: kestro1 [S | P | F]\n"
    "       kestro1 --help | -h | --version\n"
    "\n"
    "The twelve months of any year from 1901 to 2099 as framed month panels, the\n"
    "year sheet printed on LPT1 or written to a text file.\n"
    "\n"
    "Modes, by the first letter of the first argument, in either case:\n"
    "  S  the calendar screen at this year (also with no argument)\n"
    "  P  print this year on LPT1, then end\n"
    "  F  ask for a path, write this year to that text file, then end\n"
    "  Any other first letter clears the screen and ends with status 0; an\n"
    "  argument that starts with - and is no option is refused with status 2.\n"
    "\n"
    "Keys on the calendar screen:\n"
    "  Up, Right   next year            Down, Left  previous year\n"
    "  Home        this year            M           25 rows or 43/50 rows\n"
    "  P           print the year       F           write the year to a file\n"
    "  Esc         leave                Ctrl-C      end at once\n"
    "  Any other key turns to the other half of the year.\n"
    "\n"
    "Files: the path typed at the prompt is upper-cased, so /tmp/cal.txt writes\n"
    "  /tmp/CAL.TXT; C:\\RUVAVADU.TXT, the default, is RUVAVADU.TXT in the directory\n"
    "  the program was started in; an empty path writes to standard output.\n"
    "\n"
    "Environment: KESTRO1_LPT1 what LPT1 is: a device, FIFO, printer file or CUPS\n"
    "  destination (else the default CUPS destination, /dev/lp0, /dev/usb/lp0);\n"
    "  KESTRO1_LPT1_TIMEOUT the seconds a printer may take nothing (30); NO_COLOR\n"
    "  no colours; TERM the terminal type; a UTF-8 locale (LANG, LC_ALL) for the\n"
    "  frame and arrow glyphs.\n"
    "\n"
    "Exit status: 0 done; 1 no usable terminal; 2 an unknown option; 91 P: the\n"
    "  printer was not ready; 92 F: the file could not be created; 93 F: cancelled\n"
    "  at the prompt or the overwrite question; 255 Ctrl-C; 128 + N after signal N\n"
    "  (129 SIGHUP, 143 SIGTERM); otherwise the number of a run-time error (101 disk\n"
    "  full, ...).\n"
    "\n"
    "More in the manual: man kestro1\n";

// KESTRO1_VERSION must expand to a string literal, since it is joined to its neighbours at compile
// time.
constexpr std::string_view kVersion = "kestro1 " KESTRO1_VERSION
                                      "\n"
                                      "Copyright (C) 2026 The KESTRO1 developers\n";

// The argument as it may stand on a terminal: the bytes that a terminal takes for a control (C0,
// DEL, and C1 as UTF-8 writes it) are written as \ooo, so no argument can move the cursor or
// change the screen's modes.
std::string Shown(std::string_view argument) {
    std::string shown;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // Where char is signed, a byte such as 0xC2 would be negative and pass the test for less
        // than 0x20, so UTF-8 letters would be escaped too.
        const auto byte = static_cast<unsigned char>(argument[i]);
        // The bytes C2 9B become \302\233, while C2 A9, a printable character, is copied
        // unchanged. The length test comes first so that the next byte is read only if there is
        // one.
        const bool c1 = byte == 0xC2 && i + 1 < argument.size() &&
                        static_cast<unsigned char>(argument[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(argument[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            const std::size_t length = c1 ? 2 : 1;
            for (std::size_t j = 0; j < length; ++j) {
                // Room for the backslash, three octal digits and the terminating zero; a byte is
                // at most \377.
                char octal[5];
                std::snprintf(octal, sizeof octal, "\\%03o",
                              static_cast<unsigned char>(argument[i + j]));
                shown += octal;
            }
            // The loop's own ++i takes the last step, so a two-byte control moves on by two in
            // all.
            i += length - 1;
        } else {
            shown += argument[i];
        }
    }
    return shown;
}

}  // namespace

CommandLineAnswer AnswerTo(int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Mode letters and empty arguments are passed over, so "P --help" still prints the usage.
        if (!argument.starts_with('-')) continue;
        if (argument == "--help" || argument == "-h") {
            return {CommandLineAnswer::Kind::Print, std::string(kUsage)};
        }
        if (argument == "--version") {
            return {CommandLineAnswer::Kind::Print, std::string(kVersion)};
        }
        // A lone "-" or "--" ends here as well.
        return {CommandLineAnswer::Kind::Refuse,
                "kestro1: unrecognized option '" + Shown(argument) + "'; try 'kestro1 --help'\n"};
    }
    return {};
}

}  // namespace kestro
