// The US PC keyboard layout as BIOS key words.
#include "host/scan_codes.h"

namespace platform {
namespace {

// Scan codes of the letter keys a..z.
constexpr std::uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The other printable characters: unshifted and shifted on the same key.
struct KeyPair {
    // Both characters share one scan code, so Shift shows only in the low byte: '1' is 0231h and
    // '!' is 0221h.
    char plain, shifted;
    std::uint8_t scan;
};
constexpr KeyPair kSymbolKeys[] = {
    {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04},  {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07},  {'7', '&', 0x08}, {'8', '*', 0x09},  {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'[', '{', 0x1A},  {']', '}', 0x1B}, {';', ':', 0x27},
    {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B}, {',', '<', 0x33}, {'.', '>', 0x34},
    {'/', '?', 0x35},
};

}  // namespace

std::uint16_t KeyWordOfChar(unsigned char c) {
    switch (c) {
        case ' ': return KeyWordOf(kScanSpace, c);
        case kCharEnter: return KeyWordOf(kScanEnter, c);
        case kCharEsc: return KeyWordOf(kScanEsc, c);
        case kCharBackspace: return KeyWordOf(kScanBackspace, c);
        case kCharTab: return KeyWordOf(kScanTab, c);
        // The high byte of these four is the scan code kSymbolKeys gives the key that carries the
        // character, such as 07h, the 6 key, for ^.
        case 0x1C: return 0x2B1C;                               // Ctrl-backslash
        case 0x1D: return 0x1B1D;                               // Ctrl-]
        case 0x1E: return 0x071E;                               // Ctrl-^
        case 0x1F: return 0x0C1F;                               // Ctrl-_
        case kCharDelete: return KeyWordOf(kScanBackspace, c);  // Ctrl-Backspace
        default: break;
    }
    if (c >= 'a' && c <= 'z') return KeyWordOf(kLetterScan[c - 'a'], c);
    if (c >= 'A' && c <= 'Z') return KeyWordOf(kLetterScan[c - 'A'], c);
    // 01h is index 0, so Ctrl-C (03h) takes entry 2, 2Eh, and gives 2E03h.
    if (c >= 0x01 && c <= 0x1A) return KeyWordOf(kLetterScan[c - 1], c);  // Ctrl-A .. Ctrl-Z
    for (const KeyPair& key : kSymbolKeys) {
        if (c == static_cast<unsigned char>(key.plain) ||
            c == static_cast<unsigned char>(key.shifted))
            return KeyWordOf(key.scan, c);
    }
    // Only 00h and 80h upward get here. The result equals kCtrlBreakWord, so a caller must test
    // for it before using it as a key.
    return 0;
}

}  // namespace platform
