// Code page 437 to Unicode.
#include "host/cp437.h"

#include <iterator>

namespace platform {
namespace {

// 00h-1Fh: the glyphs the PC shows for the control bytes (00h as a blank).
// clang-format off
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// clang-format on

// 80h-FFh.
// clang-format off
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

}  // namespace

// The tables hold only 00h-1Fh and 80h-FFh. From 20h to 7Eh the byte already equals its Unicode
// code, so 41h returns U+0041, and no byte value lies outside the branches.
char32_t Cp437ToUnicode(std::uint8_t ch) {
    if (ch < 0x20) return kLow[ch];
    if (ch == 0x7F) return 0x2302;  // ⌂
    if (ch >= 0x80) return kHigh[ch - 0x80];
    return ch;
}

// Cuts the code into groups of six bits, the lowest in the last byte, while the lead byte's high
// bits tell the length: U+2302 becomes E2 8C 82. No NUL is written, so the caller must use the
// returned count.
std::size_t EncodeUtf8(char32_t cp, char (&out)[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void AppendUtf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, EncodeUtf8(cp, bytes));
}

void AppendCp437Utf8(std::string& out, std::uint8_t ch) { AppendUtf8(out, Cp437ToUnicode(ch)); }

// Searches kHigh from the front, so U+00E9 at index 2 gives 82h. The glyphs of kLow are not
// searched: U+263A returns false. On failure `ch` keeps its old value.
bool Cp437OfUnicode(char32_t cp, std::uint8_t& ch) {
    for (std::size_t i = 0; i < std::size(kHigh); ++i) {
        if (kHigh[i] == cp) {
            ch = static_cast<std::uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

namespace {

// Decodes the UTF-8 character at the front of `text` and takes it away; false (and one byte
// taken) when the bytes there are not UTF-8 (a stray continuation, a cut sequence, an overlong
// form, a surrogate or a code beyond U+10FFFF).
bool TakeUtf8(std::string_view& text, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t minimum = 0;
    // A stray continuation byte, C0h, C1h and F5h-FFh match no branch, so `length` stays 0 and the
    // test below refuses them.
    if (lead < 0x80) {
        length = 1;
        cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1FU, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0FU, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07U, minimum = 0x10000;
    }
    // Tested before the loop, so a sequence cut off by the end of the text is never read past that
    // end.
    bool valid = length > 0 && length <= text.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        valid = (next & 0xC0U) == 0x80U;
        cp = (cp << 6) | (next & 0x3FU);
    }
    // `minimum` catches the longer overlong forms: E0 80 AF decodes to 2Fh, below 800h, and is
    // refused.
    valid = valid && cp >= minimum && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    // Dropping just one byte on failure lets a good character behind a broken lead survive: E2 41
    // fails once, then yields "A".
    text.remove_prefix(valid ? length : 1);
    return valid;
}

}  // namespace

// Each call takes at least one byte, so a loop that runs until `utf8` is empty ends. A whole euro
// sign gives one "?", but its first two bytes alone, E2 82, give two.
std::uint8_t TakeCp437OfUtf8(std::string_view& utf8) {
    char32_t cp = 0;
    std::uint8_t ch = '?';
    if (TakeUtf8(utf8, cp)) {
        // ASCII has to be settled here, because Cp437OfUnicode knows only the bytes from 80h up.
        if (cp < 0x80) {
            ch = static_cast<std::uint8_t>(cp);
        } else if (!Cp437OfUnicode(cp, ch)) {
            ch = '?';
        }
    }
    return ch;
}

}  // namespace platform
