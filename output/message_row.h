// The message row of the output jobs: row SCREENHEIGHT - 1 from column 1, for the path prompt,
// the overwrite question and the failure lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/machine.h"
#include "kit/pstring.h"

namespace kestro {

// The message row cleared.
inline constexpr std::uint8_t kClearedAttr = platform::Attr(platform::kLightGray, platform::kBlack);

int MessageRow();  // the next-to-last screen row

// head + path + tail, with the middle of `path` cut to "..." when the whole would be wider than
// `width` columns, so the line never runs onto the bottom row; head and tail stay whole.
platform::PString FitMessage(std::string_view head, std::string_view path, std::string_view tail,
                             int width);

// The bell, as the program sounds it: BEL written to the console (which beeps), then the I/O
// check of that write. Before each failure line, and for a year out of range.
void SoundBell();

// `text` in the question colour.
void ShowQuestion(std::string_view text);
// SCREENWIDTH empty cells in kClearedAttr on the message row.
void ClearMessageRow();
// A failure the user must see: the bell, `text` in the failure colour, a wait until a key is
// waiting (the key stays in the buffer for the next reader), then ClearMessageRow.
void ReportFailure(std::string_view text);

}  // namespace kestro
