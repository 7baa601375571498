// The escape strings of the terminal in hand, read from its terminfo description once at start,
// so that drawing a frame never runs the terminfo interpreter.
//
// Padding ($<n>) is left out: the program draws on terminals and pseudo-terminals that need none,
// as curses itself leaves it out at their speeds.
#pragma once

#include <string>

namespace platform::terminal {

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
    // The length of that string, without building it where the form is known.
    std::size_t length(int p1, int p2 = 0) const;

private:
    struct Slot {
        int param = 0;   // 0: p1, 1: p2
        int offset = 0;  // added to the parameter (terminfo's %i)
    };
    bool present_ = false;
    bool templated_ = false;  // false: expanded by tiparm from raw_
    std::string raw_;
    std::string text_[3];  // text before, between and after the numbers
    Slot slot_[2];
    int slots_ = 0;
};

// `cap` without padding; empty for nullptr or the "absent" marker.
std::string PlainCap(const char* cap);

// Named as in terminfo.
struct TerminalStrings {
    // Attributes. setaf/setab are expanded for every colour the program uses (terminal colour
    // numbers 0-15 and 0-7); empty on a terminal without colours.
    std::string sgr0, bold, blink, rev, smul;
    std::string setaf[16], setab[8];
    // Screen and cursor.
    std::string clear, el, bel;
    std::string civis, cnorm, cvvis;
    std::string cr, cub1, cuf1;
    ParamString cup;       // row, column
    ParamString hpa, vpa;  // column; row
    ParamString cuf, cub;  // columns right; left
    // The alternate screen, and the keypad's transmit mode (terminal_modes.h sends the latter).
    std::string smcup, rmcup, smkx, rmkx;

    bool am = false;    // automatic margins: writing the last column wraps
    bool xenl = false;  // ... only when the next character comes (the newline glitch)
    bool bce = false;   // erasing paints the current background
};

// The strings of the terminal set up by setupterm; `colors` is the terminal's colour count.
TerminalStrings ReadTerminalStrings(int colors);

}  // namespace platform::terminal
