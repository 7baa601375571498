// UTF-8 bytes put together into characters, one byte at a time, as the key decoder reads them.
// Pure. Only well-formed characters come out: an overlong form, a surrogate, a code point beyond
// U+10FFFF, a stray continuation byte or a byte that is no UTF-8 at all is dropped, and so is a
// character that breaks off (a byte that is no continuation comes while it is incomplete; that
// byte is then taken afresh).
#pragma once

#include <cstdint>

namespace platform::terminal {

class Utf8Assembly {
public:
    enum class Step : std::uint8_t {
        Character,  // `ch` is a whole character (an ASCII byte is one at once)
        Pending,    // the character needs more bytes
        Dropped,    // the bytes so far make no character
    };

    Step take(unsigned char b, char32_t& ch);
    // A character is under way, and `b` breaks it off.
    bool breaks_off(unsigned char b) const { return needed_ > 0 && !is_continuation(b); }
    // A character is under way: the next byte may be its continuation.
    bool under_way() const { return needed_ > 0; }
    // The character under way is given up (an ESC cut it off).
    void drop() { needed_ = 0; }

private:
    static bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

    char32_t code_point_ = 0;
    char32_t minimum_ = 0;  // the smallest code point its length may carry (no overlong forms)
    int needed_ = 0;        // the continuation bytes the character still needs
};

}  // namespace platform::terminal
