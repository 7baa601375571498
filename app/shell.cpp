// KESTRO1, the program shell: a known screen, the mode letter and today's year, the calendar
// driver, and the closing screen with the maker's credit.
#include "app/shell.h"

#include <cstdint>

#include "app/credits.h"
#include "app/sendcal.h"
#include "host/machine.h"
#include "kit/pstring.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "kit/txstring.h"
#include "printer/printu.h"

namespace kestro {

namespace {

constexpr std::uint8_t kCreditAttr = platform::Attr(platform::kWhite, platform::kBlack);
constexpr std::uint8_t kThanksAttr = platform::Attr(platform::kYellow, platform::kBlue);

int ExitStatusOf(JobOutcome outcome) {
    switch (outcome) {
        case JobOutcome::Done: return 0;
        case JobOutcome::PrinterNotReady: return kExitPrinterNotReady;
        case JobOutcome::NotCreated: return kExitFileNotCreated;
        case JobOutcome::Cancelled: return kExitExportCancelled;
    }
    return 0;
}

// The mode letter: the first character of the first argument, upper-cased; "S" without one.
platform::PString ModeLetter() {
    platform::PString letter = "S";
    if (platform::PARAMCOUNT() > 0) {
        letter = platform::PARAMSTR(1);
        letter.truncate(1);  // the mode is held in a one-character string
    }
    return platform::STUPCASE(letter);
}

void ShowClosingScreen() {
    if (platform::FONT8X8SELECTED()) platform::SELECTFONT8X8(false);
    platform::NORMALCURSOR();
    platform::WINDOW(1, 1, 80, 25);
    // The driver left a black background; the cursor goes to 1,1 and stays there.
    platform::CLRSCR();
    const int height = platform::SCREENHEIGHT();
    platform::FASTCENTER(kCreditTradeName, height - 7, kCreditAttr);
    platform::FASTCENTER(kCreditAuthor, height - 5, kCreditAttr);
    platform::FASTCENTER(kCreditStreet, height - 4, kCreditAttr);
    platform::FASTCENTER(kCreditTown, height - 3, kCreditAttr);
    platform::FASTCENTER(kCreditCountry, height - 2, kCreditAttr);
    platform::FASTCENTER(kThanksLine, height, kThanksAttr);
}

}  // namespace

void KESTRO1() {
    PRINTU_INIT();  // the printer unit's start-up: LST on LPT1

    platform::CLRSCR();
    if (platform::FONT8X8SELECTED()) platform::SELECTFONT8X8(false);  // always start on 25 rows
    std::int16_t year = 0, month = 0, day = 0, weekday = 0;
    platform::GETDATE(year, month, day, weekday);

    const platform::PString mode = ModeLetter();
    if (!IsKnownMode(mode)) platform::HALT(0);  // no message, no closing screen

    const JobOutcome outcome = SENDCAL(mode, year, kDefaultFile);
    ShowClosingScreen();
    // A failed job of mode P or F ends with its own status, after the same closing screen.
    if (const int status = ExitStatusOf(outcome); status != 0) platform::HALT(status);
}

}  // namespace kestro
