// The clock line on row 1: " <weekday> mm-dd-yy  hh:mm:ss am ", rewritten in full at each call.
#include "screen/clock_line.h"

#include "host/machine.h"
#include "kit/pstring.h"
#include "kit/txcrt.h"
#include "kit/txdate.h"
#include "kit/txstring.h"
#include "screen/year_page.h"

namespace kestro {

namespace {

constexpr std::uint8_t kClockAttr = platform::Attr(platform::kWhite, platform::kBlack);
// The line with the longest weekday name, Wednesday. Shorter lines are padded with blanks to this
// length, so the tail of a longer line (Saturday before midnight) never stays behind; the column
// after it is still clear of the year title.
constexpr std::size_t kLongestClockLine = 33;
static_assert(kLongestClockLine + 1 < kTitleColumn);

}  // namespace

void RefreshClockLine() {
    const platform::ClockReading now = platform::ReadClock();  // one reading for the whole line
    platform::PString line = " ";
    line += platform::DAYSTRING(platform::DAYOFWEEK(platform::TODAY(now)));
    line += " ";
    line += platform::TODAYSTRING(now, "mm-dd-yy");
    line += " ";
    line += platform::CENTER(platform::CURRENTTIMESTRING(now, "hh:mm:ss te"), 13);
    while (line.length() < kLongestClockLine) line += ' ';
    platform::FASTWRITE(line, 1, 1, kClockAttr);
}

}  // namespace kestro
