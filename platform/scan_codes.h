// The BIOS key words of a US PC keyboard, shared by the machines that turn host input into keys.
#pragma once

#include <cstdint>

namespace platform {

// The key word (scan code in the high byte, character in the low byte) a US PC keyboard gives for
// the ASCII character `c`: letters of both cases, digits, punctuation, space 3920h, Enter 1C0Dh,
// ESC 011Bh, Backspace 0E08h, Tab 0F09h, and the Ctrl-letters 01h-1Ah with the letter's scan code
// (Ctrl-A 1E01h). 0 when the keyboard has no such key.
std::uint16_t KeyWordOfChar(unsigned char c);

}  // namespace platform
