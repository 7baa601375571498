// The month panel: a window over the panel's place, the weekday header, the week rows through the
// console output in the colour of each day, and the frame with the month title drawn last, over
// the edges of what came before.
#include "screen/month_panel.h"

#include <string_view>

#include "calendar/day_colors.h"
#include "host/machine.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "kit/txdate.h"
#include "kit/txstring.h"

namespace kestro {

namespace {

constexpr int kPanelWidth = 24;
constexpr int kSlotStride = 25;
constexpr int kWindowRows = 11;  // one more than the frame and two line ends need: no scrolling
constexpr int kFrameRows = 9;

constexpr std::string_view kWeekdayHeader = "   S  M  T  W  T  F  S  ";
constexpr std::string_view kLeapYearLabel = " Leap Year ";
constexpr int kHeaderRow = 2;     // window row of the weekday header
constexpr int kLeapLabelRow = 8;  // window row of week row 5, which February never uses

constexpr std::uint8_t kFrameAttr = platform::Attr(platform::kYellow, platform::kBlue);
constexpr std::uint8_t kHeaderAttr = platform::Attr(platform::kWhite, platform::kBlue);
constexpr std::uint8_t kTitleAttr = platform::Attr(platform::kBlack, platform::kLightGray);

// Console output is checked like every other write: an error left pending (by the printer's
// control sequences, say) ends the program here.
void ConsoleText(std::string_view text) {
    platform::CONSOLE_WRITE(text);
    platform::IOCHECK();
}

void ConsoleNumber(int value, int width) {
    platform::CONSOLE_WRITE(value, width);
    platform::IOCHECK();
}

void ConsoleLineEnd() {
    platform::CONSOLE_WRITELN();
    platform::IOCHECK();
}

// The six week rows of CurrentMonth through the console output, and the leap-year label.
void DrawMonthBody(const RunState& state) {
    const MarkerRows markers = MarkerRowsOfCurrentMonth(state);
    const auto& month = state.YearGrid[state.CurrentMonth];

    for (int week_row = 0; week_row <= 5; ++week_row) {
        ConsoleText(" ");  // under the frame's left side
        for (int column = 1; column <= 7; ++column) {
            const int day = month[7 * week_row + column];
            if (day == 0) {
                ConsoleText("   ");  // in whatever colour the last day left
            } else {
                platform::TEXTCOLOR(DayCellColor(state, markers, week_row, column, day));
                ConsoleNumber(day, 3);
            }
        }
        ConsoleLineEnd();
    }
    // After week row 5, whose blanks would otherwise cover the label.
    if (platform::DAYSINMONTH(state.CurrentMonth, state.ViewYear) == 29) {
        platform::FASTCENTER(kLeapYearLabel, kLeapLabelRow, kFrameAttr);
    }
    ConsoleLineEnd();
    ConsoleLineEnd();
}

}  // namespace

void DrawMonthPanel(RunState& state, int month, int slot, int top_row) {
    state.CurrentMonth = static_cast<std::int16_t>(month);  // the body and the colours read it here
    const int left = kSlotStride * slot + 1;
    const int right = left + kPanelWidth - 1;
    platform::WINDOW(left, top_row, right, top_row + kWindowRows - 1);
    ConsoleLineEnd();  // window row 1 is left for the frame's top line
    platform::FASTCENTER(kWeekdayHeader, kHeaderRow, kHeaderAttr);
    ConsoleLineEnd();
    DrawMonthBody(state);

    const std::string_view name = platform::MONTHSTRING(month);
    const platform::PString title = platform::CENTER(name, static_cast<int>(name.size()) + 2);
    platform::FRAMEWINDOW(left, top_row, right, top_row + kFrameRows - 1, kFrameAttr, kTitleAttr,
                          title);
}

}  // namespace kestro
