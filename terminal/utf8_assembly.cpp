#include "terminal/utf8_assembly.h"

namespace platform::terminal {
namespace {

bool IsScalarValue(char32_t ch) { return ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF); }

}  // namespace

Utf8Assembly::Step Utf8Assembly::take(unsigned char b, char32_t& ch) {
    if (needed_ > 0 && is_continuation(b)) {
        code_point_ = (code_point_ << 6) | (b & 0x3F);
        if (--needed_ > 0) return Step::Pending;
        if (!IsScalarValue(code_point_) || code_point_ < minimum_) return Step::Dropped;
        ch = code_point_;
        return Step::Character;
    }
    // A character under way that this byte breaks off is dropped; the byte starts afresh.
    needed_ = 0;
    if (b < 0x80) {
        ch = b;
        return Step::Character;
    }
    // The lead byte: its length, the bits it carries, the least code point of that length.
    if ((b & 0xE0) == 0xC0) {
        code_point_ = b & 0x1F;
        needed_ = 1;
        minimum_ = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        code_point_ = b & 0x0F;
        needed_ = 2;
        minimum_ = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        code_point_ = b & 0x07;
        needed_ = 3;
        minimum_ = 0x10000;
    } else {
        return Step::Dropped;  // a stray continuation byte, or no UTF-8 at all
    }
    return Step::Pending;
}

}  // namespace platform::terminal
