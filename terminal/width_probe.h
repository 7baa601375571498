// Whether the terminal draws East Asian ambiguous-width characters (the frames' box drawing, the
// legend's arrows) two cells wide, as CJK users often set it (xterm -cjk_width, VTE's
// ambiguous-width "wide", mlterm --ac=2): found out at start by writing one frame character at
// the top-left corner and asking where the cursor went (terminfo u7, which the terminal answers
// with CSI row ; column R). There every glyph must be one the terminal has shown to take one
// cell: the ASCII look-alikes always do; the lines of the terminal's line-drawing set only where
// a second question, in the same write, finds them one cell wide (xterm -cjk_width draws them
// two cells wide too, as the box-drawing characters they stand for). The environment variable
// KESTRO1_GLYPHS decides instead: "ordinary" the Unicode glyphs unasked, "narrow" glyphs one
// cell wide (the second question alone decides on the line-drawing set).
#pragma once

#include <cstdint>
#include <string>

#include "terminal/key_decoder.h"
#include "terminal/terminal_strings.h"

namespace platform::terminal {

// The question goes out in front of the first frame, in the same write, so the first page waits
// for no answer; an answer saying the frame character took two cells has the picture drawn again
// with the narrow glyphs. An answer counts until kLateAnswerMs after the question. A run that
// ends (or is suspended) before the answer came waits for it, kWidthAnswerWaitMs after the
// question at most, before it hands the terminal back, so that the answer never reaches the shell
// as typed input: a terminal answers within a round trip, and a second covers a slow remote link
// (a satellite hop, a congested ssh). Only a run that ends within that second of its start
// waits at all; an ending signal ends the wait at once.
inline constexpr int kWidthAnswerWaitMs = 1000;
inline constexpr int kLateAnswerMs = 3000;

enum class GlyphChoice : std::uint8_t { FindOut, Narrow, Ordinary };

// KESTRO1_GLYPHS: "narrow", "ordinary", else (unset, empty, anything else) found out.
GlyphChoice GlyphChoiceFromEnvironment();

// The question: the cursor to the top-left corner, one frame character (U+2550, which is
// ambiguous-width), the cursor position query. Empty where the terminal has no query (u7).
std::string WidthQuestion(const TerminalStrings& strings);

// The question about the line-drawing set: the cursor to the top-left corner, every line the
// narrow glyphs draw from the set (between smacs and rmacs), the cursor position query. Empty
// where the terminal has no query or no such lines.
std::string LineDrawingQuestion(const TerminalStrings& strings);
// Whether its answer says each of those lines took one cell.
bool LineDrawingIsNarrow(const CursorReport& answer, const TerminalStrings& strings);

// What the answer says: the frame character took two cells (column 3), or one (column 2).
enum class AmbiguousWidth : std::uint8_t { Unknown, Narrow, Wide };
AmbiguousWidth AmbiguousWidthOf(const CursorReport& answer);
}  // namespace platform::terminal
