// An independent model of the year sheet for tests: the calendar comes from <chrono>, the layout
// from the sheet's description; of the program's code only the range of years it supports.
#pragma once

#include <string>
#include <vector>

namespace sheet_oracle {

// The 54 lines of the file variant for `year`, without line ends.
std::vector<std::string> FileSheetLines(int year);
// The 54 lines the printer prints for `year` (the banner spaced as on the printer), without line
// ends or control codes.
std::vector<std::string> PrintedPageLines(int year);
// Lines [first, last) each followed by CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines, std::size_t first, std::size_t last);
// The file variant as bytes.
std::string FileSheet(int year);
// The whole ESC/P stream that printing `year` sends to LPT1.
std::string PrinterStream(int year);

// Checking output that should hold whole sheets only (storms and fuzzers):
// The year on the year line of a sheet starting at `from` (33 blanks, then four digits), 0 if none.
int YearOfSheetAt(const std::string& bytes, std::size_t from);
// Takes whole sheets of supported years (the file variant, and with `printer_variant_allowed` the
// printer stream) off `bytes` from `pos`, moving `pos` past them; false when what follows is not
// a whole sheet.
bool ConsumeWholeSheets(const std::string& bytes, std::size_t& pos, bool printer_variant_allowed);
// True when `bytes` is whole sheets from its start to its end (no bytes are no sheets).
bool WholeSheets(const std::string& bytes, bool printer_variant_allowed);

// The golden data directory of the tests and a whole file's bytes ("" when it cannot be read).
std::string DataPath(const std::string& name);
std::string ReadWholeFile(const std::string& path);

}  // namespace sheet_oracle
