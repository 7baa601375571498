// The glyph a terminal shows for a code page 437 byte: its Unicode character in a UTF-8 locale,
// else a plain ASCII look-alike (frames as + - = |, arrows as ^ v < >, shades as #, letters with
// accents as the bare letter), so the calendar stays readable on any terminal.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::terminal {

// The glyphs a terminal gets.
enum class GlyphSet : std::uint8_t {
    Unicode,  // a UTF-8 locale: each glyph its Unicode character
    Ascii,    // any other locale: the ASCII look-alikes
    // A UTF-8 terminal that draws East Asian ambiguous-width characters (the frames, the arrows)
    // two cells wide but its line-drawing set one cell wide (width_probe.h): the lines from that
    // set, everything else beyond ASCII as its ASCII look-alike. Where the set is as wide, or not
    // known to be narrow, such a terminal gets Ascii.
    Narrow,
};

// Whether the locale's characters are UTF-8, by the name of the locale of character types (the
// first set and not empty of LC_ALL, LC_CTYPE and LANG): yes for a name whose codeset says UTF-8
// (C.UTF-8, en_US.utf8), no for C and POSIX (and no name at all); none where the name does not
// say (en_US, de_DE@euro), which only the C library's locale files can tell.
std::optional<bool> Utf8ByLocaleName(const char* name);

// Whether glyphs go out as UTF-8: by the locale's name where it says, else as the C library reads
// the locale (it is set for character types only then: the program formats its dates, numbers
// and messages itself, so the locale decides nothing else).
bool LocaleIsUtf8();

// The ASCII character that best stands in for the code page 437 byte `ch`: itself for printable
// ASCII, a blank for 00h, '?' where nothing fits.
char AsciiLookAlike(std::uint8_t ch);

// The character to draw: Unicode (Cp437ToUnicode) when `unicode`, else AsciiLookAlike.
char32_t GlyphOf(std::uint8_t ch, bool unicode);

// The VT100 line-drawing letter (terminfo's acsc) of a box-drawing character: 'q' for a
// horizontal line, 'x' a vertical one, 'l' 'k' 'm' 'j' the corners from the top left clockwise
// but the bottom ones swapped as the VT100 has them, 't' 'u' 'w' 'v' the tees, 'n' the cross;
// single and double lines alike. 0 for every other character.
char LineDrawingLetter(std::uint8_t ch);

}  // namespace platform::terminal
