// The half-year pages: the hint, legend and quit lines, the year title, and the month panels in
// two bands of three.
#include "screen/year_page.h"

#include <cstdint>
#include <string_view>

#include "host/machine.h"
#include "kit/txcrt.h"
#include "kit/txstring.h"
#include "screen/month_panel.h"

namespace kestro {

namespace {

constexpr std::uint8_t kLegendAttr = platform::Attr(platform::kYellow, platform::kBlack);
constexpr std::uint8_t kInverseAttr = platform::Attr(platform::kBlack, platform::kLightGray);

constexpr std::string_view kOtherHalfHint = "PRESS OTHER KEYS TO SHOW OTHER HALF YEAR  ";
// The arrows are the code page 437 glyphs 18h up, 1Ah right, 19h down, 1Bh left; each pair has an
// empty cell (00h) between its arrows.
constexpr char kLegendBytes[] =
    " \x18\x00\x1A =INC YEAR  \x19\x00\x1B =DEC YEAR  HOME=THIS YEAR  P=PRINT  F=FILE  M=SCREEN";
constexpr std::string_view kLegend(kLegendBytes, sizeof kLegendBytes - 1);
static_assert(kLegend.size() == 72);
constexpr std::string_view kQuitHint = " ESC=QUIT ";

// Top rows of the two bands of a page; the tall layout puts the second half below the first.
constexpr int kUpperBandRow = 3;
constexpr int kLowerBandRow = 13;
constexpr int kTallSecondHalfUpperRow = 23;
constexpr int kTallSecondHalfLowerRow = 33;

// Three panels side by side from `first_month`, the band's top row at `top`.
void DrawBand(RunState& state, int first_month, int top) {
    for (int slot = 0; slot < 3; ++slot) {
        DrawMonthPanel(state, first_month + slot, slot, top);
    }
}

}  // namespace

void DrawFirstHalfPage(RunState& state) {
    const int height = platform::SCREENHEIGHT();
    if (!state.TallScreen) platform::FASTWRITE(kOtherHalfHint, height - 3, 18, kLegendAttr);
    platform::FASTWRITE(kLegend, height - 2, 1, kLegendAttr);
    platform::FASTWRITE(kQuitHint, height, 1, kInverseAttr);
    platform::FASTWRITE(platform::CENTER(platform::LONG2STR(state.ViewYear), 6), 1, kTitleColumn,
                        kInverseAttr);
    DrawBand(state, 1, kUpperBandRow);
    DrawBand(state, 4, kLowerBandRow);
}

void DrawSecondHalfPage(RunState& state) {
    DrawBand(state, 7, state.TallScreen ? kTallSecondHalfUpperRow : kUpperBandRow);
    DrawBand(state, 10, state.TallScreen ? kTallSecondHalfLowerRow : kLowerBandRow);
}

}  // namespace kestro
