/*
 * Turns terminfo capabilities into strings that can be sent as they stand or with numbers printed
 * into them. ReadTerminalStrings fetches the capabilities; plain ones lose their padding in
 * PlainCap, and the cursor moves with parameters become a ParamString. Its constructor expands the
 * capability once with two probe numbers, cuts the result around them and compares the pieces with
 * tiparm's answer for further pairs. append and length then work from those pieces, or call tiparm
 * each time when the form did not hold.
 */
#include "platform/terminal/terminal_strings.h"

#include <cstring>

#include "platform/terminal/curses_api.h"

namespace platform::terminal {
namespace {

// tigetstr answers -1 for a name that is no string capability and null for one the terminal lacks;
// neither may be read as text.
bool Absent(const char* cap) { return cap == nullptr || cap == reinterpret_cast<const char*>(-1); }

void AppendDecimal(std::string& out, int n) {
    char digits[12];
    int i = 0;
    // A negative number prints as 0, and DecimalLength counts one digit for it too, so length
    // agrees with append.
    unsigned value = n < 0 ? 0U : static_cast<unsigned>(n);
    do {
        digits[i++] = static_cast<char>('0' + value % 10U);
        value /= 10U;
    } while (value != 0U);
    while (i > 0) out += digits[--i];
}

std::string Decimal(int n) {
    std::string text;
    AppendDecimal(text, n);
    return text;
}

std::size_t DecimalLength(int n) {
    std::size_t length = 1;
    for (int value = n; value >= 10; value /= 10) ++length;
    return length;
}

// Parameters the form is learnt from, chosen so that their digits cannot be mistaken for the
// string's own text, and the ones it is then checked against (a real screen's range).
constexpr int kProbe1 = 137, kProbe2 = 251;
// A row printed with %02d looks plain at 137 but fails at {0, 0}: terminfo gives 00, the form 0.
constexpr int kChecks[][2] = {{0, 0}, {1, 2}, {9, 10}, {24, 79}, {49, 99}, {99, 199}, {3, 250}};

}  // namespace

std::string PlainCap(const char* cap) {
    std::string out;
    if (Absent(cap)) return out;
    for (const char* p = cap; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p + 2, '>');
            // A "$<" without a closing ">" is ordinary text and is kept.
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

// The terminfo expansion of `cap` for p1 and p2, padding left out.
std::string ExpandCap(const char* cap, int p1, int p2) {
    if (Absent(cap)) return {};
    return PlainCap(tiparm(cap, p1, p2));
}

}  // namespace

ParamString::ParamString(const char* cap) {
    if (Absent(cap)) return;
    present_ = true;
    raw_ = cap;
    const std::string probe = ExpandCap(cap, kProbe1, kProbe2);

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
            // For a cup of ESC [ %i%p1%d;%p2%d H the probe reads 138;252: 137 is not found but 138
            // is, so the slot gets offset 1.
            const std::string digits = Decimal((param == 0 ? kProbe1 : kProbe2) + offset);
            const std::size_t at = probe.find(digits);
            if (at != std::string::npos) {
                // Only the first match becomes a slot; a parameter printed twice leaves 137 in the
                // fixed text, and the checks below refuse the form.
                found[count++] = Found{at, digits.size(), Slot{param, offset}};
                break;
            }
        }
    }
    // The pieces are cut from left to right, so slots go by position; each keeps its param, so a
    // string that prints p2 first still works.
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
    // Set before the checks, since append would otherwise ask tiparm and compare its answer with
    // itself.
    templated_ = true;
    // The form holds only if it gives what terminfo gives over the whole range.
    for (const auto& check : kChecks) {
        std::string mine;
        append(mine, check[0], check[1]);
        if (mine != ExpandCap(cap, check[0], check[1])) {
            templated_ = false;
            return;
        }
    }
}

void ParamString::append(std::string& out, int p1, int p2) const {
    if (!present_) return;
    if (!templated_) {
        out += ExpandCap(raw_.c_str(), p1, p2);
        return;
    }
    const int params[2] = {p1, p2};
    for (int i = 0; i < slots_; ++i) {
        out += text_[i];
        AppendDecimal(out, params[slot_[i].param] + slot_[i].offset);
    }
    out += text_[slots_];
}

std::size_t ParamString::length(int p1, int p2) const {
    if (!present_) return 0;
    if (!templated_) return ExpandCap(raw_.c_str(), p1, p2).size();
    const int params[2] = {p1, p2};
    std::size_t n = text_[slots_].size();
    for (int i = 0; i < slots_; ++i) {
        n += text_[i].size() + DecimalLength(params[slot_[i].param] + slot_[i].offset);
    }
    return n;
}

TerminalStrings ReadTerminalStrings(int colors) {
    auto cap = [](const char* name) { return tigetstr(name); };
    TerminalStrings s;
    s.sgr0 = PlainCap(cap("sgr0"));
    s.bold = PlainCap(cap("bold"));
    s.blink = PlainCap(cap("blink"));
    s.rev = PlainCap(cap("rev"));
    s.smul = PlainCap(cap("smul"));
    if (colors >= 8) {
        const char* setaf = cap("setaf");
        const char* setab = cap("setab");
        // With 8 colours, entries 8 to 15 stay empty.
        for (int c = 0; c < 16 && c < colors; ++c) s.setaf[c] = ExpandCap(setaf, c, 0);
        for (int c = 0; c < 8; ++c) s.setab[c] = ExpandCap(setab, c, 0);
    }
    s.clear = PlainCap(cap("clear"));
    s.el = PlainCap(cap("el"));
    s.bel = PlainCap(cap("bel"));
    s.civis = PlainCap(cap("civis"));
    s.cnorm = PlainCap(cap("cnorm"));
    s.cvvis = PlainCap(cap("cvvis"));
    s.cr = PlainCap(cap("cr"));
    s.cub1 = PlainCap(cap("cub1"));
    s.cuf1 = PlainCap(cap("cuf1"));
    s.cup = ParamString(cap("cup"));
    s.hpa = ParamString(cap("hpa"));
    s.vpa = ParamString(cap("vpa"));
    s.cuf = ParamString(cap("cuf"));
    s.cub = ParamString(cap("cub"));
    s.smcup = PlainCap(cap("smcup"));
    s.rmcup = PlainCap(cap("rmcup"));
    s.smkx = PlainCap(cap("smkx"));
    s.rmkx = PlainCap(cap("rmkx"));
    // tigetflag gives -1 for a name that is no flag, which must not count as true.
    s.am = tigetflag("am") == 1;
    s.xenl = tigetflag("xenl") == 1;
    s.bce = tigetflag("bce") == 1;
    return s;
}

}  // namespace platform::terminal
