#include "terminal/terminal_glyphs.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>

#include "host/cp437.h"

namespace platform::terminal {
namespace {

// The name of the locale of character types as setlocale(LC_CTYPE, "") would take it, nullptr
// when none is set.
const char* CharacterLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return nullptr;
}

// Look-alikes of the glyphs 80h-FFh: accented letters as their letter, box drawing as + - = |,
// shades and blocks as #, the rest as the nearest sign or '?'.
constexpr char kHighHalf[129] =
    "CueaaaaceeeiiiAA"   // 80-8F
    "EaAooouuyOUcLYPf"   // 90-9F
    "aiounNao?--//!<>"   // A0-AF
    "###|++++++|+++++"   // B0-BF
    "++++-++++++++=++"   // C0-CF
    "+++++++++++#####"   // D0-DF
    "aBGpSsutFTOd8fen"   // E0-EF
    "=+><||/~o..vn2# ";  // F0-FF
static_assert(sizeof kHighHalf == 129);

// The line-drawing letters of B3h-DAh, the box-drawing characters of code page 437.
constexpr int kFirstBoxCharacter = 0xB3, kLastBoxCharacter = 0xDA;
constexpr char kLineLetters[41] =
    "xuuukkuxkjjjk"     // B3-BF
    "mvwtqnttmlvwtqnv"  // C0-CF
    "vwwmmllnnjl";      // D0-DA
static_assert(sizeof kLineLetters == kLastBoxCharacter - kFirstBoxCharacter + 2);

}  // namespace

std::optional<bool> Utf8ByLocaleName(const char* name) {
    if (name == nullptr || *name == '\0') return false;  // the C locale
    if (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return false;
    // language[_territory][.codeset][@modifier]: the codeset with case and punctuation set
    // aside, as the C library compares codesets.
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) return std::nullopt;
    std::string codeset;
    for (const char* c = dot + 1; *c != '\0' && *c != '@'; ++c) {
        if (*c >= 'A' && *c <= 'Z') codeset += static_cast<char>(*c - 'A' + 'a');
        if ((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')) codeset += *c;
    }
    if (codeset == "utf8") return true;
    return std::nullopt;
}

bool LocaleIsUtf8() {
    // A name that says needs no reading of the locale files (the aliases, the character tables).
    if (const auto by_name = Utf8ByLocaleName(CharacterLocaleName())) return *by_name;
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

char AsciiLookAlike(std::uint8_t ch) {
    if (ch == 0x00) return ' ';
    if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
    switch (ch) {
        case 0x18: return '^';  // arrows up, down, right, left
        case 0x19: return 'v';
        case 0x1A: return '>';
        case 0x1B: return '<';
        case 0x1E: return '^';  // triangles up, down, right, left
        case 0x1F: return 'v';
        case 0x10: return '>';
        case 0x11: return '<';
        case 0x07: return '.';  // bullet
        case 0x09: return 'o';
        case 0x7F: return '^';  // house
        default: break;
    }
    if (ch < 0x80) return '*';  // the other glyphs of 01h-1Fh: faces, suits, notes ...
    return kHighHalf[ch - 0x80];
}

char32_t GlyphOf(std::uint8_t ch, bool unicode) {
    if (unicode) return Cp437ToUnicode(ch);
    return static_cast<char32_t>(static_cast<unsigned char>(AsciiLookAlike(ch)));
}

char LineDrawingLetter(std::uint8_t ch) {
    if (ch < kFirstBoxCharacter || ch > kLastBoxCharacter) return 0;
    return kLineLetters[ch - kFirstBoxCharacter];
}

}  // namespace platform::terminal
