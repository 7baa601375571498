// Stating screens in tests: rows of text as they look (UTF-8 of the code page 437 glyphs, so a test
// writes "╒═══ January ═══╕") and, when the colours matter, rows of legend letters naming attributes.
//
//   platform::test::ExpectScreen(3, 1,
//       {"╒═ January ═╕",
//        "│Su Mo Tu We│"},
//       {"ffffttttttfff",
//        "fhhhhhhhhhhhf"});
//
// Text rows are compared over exactly as many columns as they hold characters, starting at
// `first_col` of consecutive rows from `first_row`. A row (of text or attributes) that ends in
// "|*N" is that row N times over, on N rows one after another: "│         │|*8". In an attribute row each letter is looked up in
// the legend and must equal the cell's attribute; a space means "any attribute" (so a row shorter
// than its text row leaves the rest unchecked). Cell byte 00h reads as a blank, as on screen.
// The legend is the program's (ProgramLegend, the letters the end-to-end screens use too) unless
// a test names attributes of its own: ProgramLegendWith adds letters, a Legend of its own replaces
// them (the kit's tests, whose attributes are not the program's).
// A mismatch reports every differing row with the expected and actual text (and attributes, actual
// ones shown by legend letter, '?' for one the legend lacks) side by side, then the whole screen as
// an ExpectScreen call ready to paste, its attribute rows in the legend's letters, equal rows one
// after another given once with "|*N".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/machine.h"
#include "kit/system.h"

namespace platform::test {

using Legend = std::map<char, std::uint8_t>;

// The letters of the program's attributes, from support/attribute_legend.txt: w 7, y 14, c 15,
// f 30, h 31, t 112, r 12, g 10, b 140, e 78, q 79.
const Legend& ProgramLegend();
// ProgramLegend with letters of a test's own for attributes the program does not draw (a marker
// fill); a letter the program's legend has must keep its attribute, or the test fails.
Legend ProgramLegendWith(const Legend& own);

// The kit's video memory (what the program drew, whether or not it was presented yet).
// Row `row` from `first_col` to `last_col` as UTF-8 text.
std::string ScreenRowText(int row, int first_col = 1, int last_col = kScreenColumns);
// Every row on screen (SCREENHEIGHT of them) as an ExpectScreen call ready to paste, the
// attributes by `legend`'s letters ('?' for one it lacks), for failure messages.
std::string ScreenDump(const Legend& legend = ProgramLegend());

// Compares the kit's video memory with the expectation; use with EXPECT_TRUE / ASSERT_TRUE.
::testing::AssertionResult ScreenMatches(int first_row, int first_col,
                                         const std::vector<std::string>& text,
                                         const std::vector<std::string>& attrs = {},
                                         const Legend& legend = ProgramLegend());
// The same, against a picture a machine was given (VirtualMachine::last_picture()).
::testing::AssertionResult PictureMatches(const Picture& picture, int first_row, int first_col,
                                          const std::vector<std::string>& text,
                                          const std::vector<std::string>& attrs = {},
                                          const Legend& legend = ProgramLegend());

// ScreenMatches as a non-fatal expectation reported at the caller's line.
void ExpectScreen(int first_row, int first_col, const std::vector<std::string>& text,
                  const std::vector<std::string>& attrs = {},
                  const Legend& legend = ProgramLegend(), CodeAddress where = CodeAddress::here());

}  // namespace platform::test
