// Typed characters as PC keys.
#include "terminal/terminal_keys.h"

#include "host/cp437.h"
#include "host/scan_codes.h"

namespace platform::terminal {
namespace {

constexpr std::uint16_t kBackspaceWord = KeyWordOf(kScanBackspace, kCharBackspace);

}  // namespace

std::optional<HostKey> HostKeyOfCharacter(char32_t ch) {
    if (ch == kCharCtrlC) return HostKey{kCtrlBreakWord, true};
    if (ch == kCharBackspace || ch == kCharDelete) return HostKey{kBackspaceWord, false};
    if (ch < 0x80) {
        const std::uint16_t word = KeyWordOfChar(static_cast<unsigned char>(ch));
        if (word == 0) return std::nullopt;
        return HostKey{word, false};
    }
    // Beyond ASCII: the code page 437 byte of that glyph, with scan code 0.
    std::uint8_t code = 0;
    if (Cp437OfUnicode(ch, code)) return HostKey{code, false};
    return std::nullopt;
}

std::uint16_t AltKeyWordOf(char32_t ch) {
    // Alt with a letter gives the letter key's scan code and character 0.
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
        return ExtendedKeyWord(
            static_cast<std::uint8_t>(KeyWordOfChar(static_cast<unsigned char>(ch)) >> 8));
    }
    if (ch >= '1' && ch <= '9')
        return ExtendedKeyWord(static_cast<std::uint8_t>(kScanAlt1 + (ch - '1')));
    if (ch == '0') return ExtendedKeyWord(kScanAlt0);
    if (ch == '-') return ExtendedKeyWord(kScanAltMinus);
    if (ch == '=') return ExtendedKeyWord(kScanAltEquals);
    return 0;
}

}  // namespace platform::terminal
