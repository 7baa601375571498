#include "platform/terminal/terminal_colors.h"

namespace platform::terminal {
namespace {

// Foregrounds per background row of the pair table: 16 when bright colours have indices of
// their own, else 8 (bright then shows as bold).
int ForegroundsPerRow(const ColorPlan& plan) { return plan.bright_by_index ? 16 : 8; }

// The slot of a foreground/background combination, 0 .. 8 * ForegroundsPerRow - 1.
int SlotOf(int fg, int bg, const ColorPlan& plan) { return bg * ForegroundsPerRow(plan) + fg; }

constexpr int kGreyOnBlackSlot = 7;  // foreground 7 on background 0

// With grey on black as pair 0, slots 0 and 7 trade places: grey on black is pair 0 and black on
// black pair 7. The trade is its own inverse, so it maps slots to pairs and pairs to slots.
int TradeGreyAndBlack(int n) { return n == kGreyOnBlackSlot ? 0 : (n == 0 ? kGreyOnBlackSlot : n); }

}  // namespace

ColorPlan PlanColors(const ColorCapabilities& caps) {
    ColorPlan plan;
    if (!caps.has_colors || caps.colors < 8 || caps.color_pairs < 2) return plan;
    plan.monochrome = false;
    // 16 foregrounds x 8 backgrounds, each with a pair of its own, when the terminal has them.
    plan.bright_by_index = caps.colors >= 16 && caps.color_pairs > 128;
    const int combos = 8 * ForegroundsPerRow(plan);
    // With a pair to spare, every combination gets an explicit pair, grey on black included, so
    // the screen is black whatever the terminal's own default colours are. Otherwise grey on
    // black takes pair 0, the colours declared with assume_default_colors.
    plan.grey_on_black_is_pair0 = caps.color_pairs <= combos;
    const int wanted = plan.grey_on_black_is_pair0 ? combos - 1 : combos;
    plan.pairs_used = wanted < caps.color_pairs - 1 ? wanted : caps.color_pairs - 1;
    return plan;
}

namespace {

// The terminal's colour number (COLOR_BLACK ... COLOR_WHITE order) of a PC colour 0-7.
int CursesColorOfPc(int pc_color) {
    // PC: black, blue, green, cyan, red, magenta, brown, light grey.
    // Terminal: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
    static constexpr int kTerminalOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kTerminalOf[pc_color & 7];
}

}  // namespace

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

    const int shown_fg = plan.bright_by_index ? fg : (fg & 7);
    look.bold = !plan.bright_by_index && (fg & 8) != 0;
    const int slot = SlotOf(shown_fg, bg, plan);
    const int pair = plan.grey_on_black_is_pair0 ? TradeGreyAndBlack(slot) : slot + 1;
    look.pair = static_cast<short>(pair <= plan.pairs_used ? pair : 0);
    return look;
}

PairColors ColorsOfPair(short pair, const ColorPlan& plan) {
    const int slot = plan.grey_on_black_is_pair0 ? TradeGreyAndBlack(pair) : pair - 1;
    const int per_row = ForegroundsPerRow(plan);
    const int fg = slot % per_row;
    const int bg = slot / per_row;
    PairColors colors;
    colors.foreground = static_cast<short>(CursesColorOfPc(fg & 7) + (fg >= 8 ? 8 : 0));
    colors.background = static_cast<short>(CursesColorOfPc(bg));
    return colors;
}

}  // namespace platform::terminal
