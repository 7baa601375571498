// A typed character as a PC key: what the characters the terminal sends mean as BIOS key words
// (scan code in the high byte, character in the low byte) or a Ctrl-Break, alone and with Alt.
// Pure functions, so the whole mapping is tested without a terminal; the escape sequences of the
// other keys are in key_sequences.h.
#pragma once

#include <cstdint>
#include <optional>

#include "host/machine.h"

namespace platform::terminal {

// The key of a character typed: ASCII by the US keyboard (KeyWordOfChar), Ctrl-C as a Ctrl-Break,
// DEL and BS as Backspace, a character of code page 437 beyond ASCII as scan code 0 and its code
// (as Alt and the keypad digits give it on a PC). Nothing for a character code page 437 lacks.
std::optional<HostKey> HostKeyOfCharacter(char32_t ch);

// The key word of Alt with a character: Alt-A 1E00h ... Alt-Z 2C00h (either case), Alt-1 7800h
// ... Alt-0 8100h, Alt-- 8200h, Alt-= 8300h. 0 for any other character.
std::uint16_t AltKeyWordOf(char32_t ch);

}  // namespace platform::terminal
