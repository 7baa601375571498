// The glyph a terminal shows for a code page 437 byte: its Unicode character in a UTF-8 locale,
// else a plain ASCII look-alike (frames as + - = |, arrows as ^ v < >, shades as #, letters with
// accents as the bare letter), so the calendar stays readable on any terminal.
#pragma once

#include <cstdint>

namespace platform::terminal {

// The ASCII character that best stands in for the code page 437 byte `ch`: itself for printable
// ASCII, a blank for 00h, '?' where nothing fits.
char AsciiLookAlike(std::uint8_t ch);

// The character to draw: Unicode (Cp437ToUnicode) when `unicode`, else AsciiLookAlike.
char32_t GlyphOf(std::uint8_t ch, bool unicode);

}  // namespace platform::terminal
