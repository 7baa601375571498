// The letter case of host names, as DOS compares file names: only the ASCII letters a-z and A-Z
// have a case (the kit's UPCASE changes the same letters); every other byte is itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when `a` and `b` differ at most in the case of the letters a-z: how file names typed at the
// path prompt, which upper-cases them so, are matched against a directory.
constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}

}  // namespace platform
