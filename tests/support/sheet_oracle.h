// An independent model of the year sheet for tests: the calendar comes from <chrono>, the layout
// from the sheet's description, nothing from the program's own code.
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

// The golden data directory of the tests and a whole file's bytes ("" when it cannot be read).
std::string DataPath(const std::string& name);
std::string ReadWholeFile(const std::string& path);

}  // namespace sheet_oracle
