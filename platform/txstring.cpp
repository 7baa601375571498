// TXSTRING.
#include "platform/txstring.h"

#include <cstdio>

namespace platform {

// Only a to z change; accented letters of the code page pass through as they are.
char UPCASE(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

PString STUPCASE(std::string_view text) {
    PString out(text);
    for (std::size_t i = 0; i < out.length(); ++i) out[i] = UPCASE(out[i]);
    return out;
}

PString LONG2STR(long value) {
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%ld", value);
    return PString(std::string_view(digits, static_cast<std::size_t>(n)));
}

PString CENTER(std::string_view text, int width) {
    const int len = static_cast<int>(text.size());
    // Text as wide as the field or wider comes back without blanks and is not cut to `width`.
    if (len >= width) return PString(text);
    // An odd blank goes to the right: "abc" in 8 gets 2 before and 3 after.
    const int before = (width - len) / 2;
    PString out;
    for (int i = 0; i < before; ++i) out += ' ';
    out += text;
    while (static_cast<int>(out.length()) < width) out += ' ';
    return out;
}

}  // namespace platform
