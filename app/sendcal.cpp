// SENDCAL, the calendar driver: the run state, the passes (range check, grid), the jobs of the
// print and file modes, and on the screen the key wait between the half-year pages.
#include "app/sendcal.h"

#include <string_view>

#include "calendar/year_grid.h"
#include "host/machine.h"
#include "host/scan_codes.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "output/file_export.h"
#include "output/message_row.h"
#include "output/print_job.h"
#include "screen/clock_line.h"
#include "screen/year_page.h"

namespace kestro {

namespace {

enum class AfterKey { NewPass, OtherHalf, Leave };

// This year for Home and for the fallback of the range test. A system date outside 1901-2099 (a
// clock set wrong; DOS dates run to 2107) has no calendar of its own here: the nearest year in
// range stands in for it, so the fallback always lands on a year that can be shown.
std::int16_t NearestYearInRange(std::int16_t year) {
    return year < kFirstYear ? kFirstYear : (year > kLastYear ? kLastYear : year);
}

// The clock line ticks until a key waits; it is written at least once even then.
void WaitForKey(RunState& state) {
    do {
        RefreshClockLine();
    } while (!platform::KEYPRESSED());
    state.Key = platform::READKEYWORD();
}

// The M key: 25 rows or 43/50 rows (EGA and VGA only); the next pass draws the layout.
void ToggleScreenLines(RunState& state) {
    platform::CLEARPAGE(0);
    if (platform::CURRENTDISPLAY() >= platform::DisplayType::EGA) {
        platform::SELECTFONT8X8(!platform::FONT8X8SELECTED());
        state.TallScreen = !state.TallScreen;
    }
}

AfterKey ActOnKey(RunState& state) {
    const std::uint8_t character = platform::CharOf(state.Key);
    const std::uint8_t scan = platform::ScanOf(state.Key);
    if (character == 0) {
        if (scan == platform::kScanUp || scan == platform::kScanRight) {
            ++state.Year;
            return AfterKey::NewPass;
        }
        if (scan == platform::kScanDown || scan == platform::kScanLeft) {
            --state.Year;
            return AfterKey::NewPass;
        }
        if (scan == platform::kScanHome) {
            state.Year = state.ThisYear;
            return AfterKey::NewPass;
        }
    }
    // On the screen the user sees how a job ended and goes on: its outcome counts only in modes
    // P and F.
    switch (character) {
        case 'p':
        case 'P': PrintYear(state); return AfterKey::OtherHalf;
        case 'f':
        case 'F': SaveYearToFile(state); return AfterKey::OtherHalf;
        case 'm':
        case 'M': ToggleScreenLines(state); return AfterKey::NewPass;
        case platform::kCharEsc: return AfterKey::Leave;
        default: return AfterKey::OtherHalf;  // every other key, Ctrl-Break's key word 0 too
    }
}

// Waits for the next key and acts on it.
AfterKey TakeKey(RunState& state) {
    WaitForKey(state);
    return ActOnKey(state);
}

// The half-year pages of one pass, until a key asks for a new pass or for leaving. Turning the
// page keeps the grid; in the tall layout the first half has no wait of its own. Only a new pass
// changes the layout, so it holds for the whole loop.
AfterKey ShowPages(RunState& state) {
    for (;;) {
        DrawFirstHalfPage(state);
        if (!state.TallScreen) {
            if (const AfterKey after = TakeKey(state); after != AfterKey::OtherHalf) return after;
        }
        DrawSecondHalfPage(state);
        if (const AfterKey after = TakeKey(state); after != AfterKey::OtherHalf) return after;
    }
}

JobOutcome RunPasses(RunState& state) {
    for (;;) {
        platform::TEXTCOLOR(platform::kLightGray);
        platform::TEXTBACKGROUND(platform::kBlack);
        if (!IsKnownMode(state.Mode)) return JobOutcome::Done;
        if (!IsSupportedYear(state.Year)) {
            SoundBell();
            state.Year = state.ThisYear;
        }
        platform::HIDDENCURSOR();
        state.ViewYear = state.Year;
        state.FirstWeekday = FirstWeekdayOfYear(state.ViewYear);
        BuildYearGrid(state);

        if (state.Mode == "F") return SaveYearToFile(state);
        if (state.Mode == "P") return PrintYear(state);
        if (ShowPages(state) == AfterKey::Leave) return JobOutcome::Done;
    }
}

}  // namespace

JobOutcome SENDCAL(std::string_view mode, std::int16_t year, std::string_view default_file) {
    RunState state;  // the one run state, for as long as the driver runs
    state.Mode = mode;
    state.OutputPath = default_file;
    state.Year = year;
    std::int16_t weekday = 0;
    platform::GETDATE(state.TodayYear, state.TodayMonth, state.TodayDay, weekday);
    state.ThisYear = NearestYearInRange(state.TodayYear);
    state.TallScreen = false;
    return RunPasses(state);
}

bool IsKnownMode(std::string_view mode) { return mode == "S" || mode == "P" || mode == "F"; }

}  // namespace kestro
