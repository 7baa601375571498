// PC text attributes as terminal looks: foreground bits 0-3, background bits 4-6 and blink bit 7
// become an ncurses colour pair and attributes, on a colour terminal or as a monochrome adapter
// would show them. Pure functions of the terminal's capabilities, tested without a terminal.
#pragma once

#include <cstdint>

namespace platform::terminal {

// What the terminal offers, read once after ncurses started.
struct ColorCapabilities {
    bool has_colors = false;
    int colors = 0;       // COLORS
    int color_pairs = 0;  // COLOR_PAIRS
};

// How colour pairs are laid out for these capabilities.
struct ColorPlan {
    bool monochrome = true;        // no colours: normal, bold, reverse, underline, blink
    bool bright_by_index = false;  // bright foregrounds as colour index + 8 (COLORS >= 16)
    // Attribute 7 (light grey on black) uses pair 0, the terminal's default colours as declared by
    // assume_default_colors(COLOR_WHITE, COLOR_BLACK): needed where only 64 pairs exist.
    bool grey_on_black_is_pair0 = true;
    int pairs_used = 0;  // highest pair number initialised (pairs 1..pairs_used)
};

ColorPlan PlanColors(const ColorCapabilities& caps);

// The look of one attribute: a colour pair and the video modes, which the machine turns into
// A_BOLD, A_BLINK ... (kept apart from <curses.h> so that tests need no terminal).
struct Look {
    short pair = 0;
    bool bold = false, blink = false, reverse = false, underline = false;
    bool invisible = false;  // monochrome black on black: the cell shows as a blank
    friend bool operator==(const Look&, const Look&) = default;
};

Look LookOfAttribute(std::uint8_t attr, const ColorPlan& plan);

// The pair's colours (terminal colour numbers) for init_pair, for pairs 1..plan.pairs_used.
struct PairColors {
    short foreground = 7, background = 0;
};
PairColors ColorsOfPair(short pair, const ColorPlan& plan);

}  // namespace platform::terminal
