// PRINTU, the printer control unit: the printer file LST on LPT1, its status test and the Epson
// ESC/P control sequences. The control operations do not check their writes: an error is left
// pending for the caller's next checked write.
#pragma once

#include <cstdint>

#include "kit/pstring.h"
#include "kit/text_file.h"

namespace kestro {

platform::TextFile& LST();
// Unit start-up: binds LST to "LPT1" and opens it for output (result not tested).
void PRINTU_INIT();

bool OKTOPRINT(std::uint8_t port, platform::PString& message);

void INITPRINTER();                    // ESC @
void CONDENSED();                      // ESC SI
void CONDENSEDOFF();                   // DC2
void SUPERSCRIPT();                    // ESC S NUL
void SUBSUPEROFF();                    // ESC T
void DOUBLESTRIKE();                   // ESC G
void EMPHASIZE();                      // ESC E
void LINEFEED(std::int16_t count);     // count LF bytes, one write each
void BEEPPRINTER(std::int16_t count);  // count BEL bytes, one write each

}  // namespace kestro
