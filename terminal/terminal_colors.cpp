#include "terminal/terminal_colors.h"

namespace platform::terminal {
namespace {

// The terminal's colour number of a PC colour 0-7.
std::int16_t TerminalColorOfPc(int pc_color) {
    // PC: black, blue, green, cyan, red, magenta, brown, light grey.
    // Terminal: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
    static constexpr std::int16_t kTerminalOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kTerminalOf[pc_color & 7];
}

}  // namespace

ColorPlan PlanColors(int colors) {
    ColorPlan plan;
    if (colors < 8) return plan;
    plan.monochrome = false;
    plan.bright_by_index = colors >= 16;
    return plan;
}

Look LookOfAttribute(std::uint8_t attr, const ColorPlan& plan) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    Look look;
    look.blink = (attr & 0x80) != 0;

    if (plan.monochrome) {
        // As a monochrome display adapter shows attributes: black on light grey is reverse video,
        // black on black nothing, blue foreground underlined, bit 3 the bright (bold) variant.
        const int base = fg & 7;
        look.bold = (fg & 8) != 0;
        if (bg == 7 && base == 0) {
            look.reverse = true;
        } else if (bg == 0 && base == 0) {
            look.invisible = true;
            look.bold = false;
        } else if (base == 1) {
            look.underline = true;
        }
        return look;
    }

    const bool bright = (fg & 8) != 0;
    look.fg = static_cast<std::int16_t>(TerminalColorOfPc(fg) +
                                        (bright && plan.bright_by_index ? 8 : 0));
    look.bg = TerminalColorOfPc(bg);
    look.bold = bright && !plan.bright_by_index;
    return look;
}

}  // namespace platform::terminal
