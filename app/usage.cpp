/*
 * Keeps the usage and version texts as compile-time constants and picks one by comparing the
 * program's first argument. main asks here before it opens the terminal machine; a non-empty
 * answer is printed and ends the process, an empty one lets the calendar start.
 */
#include "app/usage.h"

namespace kestro {

namespace {

// The years, the default path and statuses 91 to 93 are typed out here, so a change to kFirstYear,
// kLastYear, kDefaultFile or the kExit constants needs the same change in this text.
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
    "  Any other first letter clears the screen and ends with status 0.\n"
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
    "Exit status: 0 done; 1 no usable terminal; 91 P: the printer was not ready;\n"
    "  92 F: the file could not be created; 93 F: cancelled at the prompt or the\n"
    "  overwrite question; 255 Ctrl-C; 128 + N after signal N (129 SIGHUP, 143\n"
    "  SIGTERM); otherwise the number of a run-time error (101 disk full, ...).\n"
    "\n"
    "More in the manual: man kestro1\n";

// KESTRO1_VERSION must be a macro that expands to a string literal, since it is joined to its
// neighbours at compile time.
constexpr std::string_view kVersion = "kestro1 " KESTRO1_VERSION " (KESTRO1.EXE V1.00)\n";

}  // namespace

// The returned view points into static storage, so it stays valid after the call.
std::string_view AnswerTo(std::string_view first_argument) {
    // Whole-string, case-sensitive matches: "-H" or "--help=all" falls through to the empty
    // answer.
    if (first_argument == "--help" || first_argument == "-h") return kUsage;
    if (first_argument == "--version") return kVersion;
    // "P" ends here and goes on to the shell as a mode.
    return {};
}

}  // namespace kestro
