// Code page 437, the PC's character set, as Unicode: how a cell's byte is shown on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character shown for a code page 437 byte. 00h shows as a blank; 01h-1Fh and 7Fh are
// the PC's graphic glyphs (☺ ☻ ♥ ... ⌂), not control characters.
char32_t Cp437ToUnicode(std::uint8_t ch);

// Appends the UTF-8 form of the glyph of `ch` to `out`.
void AppendCp437Utf8(std::string& out, std::uint8_t ch);

// The UTF-8 form of the Unicode character `cp` in `out` (1 to 4 bytes); returns the byte count.
std::size_t EncodeUtf8(char32_t cp, char (&out)[4]);

// Appends the UTF-8 form of the Unicode character `cp` to `out`.
void AppendUtf8(std::string& out, char32_t cp);

// The code page 437 byte (80h-FFh) whose glyph is the Unicode character `cp` beyond ASCII; false
// when code page 437 has no such character (€, –).
bool Cp437OfUnicode(char32_t cp, std::uint8_t& ch);

// Takes the first character of UTF-8 text from the host (a file name) off `utf8` and returns it
// in code page 437, for the screen: ASCII as it is, another character as its code page 437 byte,
// and "?" for a character code page 437 lacks and for each byte that is not UTF-8. `utf8` is not
// empty.
std::uint8_t TakeCp437OfUtf8(std::string_view& utf8);

}  // namespace platform
