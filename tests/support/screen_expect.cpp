// Screen expectations over the kit's video memory or a presented picture.
#include "tests/support/screen_expect.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "host/cp437.h"
#include "kit/txcrt.h"

namespace platform::test {
namespace {

// Where the cells come from: rows 1..rows, columns 1..80.
struct CellSource {
    // Rows and columns count from 1, as in ScreenCell. Going through a function lets the same
    // matching and dumping code serve live video memory and a stored picture.
    std::function<Cell(int row, int col)> at;
    int rows;
};

// Cells are read when asked for, not copied, so the screen must not change between a comparison
// and its dump.
CellSource VideoMemory() {
    return {[](int row, int col) { return ScreenCell(row, col); }, SCREENHEIGHT()};
}

// Holds the picture by reference, so the source must not outlive it.
CellSource FromPicture(const Picture& picture) {
    return {[&picture](int row, int col) {
                if (picture.cells == nullptr || row < 1 || row > picture.rows || col < 1 ||
                    col > kScreenColumns)
                    return Cell{};
                // The cells lie row after row: row 2, column 3 is index 1 * 80 + 2 = 82. Anything
                // outside the picture reads as a default cell, so an expectation that runs over
                // the edge does not read past the array.
                return picture.cells[(row - 1) * kScreenColumns + (col - 1)];
            },
            picture.rows};
}

// Splits UTF-8 text into its characters (each kept as its UTF-8 bytes).
std::vector<std::string> Characters(const std::string& utf8) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The first byte tells the length. A box line such as │ starts with 0xE2 and takes three
        // bytes, yet fills one screen cell, so counting bytes would put the columns out of step.
        const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.push_back(utf8.substr(i, len));
        i += len;
    }
    return out;
}

// Converts from the screen's code page to UTF-8, the encoding of the expected rows, so both sides
// compare as plain strings.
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

// When several letters share a value, the first in the legend's order is given. That is why
// Matches compares attribute values and uses these letters only for display.
char LetterOf(std::uint8_t attr, const Legend& legend) {
    for (const auto& [letter, value] : legend)
        if (value == attr) return letter;
    return '?';
}

// The rows with each "text|*N" written out: that row, N times over.
std::vector<std::string> Expanded(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        // "abc|*3" becomes three rows of "abc". The mark counts only when nothing but digits
        // follows it, and at least one; otherwise the row is taken as it stands, mark included.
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
        // Only the quote and the backslash need a backslash before them; box characters are pasted
        // as their UTF-8 bytes.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A screen row as an ExpectScreen text row: its glyphs, written as in a C++ string literal.
std::string TextLine(const CellSource& src, int row) {
    return Escaped(RowText(src, row, 1, kScreenColumns));
}

// A screen row as an ExpectScreen attribute row: each cell's attribute by the legend's letter.
std::string AttrLine(const CellSource& src, int row, const Legend& legend) {
    std::string letters;
    for (int col = 1; col <= kScreenColumns; ++col)
        letters += LetterOf(src.at(row, col).attr, legend);
    return letters;
}

// Equal lines one after another, as one: rows `first` to `last` (1-based) are all `line`.
struct LineRun {
    std::string line;
    int first, last;
};

std::vector<LineRun> Runs(const std::vector<std::string>& lines) {
    std::vector<LineRun> runs;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!runs.empty() && runs.back().line == lines[i]) {
            runs.back().last = static_cast<int>(i) + 1;
        } else {
            runs.push_back({lines[i], static_cast<int>(i) + 1, static_cast<int>(i) + 1});
        }
    }
    return runs;
}

// Writes runs as the rows of one of ExpectScreen's lists, each numbered, "|*N" for a run of N;
// `closing` ends the list.
void PrintRuns(std::ostringstream& out, const std::vector<LineRun>& runs, const char* closing) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const LineRun& run = runs[i];
        out << (i == 0 ? "        {\"" : "         \"") << run.line;
        if (run.last > run.first) out << "|*" << run.last - run.first + 1;
        out << '"' << (i + 1 == runs.size() ? closing : ",") << "  // " << run.first;
        if (run.last > run.first) out << '-' << run.last;
        out << '\n';
    }
}

// The whole screen as an ExpectScreen call to paste into a test: the text rows, then the
// attribute rows in the legend's letters, each row numbered; equal rows one after another as
// one row, "|*N" times over.
std::string Dump(const CellSource& src, const Legend& legend) {
    std::vector<std::string> text, attrs;
    for (int row = 1; row <= src.rows; ++row) {
        text.push_back(TextLine(src, row));
        attrs.push_back(AttrLine(src, row, legend));
    }
    std::ostringstream out;
    out << "    ExpectScreen(1, 1,\n";
    PrintRuns(out, Runs(text), "},");
    PrintRuns(out, Runs(attrs), "});");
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

// What an expected row found on the screen: the text where its text stands, and the attribute
// letters where its letters stand (blank where it leaves a column out), with each column whose
// attribute is not the letter's.
struct RowFound {
    int row = 0;
    bool text_expected = false, attrs_expected = false;
    std::string text, attrs;
    std::vector<std::string> wrong_attrs;  // "col 12: 30 not 31", "col 3: 'Z' is not in the legend"
    bool text_differs = false;
};

std::string TextFound(const CellSource& src, int row, int first_col, const std::string& want) {
    std::string got;
    const std::size_t count = Characters(want).size();
    for (std::size_t c = 0; c < count; ++c)
        got += Glyph(src.at(row, first_col + static_cast<int>(c)));
    return got;
}

void CompareAttrs(const CellSource& src, int first_col, const std::string& want,
                  const Legend& legend, RowFound& found) {
    for (std::size_t c = 0; c < want.size(); ++c) {
        const int col = first_col + static_cast<int>(c);
        const std::uint8_t actual = src.at(found.row, col).attr;
        const char letter = want[c];
        found.attrs += letter == ' ' ? ' ' : LetterOf(actual, legend);
        if (letter == ' ') continue;
        const auto meant = legend.find(letter);
        const std::string at = "col " + std::to_string(col) + ": ";
        if (meant == legend.end()) {
            found.wrong_attrs.push_back(at + "'" + letter + "' is not in the legend");
        } else if (meant->second != actual) {
            found.wrong_attrs.push_back(at + std::to_string(actual) + " not " +
                                        std::to_string(meant->second));
        }
    }
}

// Compares the expected rows, from `first_row` and `first_col`, with the screen: the rows that
// differ.
std::vector<RowFound> DifferingRows(const CellSource& src, int first_row, int first_col,
                                    const std::vector<std::string>& text,
                                    const std::vector<std::string>& attrs, const Legend& legend) {
    std::vector<RowFound> differing;
    for (std::size_t i = 0; i < std::max(text.size(), attrs.size()); ++i) {
        RowFound found;
        found.row = first_row + static_cast<int>(i);
        if (i < text.size()) {
            found.text_expected = true;
            found.text = TextFound(src, found.row, first_col, text[i]);
            found.text_differs = found.text != text[i];
        }
        if (i < attrs.size()) {
            found.attrs_expected = true;
            CompareAttrs(src, first_col, attrs[i], legend, found);
        }
        if (found.text_differs || !found.wrong_attrs.empty()) differing.push_back(found);
    }
    return differing;
}

// Writes what a differing row expected and found.
void PrintRow(std::ostringstream& report, const RowFound& found, const std::string& text,
              const std::string& attrs) {
    char label[24];
    std::snprintf(label, sizeof label, "row %2d ", found.row);
    if (found.text_differs) {
        report << label << "text  expected |" << text << "|\n"
               << "              actual |" << found.text << "|\n";
    }
    if (!found.wrong_attrs.empty()) {
        report << label << "attrs expected |" << attrs << "|\n"
               << "              actual |" << found.attrs << "|  ('?' = not in the legend)\n"
               << "             ";
        for (const std::string& wrong : found.wrong_attrs) report << ' ' << wrong << ';';
        report << "\n";
    }
}

::testing::AssertionResult Matches(const CellSource& src, int first_row, int first_col,
                                   const std::vector<std::string>& text_rows,
                                   const std::vector<std::string>& attr_rows,
                                   const Legend& legend) {
    const std::vector<std::string> text = Expanded(text_rows);
    const std::vector<std::string> attrs = Expanded(attr_rows);
    const std::vector<RowFound> differing = DifferingRows(src, first_row, first_col, text, attrs,
                                                          legend);
    if (differing.empty()) return ::testing::AssertionSuccess();
    std::ostringstream report;
    for (const RowFound& found : differing) {
        const auto i = static_cast<std::size_t>(found.row - first_row);
        PrintRow(report, found, found.text_expected ? text[i] : "",
                 found.attrs_expected ? attrs[i] : "");
    }
    return ::testing::AssertionFailure()
           << "screen differs from row " << first_row << ", column " << first_col << ":\n"
           << report.str()
           << "the whole screen (attributes by the legend's letters, '?' for none):\n"
           << Dump(src, legend);
}

}  // namespace

// Reads the file once, on first use. As a local static it is also ready for callers that run
// before main, such as a legend defined at namespace scope in a test. If the reading throws, the
// next call tries again.
const Legend& ProgramLegend() {
    static const Legend legend = ReadProgramLegend();
    return legend;
}

Legend ProgramLegendWith(const Legend& own) {
    Legend legend = ProgramLegend();
    for (const auto& [letter, attr] : own) {
        // emplace does not replace an entry. A letter the program already has is accepted when
        // both values agree; otherwise the test fails and the program's value stays.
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
    // Records the failure at the place given in `where` instead of here. It does not stop the
    // test, so later expectations still run.
    if (!result) ADD_FAILURE_AT(where.file, where.line) << result.message();
}

}  // namespace platform::test
