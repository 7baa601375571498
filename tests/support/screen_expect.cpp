// Screen expectations over the kit's video memory or a presented picture.
#include "support/screen_expect.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/txcrt.h"

namespace platform::test {
namespace {

// Where the cells come from: rows 1..rows, columns 1..80.
struct CellSource {
    std::function<Cell(int row, int col)> at;
    int rows;
};

CellSource VideoMemory() {
    return {[](int row, int col) { return ScreenCell(row, col); }, SCREENHEIGHT()};
}

CellSource FromPicture(const Picture& picture) {
    return {[&picture](int row, int col) {
                if (picture.cells == nullptr || row < 1 || row > picture.rows || col < 1 ||
                    col > kScreenColumns)
                    return Cell{};
                return picture.cells[(row - 1) * kScreenColumns + (col - 1)];
            },
            picture.rows};
}

// Splits UTF-8 text into its characters (each kept as its UTF-8 bytes).
std::vector<std::string> Characters(const std::string& utf8) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.push_back(utf8.substr(i, len));
        i += len;
    }
    return out;
}

std::string Glyph(const Cell& cell) {
    std::string out;
    AppendCp437Utf8(out, cell.ch);
    return out;
}

std::string RowText(const CellSource& src, int row, int first_col, int last_col) {
    std::string out;
    for (int col = first_col; col <= last_col; ++col) out += Glyph(src.at(row, col));
    return out;
}

char LetterOf(std::uint8_t attr, const Legend& legend) {
    for (const auto& [letter, value] : legend)
        if (value == attr) return letter;
    return '?';
}

// The rows with each "text|*N" written out: that row, N times over.
std::vector<std::string> Expanded(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        const std::size_t mark = row.rfind("|*");
        const bool repeats = mark != std::string::npos && mark + 2 < row.size() &&
                             row.find_first_not_of("0123456789", mark + 2) == std::string::npos;
        const int times = repeats ? std::stoi(row.substr(mark + 2)) : 1;
        out.insert(out.end(), static_cast<std::size_t>(times), repeats ? row.substr(0, mark) : row);
    }
    return out;
}

// The text as the inside of a C++ string literal.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The whole screen as an ExpectScreen call to paste into a test: the text rows, then the
// attribute rows in the legend's letters, each row numbered; equal rows one after another as
// one row, "|*N" times over.
std::string Dump(const CellSource& src, const Legend& legend) {
    const auto line_of = [&](int pass, int row) {
        if (pass == 0) return Escaped(RowText(src, row, 1, kScreenColumns));
        std::string letters;
        for (int col = 1; col <= kScreenColumns; ++col)
            letters += LetterOf(src.at(row, col).attr, legend);
        return letters;
    };
    std::ostringstream out;
    out << "    ExpectScreen(1, 1,\n";
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 1; row <= src.rows;) {
            const std::string line = line_of(pass, row);
            int last = row;
            while (last < src.rows && line_of(pass, last + 1) == line) ++last;
            out << (row == 1 ? "        {\"" : "         \"") << line;
            if (last > row) out << "|*" << last - row + 1;
            out << '"' << (last == src.rows ? (pass == 0 ? "}," : "});") : ",") << "  // " << row;
            if (last > row) out << '-' << last;
            out << '\n';
            row = last + 1;
        }
    }
    return out.str();
}

Legend ReadProgramLegend() {
    const auto path = std::filesystem::path(KESTRO1_TESTS_DIR) / "support" / "attribute_legend.txt";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    Legend legend;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        char letter = 0;
        int attr = 0;
        fields >> letter >> attr;
        legend[letter] = static_cast<std::uint8_t>(attr);
    }
    return legend;
}

::testing::AssertionResult Matches(const CellSource& src, int first_row, int first_col,
                                   const std::vector<std::string>& text_rows,
                                   const std::vector<std::string>& attr_rows,
                                   const Legend& legend) {
    const std::vector<std::string> text = Expanded(text_rows);
    const std::vector<std::string> attrs = Expanded(attr_rows);
    std::ostringstream report;
    bool ok = true;
    const std::size_t rows = std::max(text.size(), attrs.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const int row = first_row + static_cast<int>(i);
        char label[24];
        std::snprintf(label, sizeof label, "row %2d ", row);
        if (i < text.size()) {
            const std::vector<std::string> want = Characters(text[i]);
            std::string got;
            for (std::size_t c = 0; c < want.size(); ++c)
                got += Glyph(src.at(row, first_col + static_cast<int>(c)));
            if (got != text[i]) {
                ok = false;
                report << label << "text  expected |" << text[i] << "|\n"
                       << "              actual |" << got << "|\n";
            }
        }
        if (i < attrs.size()) {
            std::string got, details;
            for (std::size_t c = 0; c < attrs[i].size(); ++c) {
                const int col = first_col + static_cast<int>(c);
                const std::uint8_t actual = src.at(row, col).attr;
                const char letter = attrs[i][c];
                got += letter == ' ' ? ' ' : LetterOf(actual, legend);
                if (letter == ' ') continue;
                const auto found = legend.find(letter);
                char detail[64];
                if (found == legend.end()) {
                    std::snprintf(detail, sizeof detail, " col %d: '%c' is not in the legend;", col,
                                  letter);
                    details += detail;
                } else if (found->second != actual) {
                    std::snprintf(detail, sizeof detail, " col %d: %u not %u;", col, actual,
                                  found->second);
                    details += detail;
                }
            }
            if (!details.empty()) {
                ok = false;
                report << label << "attrs expected |" << attrs[i] << "|\n"
                       << "              actual |" << got << "|  ('?' = not in the legend)\n"
                       << "             " << details << "\n";
            }
        }
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "screen differs from row " << first_row << ", column " << first_col << ":\n"
           << report.str()
           << "the whole screen (attributes by the legend's letters, '?' for none):\n"
           << Dump(src, legend);
}

}  // namespace

const Legend& ProgramLegend() {
    static const Legend legend = ReadProgramLegend();
    return legend;
}

Legend ProgramLegendWith(const Legend& own) {
    Legend legend = ProgramLegend();
    for (const auto& [letter, attr] : own) {
        const auto [at, added] = legend.emplace(letter, attr);
        if (!added && at->second != attr) {
            ADD_FAILURE() << "legend letter '" << letter << "' is the program's attribute "
                          << int(at->second) << ", not " << int(attr);
        }
    }
    return legend;
}

std::string ScreenRowText(int row, int first_col, int last_col) {
    return RowText(VideoMemory(), row, first_col, last_col);
}

std::string ScreenDump(const Legend& legend) { return Dump(VideoMemory(), legend); }

::testing::AssertionResult ScreenMatches(int first_row, int first_col,
                                         const std::vector<std::string>& text,
                                         const std::vector<std::string>& attrs,
                                         const Legend& legend) {
    return Matches(VideoMemory(), first_row, first_col, text, attrs, legend);
}

::testing::AssertionResult PictureMatches(const Picture& picture, int first_row, int first_col,
                                          const std::vector<std::string>& text,
                                          const std::vector<std::string>& attrs,
                                          const Legend& legend) {
    return Matches(FromPicture(picture), first_row, first_col, text, attrs, legend);
}

void ExpectScreen(int first_row, int first_col, const std::vector<std::string>& text,
                  const std::vector<std::string>& attrs, const Legend& legend, CodeAddress where) {
    const ::testing::AssertionResult result = ScreenMatches(first_row, first_col, text, attrs,
                                                            legend);
    if (!result) ADD_FAILURE_AT(where.file, where.line) << result.message();
}

}  // namespace platform::test
