// TXSTRING, the kit's string helpers.
#pragma once

#include <string_view>

#include "kit/pstring.h"

namespace platform {

PString STUPCASE(std::string_view text);  // a..z become A..Z, nothing else changes
char UPCASE(char c);           // a..z become A..Z, as the host's names compare (ascii_case.h)
PString LONG2STR(long value);  // decimal digits, a leading "-" when negative, no blanks
// LONG2STR's digits after blanks that fill `width` characters, cut as a string of the kit is
// (the console's numbers): in room of its own, no string of the kit made for them.
class DecimalField {
public:
    std::string_view of(long value, int width = 0);

private:
    char text_[PString::kCapacity + 24];  // written from the right, as far as the field needs
};
// `text` padded with blanks to `width`: (width - length) div 2 blanks in front, the rest after;
// `text` itself when it is not shorter than `width`; cut at 255 characters, as every string of the
// kit is.
PString CENTER(std::string_view text, int width);

// UTF-8 text from the host (a file name) in code page 437, for the screen, cut as a string of the
// kit is: each character as TakeCp437OfUtf8 (cp437.h) gives it.
PString Utf8ToCp437(std::string_view utf8);

// The port's own counterpart of UPCASE for the kit's insides (the date pictures, the editor's
// lower-case option): A..Z become a..z, nothing else changes.
char LowerCase(char c);

}  // namespace platform
