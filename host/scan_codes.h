// The BIOS key words of a US PC keyboard: the scan codes and characters the program, the kit's
// line editor and the machines that turn host input into keys agree on.
//
// A key word holds the scan code in its high byte and the character in its low byte. An extended
// key (a cursor key, a function key) has the character 0; the grey cursor keys of an enhanced
// keyboard have E0h there instead.
#pragma once

#include <cstdint>

namespace platform {

// Scan codes of the keys that carry a character the program or the editor acts on.
inline constexpr std::uint8_t kScanEsc = 0x01;
inline constexpr std::uint8_t kScanBackspace = 0x0E;
inline constexpr std::uint8_t kScanTab = 0x0F;
inline constexpr std::uint8_t kScanEnter = 0x1C;
inline constexpr std::uint8_t kScanSpace = 0x39;

// Scan codes of the extended keys.
inline constexpr std::uint8_t kScanF1 = 0x3B;  // F1 .. F10 are 3Bh .. 44h
inline constexpr std::uint8_t kScanF10 = 0x44;
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanPgUp = 0x49;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanPgDn = 0x51;
inline constexpr std::uint8_t kScanIns = 0x52;
inline constexpr std::uint8_t kScanDel = 0x53;
inline constexpr std::uint8_t kScanCtrlLeft = 0x73;
inline constexpr std::uint8_t kScanCtrlRight = 0x74;
inline constexpr std::uint8_t kScanCtrlEnd = 0x75;
inline constexpr std::uint8_t kScanCtrlPgDn = 0x76;
inline constexpr std::uint8_t kScanCtrlHome = 0x77;
inline constexpr std::uint8_t kScanCtrlPgUp = 0x84;
// Alt with the digit keys and the two keys right of them (the top row): Alt-1 .. Alt-9 are
// 78h .. 80h, Alt-0 81h, Alt-- 82h, Alt-= 83h.
inline constexpr std::uint8_t kScanAlt1 = 0x78;
inline constexpr std::uint8_t kScanAlt0 = 0x81;
inline constexpr std::uint8_t kScanAltMinus = 0x82;
inline constexpr std::uint8_t kScanAltEquals = 0x83;

// Characters of the keys above (the low byte of their key words).
inline constexpr std::uint8_t kCharCtrlC = 0x03;  // the byte a terminal sends for Ctrl-C
inline constexpr std::uint8_t kCharBackspace = 0x08;
inline constexpr std::uint8_t kCharTab = 0x09;
inline constexpr std::uint8_t kCharEnter = 0x0D;  // CR
inline constexpr std::uint8_t kCharEsc = 0x1B;
inline constexpr std::uint8_t kCharDelete = 0x7F;    // Ctrl-Backspace
inline constexpr std::uint8_t kCharGreyKey = 0xE0;   // the character of a grey cursor key
inline constexpr std::uint8_t kCharExtended = 0x00;  // the character of any other extended key

// The key word Ctrl-Break leaves in the key buffer.
inline constexpr std::uint16_t kCtrlBreakWord = 0x0000;

constexpr std::uint16_t KeyWordOf(std::uint8_t scan, std::uint8_t character) {
    return static_cast<std::uint16_t>((scan << 8) | character);
}
constexpr std::uint16_t ExtendedKeyWord(std::uint8_t scan) { return KeyWordOf(scan, 0); }
constexpr std::uint8_t ScanOf(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }
constexpr std::uint8_t CharOf(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }

// The key word (scan code in the high byte, character in the low byte) a US PC keyboard gives for
// the ASCII character `c`: letters of both cases, digits, punctuation, space 3920h, Enter 1C0Dh,
// ESC 011Bh, Backspace 0E08h, Tab 0F09h, and the Ctrl-letters 01h-1Ah with the letter's scan code
// (Ctrl-A 1E01h). 0 when the keyboard has no such key.
std::uint16_t KeyWordOfChar(unsigned char c);

}  // namespace platform
