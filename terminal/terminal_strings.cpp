#include "terminal/terminal_strings.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "terminal/terminfo_api.h"

namespace platform::terminal {

namespace {

// Writes the DecimalLength(n) digits of `n` (0 for a negative number) to end on `end`, from the
// right; returns where they start.
char* DigitsEndingAt(char* end, int n) {
    unsigned value = n < 0 ? 0U : static_cast<unsigned>(n);
    do {
        *--end = static_cast<char>('0' + value % 10U);
        value /= 10U;
    } while (value != 0U);
    return end;
}

}  // namespace

void AppendDecimal(std::string& out, int n) {
    char digits[12];
    char* const end = digits + sizeof digits;
    const char* const start = DigitsEndingAt(end, n);
    out.append(start, static_cast<std::size_t>(end - start));
}

namespace {

std::string Decimal(int n) {
    std::string text;
    AppendDecimal(text, n);
    return text;
}

// Parameters the form is learnt from, chosen so that their digits cannot be mistaken for the
// string's own text, and the ones it is then checked against (a real screen's range).
constexpr int kProbe1 = 137, kProbe2 = 251;
constexpr int kChecks[][2] = {{0, 0}, {1, 2}, {9, 10}, {24, 79}, {49, 99}, {99, 199}, {3, 250}};

}  // namespace

std::string PlainCap(const char* cap) {
    std::string out;
    if (TerminfoAbsent(cap)) return out;
    // The text between the paddings, each run appended whole. A "$<" with no '>' after it is
    // text, and so is all that follows it: no later "$<" can be closed either.
    const char* text = cap;
    for (const char* p = cap; *p != '\0'; ++p) {
        if (p[0] != '$' || p[1] != '<') continue;
        const char* close = std::strchr(p + 2, '>');
        if (close == nullptr) break;
        out.append(text, p);
        text = close + 1;
        p = close;
    }
    out.append(text);
    return out;
}

namespace {

// The terminfo expansion of `plain` (a capability without its padding) for p1 and p2.
std::string Expand(const std::string& plain, int p1, int p2) {
    const char* expanded = tiparm(plain.c_str(), p1, p2);
    return expanded != nullptr ? std::string(expanded) : std::string();
}

// The expansion of the capability `cap` for p1 and p2: its padding left out first.
std::string ExpandCap(const char* cap, int p1, int p2) {
    if (TerminfoAbsent(cap)) return {};
    return Expand(PlainCap(cap), p1, p2);
}

}  // namespace

ParamString::ParamString(const char* cap) {
    if (TerminfoAbsent(cap)) return;
    present_ = true;
    raw_ = PlainCap(cap);
    const std::string probe = Expand(raw_, kProbe1, kProbe2);

    // Where each parameter's number stands (with or without terminfo's %i), in order.
    struct Found {
        std::size_t at;
        std::size_t size;
        Slot slot;
    };
    Found found[2];
    int count = 0;
    for (int param = 0; param < 2; ++param) {
        for (int offset = 0; offset <= 1; ++offset) {
            const std::string digits = Decimal((param == 0 ? kProbe1 : kProbe2) + offset);
            const std::size_t at = probe.find(digits);
            if (at != std::string::npos) {
                found[count++] = Found{at, digits.size(), Slot{param, offset}};
                break;
            }
        }
    }
    if (count == 2 && found[1].at < found[0].at) std::swap(found[0], found[1]);
    if (count == 2 && found[0].at + found[0].size > found[1].at) return;  // overlapping: tiparm
    std::size_t from = 0;
    for (int i = 0; i < count; ++i) {
        text_[i] = probe.substr(from, found[i].at - from);
        slot_[i] = found[i].slot;
        from = found[i].at + found[i].size;
    }
    text_[count] = probe.substr(from);
    slots_ = count;
    in_blocks_ = true;
    for (int i = 0; i <= count; ++i) {
        fixed_ += text_[i].size();
        in_blocks_ = in_blocks_ && text_[i].size() <= kBlock;
        if (!in_blocks_) continue;
        text_[i].copy(blocks_[i], kBlock);
        block_sizes_[i] = text_[i].size();
    }
    templated_ = true;
    // The form holds only if it gives what terminfo gives over the whole range.
    for (const auto& check : kChecks) {
        std::string mine;
        append(mine, check[0], check[1]);
        if (mine != Expand(raw_, check[0], check[1])) {
            templated_ = in_blocks_ = false;
            return;
        }
    }
}

void ParamString::append(std::string& out, int p1, int p2) const {
    if (!present_) return;
    if (in_blocks_) {
        // Put together in place and appended at once.
        char text[3 * kBlock + 2 * 10];
        out.append(text, static_cast<std::size_t>(write(text, p1, p2) - text));
        return;
    }
    if (!templated_) {
        out += Expand(raw_, p1, p2);
        return;
    }
    const int params[2] = {p1, p2};
    for (int i = 0; i < slots_; ++i) {
        out += text_[i];
        AppendDecimal(out, params[slot_[i].param] + slot_[i].offset);
    }
    out += text_[slots_];
}

char* ParamString::write_expanded(char* at, int p1, int p2) const {
    std::string text;
    append(text, p1, p2);
    return std::copy(text.begin(), text.end(), at);
}

std::size_t ParamString::expanded_length(int p1, int p2) const {
    return present_ ? Expand(raw_, p1, p2).size() : 0;
}

namespace {

// A terminal colour number (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7
// white, + 8 bright) as setf/setb number it: red and blue, yellow and cyan trade places.
int SetfNumberOf(int color) {
    static constexpr int kSetfOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kSetfOf[color & 7] + (color & 8);
}

// The PC's 16 colours as 24-bit values (the CGA and VGA palette), by terminal colour number.
constexpr int kRgbOfTerminalColor[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                         0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                         0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

// Whether `expansion` (of setaf or setab for `value`) sets the 24-bit colour `value`: its red,
// green and blue in decimal, one after the other, parted by ':' or ';' (ISO 8613-6 and its
// common form).
bool SetsRgb(const std::string& expansion, int value) {
    const std::string red = Decimal(value >> 16 & 0xFF), green = Decimal(value >> 8 & 0xFF),
                      blue = Decimal(value & 0xFF);
    for (const char part : {':', ';'}) {
        std::string triple(1, part);
        triple += red;
        triple += part;
        triple += green;
        triple += part;
        triple += blue;
        triple += 'm';
        if (expansion.find(triple) != std::string::npos) return true;
    }
    return false;
}

// The strings of a direct-colour entry: each colour as its 24-bit PC value, where the entry
// takes that value as one (black, 0, is its palette's black). False where one is not taken.
// `setaf` and `setab` are the capabilities without their padding.
bool ReadRgbColors(TerminalStrings& s, const std::string& setaf, const std::string& setab) {
    for (int c = 0; c < 16; ++c) {
        const int rgb = kRgbOfTerminalColor[c];
        s.setaf[c] = Expand(setaf, rgb, 0);
        if (c < 8) s.setab[c] = Expand(setab, rgb, 0);
        const bool taken = rgb == 0 ||
                           (SetsRgb(s.setaf[c], rgb) && (c >= 8 || SetsRgb(s.setab[c], rgb)));
        if (!taken) return false;
    }
    return true;
}

// The colour strings: setaf/setab, else setf/setb, for the colours the program uses. A
// direct-colour entry gets the PC's colours as 24-bit values, or else the 8 base colours (with
// bold for the bright half). Each capability has its padding left out once, and each colour is
// expanded once.
void ReadColors(TerminalStrings& s, bool use_colors) {
    // The description's numbers are short: a larger one (the 2^24 colours of a direct-colour
    // entry) is kept as the largest short, and terminfo then says what it is.
    int colors = max_colors;
    if (colors == std::numeric_limits<short>::max()) colors = tigetnum("colors");
    if (!use_colors || colors < 8) return;
    const char* setaf_cap = set_a_foreground;
    const char* setab_cap = set_a_background;
    bool by_setf = false;
    if (TerminfoAbsent(setaf_cap) || TerminfoAbsent(setab_cap)) {
        setaf_cap = set_foreground;
        setab_cap = set_background;
        if (TerminfoAbsent(setaf_cap) || TerminfoAbsent(setab_cap)) return;
        by_setf = true;
    }
    s.op = PlainCap(orig_pair);
    const std::string setaf = PlainCap(setaf_cap), setab = PlainCap(setab_cap);
    // setaf of the bright half (8-15), expanded once: it tells a direct-colour entry (xterm-direct,
    // kitty-direct, vte-direct ...), where `colors` is no palette, setaf takes 24-bit values and
    // colour 11 would be the RGB value 0x00000B, almost black: one where a number of the bright
    // half is taken as such a value (xterm-direct16 and xterm-direct256 keep their palette below
    // 16 and are not). Elsewhere these are the bright colours themselves.
    std::string bright[8];
    if (!by_setf) {
        bool takes_rgb_values = false;
        for (int c = 8; c < 16 && !takes_rgb_values; ++c) {
            bright[c - 8] = Expand(setaf, c, 0);
            takes_rgb_values = SetsRgb(bright[c - 8], c);
        }
        if (takes_rgb_values) {
            if (ReadRgbColors(s, setaf, setab)) {
                s.rgb = true;
                s.colors = 16;
                return;
            }
            for (auto& color : s.setaf) color.clear();
            colors = 8;  // the base colours, which such an entry keeps below 8
        }
    }
    s.colors = colors;
    for (int c = 0; c < 16 && c < colors; ++c) {
        s.setaf[c] = c >= 8 && !by_setf ? std::move(bright[c - 8])
                                        : Expand(setaf, by_setf ? SetfNumberOf(c) : c, 0);
    }
    for (int c = 0; c < 8; ++c) s.setab[c] = Expand(setab, by_setf ? SetfNumberOf(c) : c, 0);
}

// The reset of every video mode: sgr0, else sgr with every attribute off. Without either only
// underline is used, where rmul ends it: a mode switched on could not be switched off again.
void ReadModes(TerminalStrings& s) {
    s.sgr0 = PlainCap(exit_attribute_mode);
    if (s.sgr0.empty()) {
        const char* sgr = set_attributes;
        if (!TerminfoAbsent(sgr)) {
            const char* off = tiparm(PlainCap(sgr).c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0);
            if (off != nullptr) s.sgr0 = off;
        }
    }
    if (s.sgr0.empty()) {
        // Underline alone can still be switched off by its own end, which then is the reset.
        s.sgr0 = PlainCap(exit_underline_mode);
        if (!s.sgr0.empty()) s.smul = PlainCap(enter_underline_mode);
        return;
    }
    s.bold = PlainCap(enter_bold_mode);
    s.blink = PlainCap(enter_blink_mode);
    s.rev = PlainCap(enter_reverse_mode);
    s.smul = PlainCap(enter_underline_mode);
}

// The line-drawing set, where the terminal can switch it on and off: acsc's pairs of a VT100
// letter and the character the terminal draws it with, kept where that character is plain ASCII
// (a PC console's code page bytes are no UTF-8).
void ReadLineDrawing(TerminalStrings& s) {
    s.smacs = PlainCap(enter_alt_charset_mode);
    s.rmacs = PlainCap(exit_alt_charset_mode);
    const std::string pairs = PlainCap(acs_chars);
    if (s.smacs.empty() || s.rmacs.empty()) return;
    s.enacs = PlainCap(ena_acs);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const auto letter = static_cast<unsigned char>(pairs[i]);
        const auto shown = static_cast<unsigned char>(pairs[i + 1]);
        if (letter < 128 && shown > 0x20 && shown < 0x7F) s.acs[letter] = static_cast<char>(shown);
    }
}

// A string that moves the cursor only: one that starts with a printable character writes it.
std::string CursorMove(const char* cap) {
    std::string move = PlainCap(cap);
    const auto first = move.empty() ? 0U : static_cast<unsigned char>(move[0]);
    if (first >= 0x20 && first != 0x7F) move.clear();
    return move;
}

}  // namespace

// Each capability is read where the loaded description keeps it, by its <term.h> name
// (clear_screen for clear, cursor_address for cup ...): no look-up by name, the first of which
// would build libtinfo's table of all its capability names (20,000 instructions and 8 KiB at
// start). The values are the ones tigetstr and tigetflag give.
TerminalStrings ReadTerminalStrings(bool use_colors) {
    TerminalStrings s;
    if (cur_term == nullptr) return s;  // no description: a terminal without strings
    ReadColors(s, use_colors);
    ReadModes(s);
    ReadLineDrawing(s);
    s.clear = PlainCap(clear_screen);
    s.el = PlainCap(clr_eol);
    s.bel = PlainCap(bell);
    s.civis = PlainCap(cursor_invisible);
    s.cnorm = PlainCap(cursor_normal);
    s.cvvis = PlainCap(cursor_visible);
    s.cr = CursorMove(carriage_return);
    s.cub1 = CursorMove(cursor_left);
    s.cuf1 = CursorMove(cursor_right);
    s.ich1 = PlainCap(insert_character);
    if (s.ich1.empty()) s.ich1 = ExpandCap(parm_ich, 1, 0);
    s.smir = PlainCap(enter_insert_mode);
    s.rmir = PlainCap(exit_insert_mode);
    s.cup = ParamString(cursor_address);
    s.hpa = ParamString(column_address);
    s.vpa = ParamString(row_address);
    s.cuf = ParamString(parm_right_cursor);
    s.cub = ParamString(parm_left_cursor);
    s.u7 = PlainCap(user7);
    s.smcup = PlainCap(enter_ca_mode);
    s.rmcup = PlainCap(exit_ca_mode);
    s.smkx = PlainCap(keypad_xmit);
    s.rmkx = PlainCap(keypad_local);
    s.am = auto_right_margin == 1;
    s.xenl = eat_newline_glitch == 1;
    s.bce = back_color_erase == 1;
    return s;
}

}  // namespace platform::terminal
