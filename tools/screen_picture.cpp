// screen_picture: runs KESTRO1 on the virtual machine and writes its first calendar page as an SVG
// picture, cell for cell, so the README shows exactly what the program draws.
//
//     screen_picture [OUTPUT.svg]        (default docs/screen.svg)
//
// The clock is fixed on a day of the first half-year, so the page shows today's blinking cell and
// the marked days of January to June; the run ends at the first key wait, the clock line drawn.
// Colours are the 16 of the PC text screen, glyphs those of code page 437, blink an SVG animation.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "app/shell.h"
#include "host/cp437.h"
#include "kit/system.h"
#include "virtual_machine/virtual_machine.h"

namespace {

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 19;
constexpr int kFontSize = 16;
constexpr int kBaseline = 14;  // from the top of a cell; rows as tall as the box glyphs

// The VGA text-mode palette in the PC's colour order.
constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

const char* Foreground(std::uint8_t attr) { return kPalette[attr & 0x0F]; }
const char* Background(std::uint8_t attr) { return kPalette[(attr >> 4) & 0x07]; }
bool Blinks(std::uint8_t attr) { return (attr & 0x80) != 0; }

// The UTF-8 text of a cell's glyph, escaped for XML (00h shows as a blank).
std::string Glyph(std::uint8_t ch) {
    switch (platform::Cp437ToUnicode(ch)) {
        case U'&': return "&amp;";
        case U'<': return "&lt;";
        case U'>': return "&gt;";
        default: break;
    }
    std::string out;
    platform::AppendCp437Utf8(out, ch);
    return out;
}

bool Blank(std::uint8_t ch) { return ch == 0 || ch == ' ' || ch == 0xFF; }

// One row: a rectangle per run of equal background, then a <text> per run of equal attribute
// that shows anything, stretched to exactly its cells so every font keeps the grid.
void WriteRow(std::ostream& svg, const platform::Cell* cells, int row) {
    const int y = row * kCellHeight;
    for (int col = 0; col < platform::kScreenColumns;) {
        int end = col + 1;
        while (end < platform::kScreenColumns &&
               (cells[end].attr & 0x70) == (cells[col].attr & 0x70)) {
            ++end;
        }
        if ((cells[col].attr & 0x70) != 0) {
            svg << "<rect x=\"" << col * kCellWidth << "\" y=\"" << y << "\" width=\""
                << (end - col) * kCellWidth << "\" height=\"" << kCellHeight << "\" fill=\""
                << Background(cells[col].attr) << "\"/>\n";
        }
        col = end;
    }
    for (int col = 0; col < platform::kScreenColumns;) {
        int end = col + 1;
        while (end < platform::kScreenColumns && cells[end].attr == cells[col].attr) ++end;
        int first = col, last = end;
        while (first < last && Blank(cells[first].ch)) ++first;
        while (last > first && Blank(cells[last - 1].ch)) --last;
        if (first < last) {
            const std::uint8_t attr = cells[col].attr;
            svg << "<text x=\"" << first * kCellWidth << "\" y=\"" << y + kBaseline
                << "\" textLength=\"" << (last - first) * kCellWidth
                << "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" << Foreground(attr) << "\">";
            for (int c = first; c < last; ++c) svg << Glyph(cells[c].ch);
            if (Blinks(attr)) {
                svg << "<animate attributeName=\"opacity\" values=\"1;0\" dur=\"1s\" "
                       "calcMode=\"discrete\" repeatCount=\"indefinite\"/>";
            }
            svg << "</text>\n";
        }
        col = end;
    }
}

void WriteSvg(std::ostream& svg, const platform::Picture& picture) {
    const int width = platform::kScreenColumns * kCellWidth;
    const int height = picture.rows * kCellHeight;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" width=\"" << width
        << "\" height=\"" << height << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
        << "<title>KESTRO1: the calendar screen, first half of 1991</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"" << kPalette[0] << "\"/>\n"
        << "<g font-family=\"'DejaVu Sans Mono', 'Cascadia Mono', Consolas, 'Liberation Mono', "
           "monospace\" font-size=\""
        << kFontSize << "\">\n";
    for (int row = 0; row < picture.rows; ++row) {
        WriteRow(svg, picture.cells + row * platform::kScreenColumns, row);
    }
    svg << "</g>\n</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "docs/screen.svg";

    platform::VirtualMachine machine(platform::DisplayType::VGA);
    machine.set_clock({.year = 1991, .month = 3, .day = 8, .hour = 14, .minute = 25, .second = 36});
    const int ending = RunProgram(machine, kestro::KESTRO1);
    if (ending != platform::VirtualMachine::kScriptEnded) {
        std::cerr << "screen_picture: the program ended (exit code " << ending
                  << ") before it waited on its first page\n";
        return 1;
    }
    const platform::Picture& picture = machine.last_picture();
    if (picture.cells == nullptr) {
        std::cerr << "screen_picture: the program presented no picture\n";
        return 1;
    }

    std::ofstream svg(output, std::ios::binary | std::ios::trunc);
    WriteSvg(svg, picture);
    svg.close();
    if (!svg) {
        std::cerr << "screen_picture: cannot write " << output << '\n';
        return 1;
    }
    std::cout << "wrote " << output << '\n';
    return 0;
}
