// Terminal input as PC keys: what ncurses reads from the terminal becomes BIOS key words (scan
// code in the high byte, character in the low byte) or a Ctrl-Break. Pure functions, so the whole
// mapping is tested without a terminal.
//
// Input comes in bursts: everything the terminal had sent when the machine looked, in order. A
// lone Esc is an Esc only when nothing follows it in the same burst (ncurses has already waited
// ESCDELAY for the rest of a sequence); Esc followed at once by more input is an Alt chord or an
// escape sequence that ncurses did not know, never an Esc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace platform::terminal {

// One thing get_wch returned: a function key code (KEY_CODE_YES: KEY_UP ...) or a character.
struct TerminalEvent {
    bool function_key = false;
    std::uint32_t value = 0;
};

// The codes ncurses gave the extended keys of this terminal (kLFT5 ... found through key_defined);
// -1 when the terminal has no such key.
struct ExtendedKeyCodes {
    int ctrl_left = -1, ctrl_right = -1;
    int ctrl_home = -1, ctrl_end = -1;
    int ctrl_page_up = -1, ctrl_page_down = -1;
};

// The key word of an ncurses function key code, 0 when the PC has no such key (mouse, resize,
// F11 and beyond, keys of no meaning on a PC keyboard).
std::uint16_t KeyWordOfFunctionKey(int code, const ExtendedKeyCodes& extended);

// The key of a character typed: ASCII by the US keyboard (KeyWordOfChar), Ctrl-C as a Ctrl-Break,
// DEL and BS as Backspace, a character of code page 437 beyond ASCII as scan code 0 and its code
// (as Alt and the keypad digits give it on a PC). Nothing for a character code page 437 lacks.
std::optional<HostKey> HostKeyOfCharacter(char32_t ch);

// The key word of Alt with a character: Alt-A 1E00h ... Alt-Z 2C00h (either case), Alt-1 7800h
// ... Alt-0 8100h, Alt-- 8200h, Alt-= 8300h. 0 for any other character.
std::uint16_t AltKeyWordOf(char32_t ch);

// Turns one burst of input into keys, in order, into `out` (at most `capacity`); returns how many.
// Dropped: keys without a PC equivalent, Alt chords without a PC key word, and the rest of an
// escape sequence ncurses did not recognise (Esc [ ... final byte, Esc O x).
std::size_t DecodeBurst(const TerminalEvent* events, std::size_t count,
                        const ExtendedKeyCodes& extended, HostKey* out, std::size_t capacity);

}  // namespace platform::terminal
