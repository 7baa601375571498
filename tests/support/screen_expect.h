// Stating screens in tests: rows of text as they look (UTF-8 of the code page 437 glyphs, so a test
// writes "╒═══ January ═══╕") and, when the colours matter, rows of legend letters naming attributes.
//
//   platform::test::ExpectScreen(3, 1,
//       {"╒═ January ═╕",
//        "│Su Mo Tu We│"},
//       {"aaaabbbbbbbaa",
//        "a          a"},
//       {{'a', 30}, {'b', 31}});
//
// Text rows are compared over exactly as many columns as they hold characters, starting at
// `first_col` of consecutive rows from `first_row`. In an attribute row each letter is looked up in
// the legend and must equal the cell's attribute; a space means "any attribute" (so a row shorter
// than its text row leaves the rest unchecked). Cell byte 00h reads as a blank, as on screen.
// A mismatch reports every differing row with the expected and actual text (and attributes, actual
// ones shown by legend letter, '?' for one the legend lacks) side by side, then the whole screen.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/system.h"

namespace platform::test {

using Legend = std::map<char, std::uint8_t>;

// The kit's video memory (what the program drew, whether or not it was presented yet).
// Row `row` from `first_col` to `last_col` as UTF-8 text.
std::string ScreenRowText(int row, int first_col = 1, int last_col = kScreenColumns);
// Every row on screen (SCREENHEIGHT of them), numbered, for failure messages.
std::string ScreenDump();

// Compares the kit's video memory with the expectation; use with EXPECT_TRUE / ASSERT_TRUE.
::testing::AssertionResult ScreenMatches(int first_row, int first_col,
                                         const std::vector<std::string>& text,
                                         const std::vector<std::string>& attrs = {},
                                         const Legend& legend = {});
// The same, against a picture a machine was given (VirtualMachine::last_picture()).
::testing::AssertionResult PictureMatches(const Picture& picture, int first_row, int first_col,
                                          const std::vector<std::string>& text,
                                          const std::vector<std::string>& attrs = {},
                                          const Legend& legend = {});

// ScreenMatches as a non-fatal expectation reported at the caller's line.
void ExpectScreen(int first_row, int first_col, const std::vector<std::string>& text,
                  const std::vector<std::string>& attrs = {}, const Legend& legend = {},
                  CodeAddress where = CodeAddress::here());

}  // namespace platform::test
