// PC text attributes as terminal looks: foreground bits 0-3, background bits 4-6 and blink bit 7
// become the terminal's colours and video modes, from the terminal's capabilities alone. Pure
// functions, tested without a terminal.
//
// - A colour terminal draws every attribute in explicit colours, never in the terminal's own
//   default ones, so a black PC screen is black whatever the terminal's theme: the background is
//   one of the 8 base colours, the foreground its base colour, and its bright half (bit 3) the
//   colour index + 8 where the terminal has 16 colours or more, else bold on the base colour. The
//   blink bit is blink.
// - A terminal without colours (or NO_COLOR) shows attributes as a monochrome adapter would.
#pragma once

#include <cstdint>

namespace platform::terminal {

struct ColorPlan {
    bool monochrome = true;        // no colours: normal, bold, reverse, underline, blink
    bool bright_by_index = false;  // bright foregrounds as colour index + 8 (colors >= 16)
};

// The plan for a terminal that can set `colors` colours (0: none).
ColorPlan PlanColors(int colors);

// The look of one attribute: terminal colour numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white, + 8 bright; -1 on a monochrome terminal: its own) and video modes.
struct Look {
    std::int16_t fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false, underline = false;
    bool invisible = false;  // monochrome black on black: the cell shows as a blank
    friend bool operator==(const Look&, const Look&) = default;
};

Look LookOfAttribute(std::uint8_t attr, const ColorPlan& plan);

}  // namespace platform::terminal
