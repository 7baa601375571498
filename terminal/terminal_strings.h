// The escape strings of the terminal in hand, read from its terminfo description once at start,
// so that drawing a frame never runs the terminfo interpreter.
//
// Read strictly, as the description means them:
// - Padding ($<n>) is left out of every capability before its parameters are expanded (a %c
//   result that spells "$<" is a cursor position, not padding): the program draws on terminals
//   and pseudo-terminals that need none, as curses itself leaves it out at their speeds.
// - Colours through setaf/setab, else through setf/setb (whose colour numbers are in the PC's
//   order: blue 1, red 4), for the colours the program uses. Where setaf takes 24-bit values
//   (the *-direct entries) the colours are the PC's palette as such values.
// - Video modes only where the terminal can switch them off again: without sgr0 the reset is sgr
//   with every attribute off; without either, underline alone where rmul ends it, so no mode
//   spreads from one cell on.
// - A cuf1 that prints (a space) moves the cursor by writing over a cell: it is no cursor move.
#pragma once

#include <cstring>
#include <string>

namespace platform::terminal {

// The number of decimal digits of `n` (one for a negative number, which is written as 0).
constexpr std::size_t DecimalLength(int n) {
    if (n < 10) return 1;
    if (n < 100) return 2;
    if (n < 1000) return 3;
    std::size_t digits = 4;
    for (n /= 10000; n > 0; n /= 10) ++digits;
    return digits;
}

// A terminfo string with up to two numeric parameters (cup, cuf, hpa ...). Where its expansion is
// fixed text around plain decimal numbers, as on every ANSI-like terminal, it is expanded by
// printing those numbers; any other form is expanded by the terminfo interpreter (tiparm).
class ParamString {
public:
    ParamString() = default;
    // `cap` is the terminfo value; nullptr (or the terminfo "absent" marker) leaves it absent.
    explicit ParamString(const char* cap);

    bool present() const { return present_; }
    // Appends the string for parameters p1 and p2 (p2 is ignored by one-parameter strings).
    void append(std::string& out, int p1, int p2 = 0) const;
    // Writes the same string at `at` and returns its end: length(p1, p2) bytes, and up to
    // kOverhang bytes past them may be overwritten (room the caller keeps free for them). The
    // frame writer puts its cursor moves so, straight into its buffer.
    static constexpr std::size_t kOverhang = 16;
    char* write(char* at, int p1, int p2 = 0) const {
        if (!in_blocks_) return write_expanded(at, p1, p2);
        // Each text copied as its whole block: what lies beyond it is overwritten next or left
        // out.
        const int params[2] = {p1, p2};
        for (int i = 0;; ++i) {
            std::memcpy(at, blocks_[i], kBlock);
            at += block_sizes_[i];
            if (i == slots_) return at;
            at = write_decimal(at, params[slot_[i].param] + slot_[i].offset);
        }
    }
    // The length of that string, without building it where the form is known (the frame writer
    // prices every cursor move by it).
    std::size_t length(int p1, int p2 = 0) const {
        if (!templated_) return expanded_length(p1, p2);
        std::size_t n = fixed_;
        for (int i = 0; i < slots_; ++i) {
            n += DecimalLength((slot_[i].param == 0 ? p1 : p2) + slot_[i].offset);
        }
        return n;
    }

    // No string of this one is shorter, whatever the parameters (0 where the form is not known).
    std::size_t shortest() const {
        return templated_ ? fixed_ + static_cast<std::size_t>(slots_) : 0;
    }

private:
    std::size_t expanded_length(int p1, int p2) const;
    char* write_expanded(char* at, int p1, int p2) const;
    // Writes the DecimalLength(n) digits of `n` (0 for a negative number) at `at`; returns their
    // end.
    static char* write_decimal(char* at, int n) {
        char* const end = at + DecimalLength(n);
        unsigned value = n < 0 ? 0U : static_cast<unsigned>(n);
        char* digit = end;
        do {
            *--digit = static_cast<char>('0' + value % 10U);
            value /= 10U;
        } while (value != 0U);
        return end;
    }

    struct Slot {
        int param = 0;   // 0: p1, 1: p2
        int offset = 0;  // added to the parameter (terminfo's %i)
    };
    bool present_ = false;
    bool templated_ = false;  // false: expanded by tiparm from raw_
    std::string raw_;         // the capability without its padding
    std::string text_[3];     // text before, between and after the numbers
    std::size_t fixed_ = 0;   // their length together
    Slot slot_[2];
    int slots_ = 0;
    // The texts again, each in a block of its own copied whole (the string is put together in
    // place and appended at once), where the form is known and each fits its block.
    static constexpr std::size_t kBlock = kOverhang;
    bool in_blocks_ = false;
    char blocks_[3][kBlock] = {};
    std::size_t block_sizes_[3] = {};
};

// `cap` without padding; empty for nullptr or the "absent" marker.
std::string PlainCap(const char* cap);

// Appends the decimal digits of `n` (a negative number as 0): the parameters of the strings, and
// the numbers the terminal machine writes itself.
void AppendDecimal(std::string& out, int n);

// Named as in terminfo.
struct TerminalStrings {
    // Colours: `colors` is how many the terminal can set (terminfo colors), 0 when it sets none.
    // setaf/setab hold the strings for the terminal colour numbers (0 black, 1 red ... 7 white;
    // 8-15 bright where colors >= 16), whichever capability they came from.
    // A direct-colour entry (setaf taking 24-bit values) has colors 16 here, and rgb: each
    // colour is sent as the PC's own 24-bit value.
    int colors = 0;
    bool rgb = false;
    std::string setaf[16], setab[8];
    std::string op;  // the terminal's own colours again
    // Video modes (empty where the terminal cannot switch them off); sgr0 turns all of them off.
    std::string sgr0, bold, blink, rev, smul;
    // The line-drawing set: acs[letter] is what the terminal shows as the VT100 line-drawing
    // character `letter` ('q' horizontal line, 'x' vertical, 'l' 'k' 'm' 'j' corners, 't' 'u' 'v'
    // 'w' tees, 'n' cross) between smacs and rmacs; 0 where it has none. enacs enables the set.
    char acs[128] = {};
    std::string smacs, rmacs, enacs;
    // Screen and cursor.
    std::string clear, el, bel;
    std::string civis, cnorm, cvvis;
    std::string cr, cub1, cuf1;
    // A blank inserted at the cursor (ich1, else ich for one), or insert mode on and off.
    std::string ich1, smir, rmir;
    ParamString cup;       // row, column
    ParamString hpa, vpa;  // column; row
    ParamString cuf, cub;  // columns right; left
    std::string u7;        // the cursor position query; the terminal answers CSI row ; column R
    // The alternate screen, and the keypad's transmit mode (terminal_modes.h sends the latter).
    std::string smcup, rmcup, smkx, rmkx;

    bool am = false;    // automatic margins: writing the last column wraps
    bool xenl = false;  // ... only when the next character comes (the newline glitch)
    bool bce = false;   // erasing paints the current background
};

// The strings of the terminal set up by setupterm; with `use_colors` false (NO_COLOR) it is read
// as a terminal without colours.
TerminalStrings ReadTerminalStrings(bool use_colors);

}  // namespace platform::terminal
