// PRINTU: the printer file LST on LPT1, the status test and the ESC/P control sequences.
//
// Each control operation is one write to LST (a device, so the bytes reach the printer when the
// write ends). None of them checks its outcome: an error stays pending in INOUTRES and the
// caller's next checked write reports it.
#include "printer/printu.h"

#include <string_view>

#include "kit/bios.h"

namespace kestro {

namespace {

constexpr std::uint8_t kIoError = 0x08;
constexpr std::uint8_t kSelected = 0x10;
constexpr std::uint8_t kOutOfPaper = 0x20;

void SendToPrinter(std::string_view bytes) { LST().WRITE(bytes); }

// One write per byte, as the printer sees them; nothing for a count of 0 or less.
void RepeatByte(char byte, std::int16_t count) {
    for (std::int16_t i = 1; i <= count; ++i) SendToPrinter(std::string_view(&byte, 1));
}

}  // namespace

platform::TextFile& LST() {
    static platform::TextFile printer_file;  // the unit's one file, open for the whole run
    return printer_file;
}

void PRINTU_INIT() {
    LST().ASSIGN("LPT1");
    LST().REWRITE();  // for a device this only opens it; the outcome is not tested here
}

bool OKTOPRINT(std::uint8_t port, platform::PString& message) {
    message.assign("");
    const std::uint8_t status = platform::PRINTER_STATUS(port);
    // Later tests overwrite earlier ones: off line wins over I/O error, which wins over paper.
    if (status & kOutOfPaper) message.assign("Disconnected or Out of Paper!");
    if (status & kIoError) message.assign("I/O Error!");
    if ((status & kIoError) && (status & kSelected)) message.assign("Printer off line!");
    return message.empty();
}

void INITPRINTER() { SendToPrinter("\x1b@"); }
void CONDENSED() { SendToPrinter("\x1b\x0f"); }
void CONDENSEDOFF() { SendToPrinter("\x12"); }
void SUPERSCRIPT() { SendToPrinter(std::string_view("\x1bS\0", 3)); }  // parameter byte 00h
void SUBSUPEROFF() { SendToPrinter("\x1bT"); }
void DOUBLESTRIKE() { SendToPrinter("\x1bG"); }
void EMPHASIZE() {
    SendToPrinter(
        "\x1b"
        "E");
}
void LINEFEED(std::int16_t count) { RepeatByte('\n', count); }
void BEEPPRINTER(std::int16_t count) { RepeatByte('\a', count); }

}  // namespace kestro
