// TXSTRING, the kit's string helpers.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/pstring.h"

namespace platform {

PString STUPCASE(std::string_view text);  // a..z become A..Z, nothing else changes
char UPCASE(char c);           // a..z become A..Z, as the host's names compare (ascii_case.h)
PString LONG2STR(long value);  // decimal digits, a leading "-" when negative, no blanks

namespace detail {
// The numbers 0 to 99 right-aligned in three places ("  0" .. " 99"), each with the place of its
// first digit: the short fields.
struct ShortField {
    char text[3];
    std::uint8_t first_digit;
};
inline constexpr auto kShortFields = [] {
    std::array<ShortField, 100> fields{};
    for (std::size_t v = 0; v < fields.size(); ++v) {
        const auto digit = [](std::size_t d) { return static_cast<char>('0' + d); };
        fields[v] = {{' ', v < 10 ? ' ' : digit(v / 10), digit(v % 10)},
                     static_cast<std::uint8_t>(v < 10 ? 2 : 1)};
    }
    return fields;
}();
}  // namespace detail

// LONG2STR's digits after blanks that fill `width` characters, cut as a string of the kit is
// (the console's numbers): in room of its own, no string of the kit made for them. The text
// stays valid as long as the field.
class DecimalField {
public:
    std::string_view of(long value, int width = 0) {
        // The days and the short fields of the screens, 0 to 99 in at most three places: the
        // tail of their entry in the table, with nothing to convert.
        if (value >= 0 && value < 100 && width <= 3) {
            const detail::ShortField& field = detail::kShortFields[static_cast<std::size_t>(value)];
            // From the first digit, or from as many blanks in front of it as `width` asks for.
            const long first = std::min<long>(field.first_digit, 3L - width);
            return {field.text + first, static_cast<std::size_t>(3 - first)};
        }
        return of_any(value, width);
    }

private:
    std::string_view of_any(long value, int width);

    char text_[PString::kCapacity + 24];  // written from the right, as far as the field needs
};
// `text` padded with blanks to `width`: (width - length) div 2 blanks in front, the rest after;
// `text` itself when it is not shorter than `width`; cut at 255 characters, as every string of the
// kit is.
PString CENTER(std::string_view text, int width);

// UTF-8 text from the host (a file name) in code page 437, for the screen, cut as a string of the
// kit is: each character as TakeCp437OfUtf8 (cp437.h) gives it.
PString Utf8ToCp437(std::string_view utf8);

// The port's own counterpart of UPCASE for the kit's insides (the date pictures, the editor's
// lower-case option): A..Z become a..z, nothing else changes.
inline char LowerCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace platform
