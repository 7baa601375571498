// The run state: the calendar model of the year on view plus the state the jobs keep (the mode,
// the export path and the outcome of its last prompt, the sheet file, the last key). One instance
// per call of SENDCAL, owned by the driver and passed by reference to every operation that works
// on it. Nothing in it lives on the heap.
#pragma once

#include <cstdint>

#include "kit/pstring.h"
#include "kit/text_file.h"

namespace kestro {

// The fields keep the names the program wrote (HACKING.md, "Names").
// NOLINTBEGIN(readability-identifier-naming)
struct RunState {
    platform::PString Mode;        // "S", "P" or "F"
    platform::PString OutputPath;  // the export path; starts as the default file name
    std::int16_t Year = 0;         // the requested year, changed by the year keys
    std::int16_t ViewYear = 0;     // the year on view, within 1901..2099 once a pass tested it

    // The calendar model of ViewYear. Index 0 is unused so months and cells count from 1.
    std::int16_t FirstWeekday = 0;       // weekday column 1 (Sunday) .. 7 (Saturday)
    std::int16_t MonthLength[13] = {};   // [1..12]
    std::int16_t YearGrid[13][43] = {};  // [month 1..12][cell 1..42]; cell = 7 * week row + column

    std::int16_t CurrentMonth = 1;  // the month the operations work on

    // Today's date, read once when the driver starts.
    std::int16_t TodayYear = 0, TodayMonth = 0, TodayDay = 0;
    // The target of Home and of the out-of-range fallback: today's year, or the nearest of
    // 1901..2099 when the system date lies outside.
    std::int16_t ThisYear = 0;

    bool TallScreen = false;  // the 43/50-row layout is in use
    std::uint16_t Key = 0;    // the key word last read at a wait

    platform::TextFile SheetFile;  // the export's output file
    bool DOFILE = false;           // the last path prompt was accepted (not cancelled)
};
// NOLINTEND(readability-identifier-naming)

}  // namespace kestro
