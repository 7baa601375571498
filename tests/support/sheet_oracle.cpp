/*
 * Builds the expected text of a year sheet and checks output against it byte for byte. Body lays
 * out the twelve months, FileSheetLines sets the banner and year line above them, and
 * PrinterStream wraps the same body in printer codes. ConsumeWholeSheets goes the other way: it
 * reads a year out of the bytes, builds that year's sheet and compares. Nothing is kept between
 * calls.
 */
#include "tests/support/sheet_oracle.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "calendar/year_grid.h"

namespace sheet_oracle {

namespace {

using namespace std::chrono;

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
constexpr const char* kCredit = "Kestrel Softworks, Duncarrow, 1991";

// `text` must not be longer than `width`, or the unsigned subtraction wraps. An odd blank goes to
// the right: "January" in 24 columns gets 8 before it and 9 after.
std::string Centered(const std::string& text, std::size_t width) {
    const std::size_t left = (width - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(width - text.size() - left, ' ');
}

// Week row `row` (0..5) of a month laid out Sunday first, as 7 cells of 3 columns and 4 spaces.
std::string WeekBlock(int year, int month, int row) {
    const year_month_day first{std::chrono::year{year},
                               std::chrono::month{static_cast<unsigned>(month)}, day{1}};
    const unsigned offset = weekday{sys_days{first}}.c_encoding();  // 0 = Sunday
    const unsigned last = static_cast<unsigned>(
        year_month_day_last{first.year(), month_day_last{first.month()}}.day());
    std::string block;
    for (unsigned column = 0; column < 7; ++column) {
        // Cells before the 1st come out below 1 and those after the month's end above `last`; both
        // are left blank. With the 1st on a Wednesday (offset 3), row 0 starts at -2 and reaches 1
        // in column 3, and row 5 starts at 33.
        const long number = static_cast<long>(row) * 7 + column - offset + 1;
        if (number >= 1 && number <= static_cast<long>(last)) {
            const std::string digits = std::to_string(number);
            block += std::string(3 - digits.size(), ' ') + digits;
        } else {
            block += "   ";
        }
    }
    return block + "    ";
}

// Four quarters of 11 lines each, 44 in all. Six week rows are always laid out, since a 31-day
// month starting on Saturday needs 37 cells; shorter months leave blank rows, which keeps the
// height fixed.
std::vector<std::string> Body(int year) {
    std::vector<std::string> lines;
    for (int m = 1; m <= 10; m += 3) {
        std::string heading;
        // Names are centred in 24 columns while the week blocks below are 25 wide, so the two
        // widths are not interchangeable.
        for (int j = m; j < m + 3; ++j) heading += Centered(kMonthNames[j - 1], 24);
        lines.push_back(heading);
        lines.emplace_back();
        std::string letters;
        for (int j = 0; j < 3; ++j) letters += "  S  M  T  W  T  F  S    ";
        lines.push_back(letters);
        for (int row = 0; row < 6; ++row) {
            std::string week;
            for (int j = m; j < m + 3; ++j) week += WeekBlock(year, j, row);
            lines.push_back(week);
        }
        lines.emplace_back();
        lines.emplace_back();
    }
    return lines;
}

std::string YearLine(int year) { return std::string(33, ' ') + std::to_string(year); }

}  // namespace

std::vector<std::string> FileSheetLines(int year) {
    std::vector<std::string> lines = {
        "", std::string("  KESTRO1.EXE V1.00") + std::string(9, ' ') + kCredit};
    for (int i = 0; i < 5; ++i) lines.emplace_back();
    lines.push_back(YearLine(year));
    lines.emplace_back();
    lines.emplace_back();
    for (auto& line : Body(year)) lines.push_back(line);
    return lines;
}

std::vector<std::string> PrintedPageLines(int year) {
    std::vector<std::string> lines = FileSheetLines(year);
    lines[1] = std::string("  KESTRO1.EXE V1.00") + std::string(11, ' ') + kCredit;
    return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines, std::size_t first, std::size_t last) {
    std::string text;
    // The last line gets its CR LF too, and a `last` past the end is cut to the number of lines.
    for (std::size_t i = first; i < last && i < lines.size(); ++i) text += lines[i] + "\r\n";
    return text;
}

std::string FileSheet(int year) {
    const auto lines = FileSheetLines(year);
    return JoinCrLf(lines, 0, lines.size());
}

std::string PrinterStream(int year) {
    const auto body = Body(year);
    std::string s = "\x1b@\r\n";
    s += "\x1b\x0f";
    // The explicit length keeps the NUL, which is the argument of ESC S; a plain literal would end
    // before it.
    s += std::string("\x1bS\0", 3);
    s += std::string("  KESTRO1.EXE V1.00") + std::string(11, ' ') + kCredit + "\r\n";
    // Superscript and condensed print go off before double-strike and bold go on. The literal is
    // split because E is a hex digit and would otherwise be read as part of \x1b.
    s += "\x1bT\x12\x1bG\x1b"
         "E";
    s += std::string(5, '\n');
    s += YearLine(year) + "\r\n";
    s += std::string(2, '\n');
    s += JoinCrLf(body, 0, body.size());
    // These bring the stream to 66 line feeds, counted from the one after the opening reset.
    s += std::string(12, '\n');
    s += "\a\a\x1b@";
    return s;
}

// The year on the year line of a sheet starting at `from` (33 blanks, then the year), 0 if none.
int YearOfSheetAt(const std::string& bytes, std::size_t from) {
    // The search may run past a damaged sheet into a later one; the full comparison in
    // ConsumeWholeSheets catches that.
    const std::size_t at = bytes.find(std::string(33, ' '), from);
    if (at == std::string::npos || at + 37 > bytes.size()) return 0;
    int year = 0;
    for (std::size_t i = at + 33; i < at + 37; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return 0;
        year = year * 10 + (bytes[i] - '0');
    }
    return year;
}

// On failure `pos` stays at the start of the first sheet that did not match, with the sheets
// before it already taken.
bool ConsumeWholeSheets(const std::string& bytes, std::size_t& pos, bool printer_variant_allowed) {
    while (pos < bytes.size()) {
        const int year = YearOfSheetAt(bytes, pos);
        if (!kestro::IsSupportedYear(year)) return false;
        bool matched = false;
        for (int variant = printer_variant_allowed ? 0 : 1; variant < 2 && !matched; ++variant) {
            const std::string sheet = variant == 0 ? PrinterStream(year) : FileSheet(year);
            // compare cuts its range at the end of `bytes`, so a truncated sheet is simply
            // unequal.
            if (bytes.compare(pos, sheet.size(), sheet) == 0) {
                pos += sheet.size();
                matched = true;
            }
        }
        if (!matched) return false;
    }
    return true;
}

bool WholeSheets(const std::string& bytes, bool printer_variant_allowed) {
    std::size_t pos = 0;
    return ConsumeWholeSheets(bytes, pos, printer_variant_allowed);
}

std::string DataPath(const std::string& name) {
    return (std::filesystem::path(KESTRO1_TESTS_DIR) / "data" / name).string();
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sheet_oracle
