// TXSTRING.
#include "kit/txstring.h"

#include <algorithm>
#include <cstring>

#include "host/ascii_case.h"
#include "host/cp437.h"

namespace platform {

char UPCASE(char c) { return AsciiUpper(c); }

PString Utf8ToCp437(std::string_view utf8) {
    PString out;
    while (!utf8.empty() && out.length() < PString::kCapacity)
        out += static_cast<char>(TakeCp437OfUtf8(utf8));
    return out;
}

PString STUPCASE(std::string_view text) {
    PString out(text);
    for (std::size_t i = 0; i < out.length(); ++i) out[i] = UPCASE(out[i]);
    return out;
}

// Digits written from the right, without printf's format interpreter: the clock line converts
// six numbers a second.
std::string_view DecimalField::of_any(long value, int width) {
    char* const end = text_ + sizeof text_;
    char* first = end;
    // The magnitude as unsigned, so that the most negative long converts too.
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                        : static_cast<unsigned long>(value);
    do {
        *--first = static_cast<char>('0' + magnitude % 10UL);
        magnitude /= 10UL;
    } while (magnitude != 0UL);
    if (value < 0) *--first = '-';
    // Blanks before, as far as the field's first 255 characters reach.
    const long digits = end - first;
    if (width > digits) {
        const long blanks = std::min(width - digits, static_cast<long>(PString::kCapacity));
        char* const start = first - blanks;
        while (first != start) *--first = ' ';
    }
    return {first, std::min(static_cast<std::size_t>(end - first), PString::kCapacity)};
}

PString LONG2STR(long value) {
    DecimalField digits;
    return PString(digits.of(value));
}

PString CENTER(std::string_view text, int width) {
    const int len = static_cast<int>(text.size());
    if (len >= width) return PString(text);
    // The blanks and the text laid out in room of their own, cut as a string of the kit is.
    char field[PString::kCapacity];
    const auto shown = static_cast<std::size_t>(std::min(width, static_cast<int>(sizeof field)));
    const auto before = static_cast<std::size_t>((width - len) / 2);
    std::memset(field, ' ', shown);
    if (before < shown)
        std::memcpy(field + before, text.data(), std::min(text.size(), shown - before));
    return PString(std::string_view(field, shown));
}

}  // namespace platform
