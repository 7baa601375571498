#include "terminal/terminal_strings.h"

#include <algorithm>
#include <cstring>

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
    for (const char* p = cap; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p + 2, '>');
            if (close != nullptr) {
                p = close;
                continue;
            }
        }
        out += *p;
    }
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

// A direct-colour entry (xterm-direct, kitty-direct, vte-direct ...): `colors` is no palette
// there, setaf takes 24-bit values, and colour 11 would be the RGB value 0x00000B, almost black.
// It is one where a number of the bright half (8-15) is taken as such a value; xterm-direct16
// and xterm-direct256 keep their palette below 16 and are not.
bool TakesRgbValues(const char* setaf) {
    for (int c = 8; c < 16; ++c) {
        if (SetsRgb(ExpandCap(setaf, c, 0), c)) return true;
    }
    return false;
}

// The strings of a direct-colour entry: each colour as its 24-bit PC value, where the entry
// takes that value as one (black, 0, is its palette's black). False where one is not taken.
bool ReadRgbColors(TerminalStrings& s, const char* setaf, const char* setab) {
    for (int c = 0; c < 16; ++c) {
        const int rgb = kRgbOfTerminalColor[c];
        s.setaf[c] = ExpandCap(setaf, rgb, 0);
        if (c < 8) s.setab[c] = ExpandCap(setab, rgb, 0);
        const bool taken = rgb == 0 ||
                           (SetsRgb(s.setaf[c], rgb) && (c >= 8 || SetsRgb(s.setab[c], rgb)));
        if (!taken) return false;
    }
    return true;
}

// The colour strings: setaf/setab, else setf/setb, for the colours the program uses. A
// direct-colour entry gets the PC's colours as 24-bit values, or else the 8 base colours (with
// bold for the bright half).
void ReadColors(TerminalStrings& s, bool use_colors) {
    int colors = tigetnum("colors");
    if (!use_colors || colors < 8) return;
    const char* setaf = tigetstr("setaf");
    const char* setab = tigetstr("setab");
    bool by_setf = false;
    if (TerminfoAbsent(setaf) || TerminfoAbsent(setab)) {
        setaf = tigetstr("setf");
        setab = tigetstr("setb");
        if (TerminfoAbsent(setaf) || TerminfoAbsent(setab)) return;
        by_setf = true;
    }
    s.op = PlainCap(tigetstr("op"));
    if (!by_setf && TakesRgbValues(setaf)) {
        if (ReadRgbColors(s, setaf, setab)) {
            s.rgb = true;
            s.colors = 16;
            return;
        }
        for (auto& color : s.setaf) color.clear();
        colors = 8;  // the base colours, which such an entry keeps below 8
    }
    s.colors = colors;
    for (int c = 0; c < 16 && c < colors; ++c) {
        s.setaf[c] = ExpandCap(setaf, by_setf ? SetfNumberOf(c) : c, 0);
    }
    for (int c = 0; c < 8; ++c) s.setab[c] = ExpandCap(setab, by_setf ? SetfNumberOf(c) : c, 0);
}

// The reset of every video mode: sgr0, else sgr with every attribute off. Without either only
// underline is used, where rmul ends it: a mode switched on could not be switched off again.
void ReadModes(TerminalStrings& s) {
    s.sgr0 = PlainCap(tigetstr("sgr0"));
    if (s.sgr0.empty()) {
        const char* sgr = tigetstr("sgr");
        if (!TerminfoAbsent(sgr)) {
            const char* off = tiparm(PlainCap(sgr).c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0);
            if (off != nullptr) s.sgr0 = off;
        }
    }
    if (s.sgr0.empty()) {
        // Underline alone can still be switched off by its own end, which then is the reset.
        s.sgr0 = PlainCap(tigetstr("rmul"));
        if (!s.sgr0.empty()) s.smul = PlainCap(tigetstr("smul"));
        return;
    }
    s.bold = PlainCap(tigetstr("bold"));
    s.blink = PlainCap(tigetstr("blink"));
    s.rev = PlainCap(tigetstr("rev"));
    s.smul = PlainCap(tigetstr("smul"));
}

// The line-drawing set, where the terminal can switch it on and off: acsc's pairs of a VT100
// letter and the character the terminal draws it with, kept where that character is plain ASCII
// (a PC console's code page bytes are no UTF-8).
void ReadLineDrawing(TerminalStrings& s) {
    s.smacs = PlainCap(tigetstr("smacs"));
    s.rmacs = PlainCap(tigetstr("rmacs"));
    const std::string pairs = PlainCap(tigetstr("acsc"));
    if (s.smacs.empty() || s.rmacs.empty()) return;
    s.enacs = PlainCap(tigetstr("enacs"));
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

TerminalStrings ReadTerminalStrings(bool use_colors) {
    auto cap = [](const char* name) { return tigetstr(name); };
    TerminalStrings s;
    ReadColors(s, use_colors);
    ReadModes(s);
    ReadLineDrawing(s);
    s.clear = PlainCap(cap("clear"));
    s.el = PlainCap(cap("el"));
    s.bel = PlainCap(cap("bel"));
    s.civis = PlainCap(cap("civis"));
    s.cnorm = PlainCap(cap("cnorm"));
    s.cvvis = PlainCap(cap("cvvis"));
    s.cr = CursorMove(cap("cr"));
    s.cub1 = CursorMove(cap("cub1"));
    s.cuf1 = CursorMove(cap("cuf1"));
    s.ich1 = PlainCap(cap("ich1"));
    if (s.ich1.empty()) s.ich1 = ExpandCap(cap("ich"), 1, 0);
    s.smir = PlainCap(cap("smir"));
    s.rmir = PlainCap(cap("rmir"));
    s.cup = ParamString(cap("cup"));
    s.hpa = ParamString(cap("hpa"));
    s.vpa = ParamString(cap("vpa"));
    s.cuf = ParamString(cap("cuf"));
    s.cub = ParamString(cap("cub"));
    s.u7 = PlainCap(cap("u7"));
    s.smcup = PlainCap(cap("smcup"));
    s.rmcup = PlainCap(cap("rmcup"));
    s.smkx = PlainCap(cap("smkx"));
    s.rmkx = PlainCap(cap("rmkx"));
    s.am = tigetflag("am") == 1;
    s.xenl = tigetflag("xenl") == 1;
    s.bce = tigetflag("bce") == 1;
    return s;
}

}  // namespace platform::terminal
