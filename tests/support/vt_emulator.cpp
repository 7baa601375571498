/*
 * Replays terminal output into a grid of cells for a terminal that shows characters from U+0080 up
 * two columns wide, and line drawing too when asked. feed splits the bytes into controls, escape
 * sequences and characters; escape hands colours to sgr and the rest to csi, while print places
 * characters through put with the current pen. A sequence cut off at the end of one feed waits in
 * partial_ for the next. Controls and sequences it does not know fail the running test, so output
 * cannot drift outside what is modelled here.
 */
#include "tests/support/vt_emulator.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

namespace platform::test {
namespace {

// The VT100 line-drawing set's lines, by their letter.
char32_t LineOf(char32_t letter) {
    switch (letter) {
        case 'j': return U'┘';
        case 'k': return U'┐';
        case 'l': return U'┌';
        case 'm': return U'└';
        case 'n': return U'┼';
        case 'q': return U'─';
        case 't': return U'├';
        case 'u': return U'┤';
        case 'v': return U'┴';
        case 'w': return U'┬';
        case 'x': return U'│';
        default: return letter;
    }
}

// `s` starts at the ESC. The scan for a final byte begins after the bracket, because '[' itself
// lies in the range of final bytes: ESC [ 3 is unfinished, ESC [ 3 1 m is complete.
bool Complete(std::string_view s) {
    // ESC ( X, ESC ) X, ESC X, or ESC [ ... final.
    if (s.size() < 2) return false;
    if (s[1] == '(' || s[1] == ')') return s.size() >= 3;
    if (s[1] != '[') return true;
    for (std::size_t i = 2; i < s.size(); ++i) {
        if (s[i] >= 0x40 && s[i] <= 0x7E) return true;
    }
    return false;
}

// Length by lead byte; a stray continuation byte counts as one character of its own.
std::size_t Utf8Length(unsigned char b) {
    return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

}  // namespace

WideTerminal::WideTerminal(int rows, int cols, LineDrawing line_drawing)
    : rows_(rows),
      cols_(cols),
      line_drawing_wide_(line_drawing == LineDrawing::Wide),
      cells_(static_cast<std::size_t>(rows * cols)) {}

Shown WideTerminal::at(int row, int col) const {
    return cells_[static_cast<std::size_t>(row * cols_ + col)];
}

std::string WideTerminal::take_answers() { return std::exchange(answers_, {}); }

void WideTerminal::feed(std::string_view bytes) {
    const std::string s = std::exchange(partial_, {}) + std::string(bytes);
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0x1B) {
            const std::size_t end = s.find('\x1b', i + 1);
            // Without a later ESC, `end` is npos and substr cuts the range at the end of `s`. Only
            // such a tail can still be completed by the next call, so only it is held back.
            const std::string_view rest = std::string_view(s).substr(i, end - i);
            if (!Complete(rest) && end == std::string::npos) {
                partial_ = std::string(rest);
                return;
            }
            i = escape(s, i + 1);
        } else if (b < 0x20) {
            control(b);
            ++i;
        } else {
            const std::size_t length = Utf8Length(b);
            if (i + length > s.size()) {
                partial_ = s.substr(i);
                return;
            }
            // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2
            // 94 80 gives 2, then 0x94, then 0x2500.
            char32_t cp = length == 1 ? b : b & (0x7FU >> length);
            for (std::size_t k = 1; k < length; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3FU);
            }
            i += length;
            print(cp);
        }
    }
}

void WideTerminal::control(unsigned char b) {
    switch (b) {
        case 0x07: break;
        case 0x08:
            if (col_ > 0) --col_;
            wrap_pending_ = false;
            break;
        // A line feed keeps the column and a pending wrap; going to the line's start takes a CR.
        case 0x0A: line_feed(); break;
        case 0x0D:
            col_ = 0;
            wrap_pending_ = false;
            break;
        // SO and SI choose which of the two sets in graphics_ print reads through.
        case 0x0E: shifted_ = 1; break;
        case 0x0F: shifted_ = 0; break;
        default: ADD_FAILURE() << "unexpected control byte " << int{b}; break;
    }
}

void WideTerminal::print(char32_t cp) {
    const bool from_set = cp < 0x80 && graphics_[shifted_];
    if (from_set) cp = LineOf(cp);
    // Tested after the translation, so a letter with no line in the set stays one column wide.
    const bool wide = cp >= 0x80 && (!from_set || line_drawing_wide_);
    // A wide character is never split over two rows: on 80 columns it fits at column 78, but at 79
    // it moves to the next row first.
    if (wrap_pending_ || (wide && col_ + 1 >= cols_)) {
        wrap_pending_ = false;
        col_ = 0;
        line_feed();
    }
    put(cp);
    // The second half is stored as character 0, which tells it apart from a blank cell.
    if (wide) put(0);
}

void WideTerminal::put(char32_t cp) {
    Shown& c = cell(row_, col_);
    c = pen_;
    c.ch = cp;
    // The cursor stays on the last column and the wrap waits for the next character, so filling
    // the bottom-right cell does not scroll by itself.
    if (col_ + 1 < cols_) {
        ++col_;
    } else {
        wrap_pending_ = true;  // xterm: automatic margins with the newline glitch
    }
}

void WideTerminal::line_feed() {
    if (row_ + 1 < rows_) {
        ++row_;
        return;
    }
    // At the bottom the top row is dropped and a row of default cells is added; unlike erase, this
    // does not use the pen's colours.
    cells_.erase(cells_.begin(), cells_.begin() + cols_);
    cells_.resize(static_cast<std::size_t>(rows_ * cols_));
}

// Clears the cell indices [from, to). Bold, blink, reverse and underline of the pen are not
// carried over.
void WideTerminal::erase(int from, int to) {
    Shown blank;
    blank.fg = pen_.fg;  // erasing paints the current colours (bce)
    blank.bg = pen_.bg;
    for (int k = from; k < to; ++k) cells_[static_cast<std::size_t>(k)] = blank;
}

// `i` is the index after the ESC, and the result is the index after the sequence. The reads stay
// inside `s` because feed holds back a sequence that the end of the bytes cuts short.
std::size_t WideTerminal::escape(std::string_view s, std::size_t i) {
    const char kind = s[i];
    if (kind == '(' || kind == ')') {
        // ESC ( sets the first set and ESC ) the second; '0' selects line drawing, and any other
        // letter plain characters.
        graphics_[kind == '(' ? 0 : 1] = s[i + 1] == '0';
        return i + 2;
    }
    if (kind == '=' || kind == '>') return i + 1;  // keypad modes
    if (kind != '[') {
        ADD_FAILURE() << "unexpected escape ESC " << kind;
        return i + 1;
    }
    ++i;
    const bool private_mode = s[i] == '?';
    if (private_mode) ++i;
    // An omitted parameter stays 0: ESC [ ; 5 H gives {0, 5}, and csi reads that 0 as row 1.
    std::vector<int> params{0};
    bool given = false;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
        if (s[i] == ';') {
            params.push_back(0);
        } else {
            params.back() = params.back() * 10 + (s[i] - '0');
            given = true;
        }
        ++i;
    }
    if (s[i] == 'm') {
        sgr(given ? params : std::vector<int>{0});
    } else {
        csi(s[i], private_mode, params);
    }
    return i + 1;
}

void WideTerminal::csi(char final, bool private_mode, const std::vector<int>& params) {
    const int n = params[0] > 0 ? params[0] : 1;
    // Each sequence handled here drops a pending wrap, even a query. Colour changes go to sgr
    // instead, so a new pen after the last column still leaves the wrap due.
    wrap_pending_ = false;
    if (private_mode) {
        if (final != 'h' && final != 'l') ADD_FAILURE() << "unexpected private sequence " << final;
        return;  // cursor visibility, the alternate screen: nothing a cell shows
    }
    switch (final) {
        case 'H':
            // Positions arrive 1-based and are clamped to the screen: ESC [ 5 ; 10 H goes to row
            // 4, column 9.
            row_ = std::clamp(n - 1, 0, rows_ - 1);
            col_ = std::clamp((params.size() > 1 && params[1] > 0 ? params[1] : 1) - 1, 0,
                              cols_ - 1);
            break;
        case 'G': col_ = std::clamp(n - 1, 0, cols_ - 1); break;
        case 'd': row_ = std::clamp(n - 1, 0, rows_ - 1); break;
        case 'C': col_ = std::min(cols_ - 1, col_ + n); break;
        case 'D': col_ = std::max(0, col_ - n); break;
        case 'K': erase(row_ * cols_ + col_, (row_ + 1) * cols_); break;
        case 'J': erase(params[0] == 2 ? 0 : row_ * cols_ + col_, rows_ * cols_); break;
        case 'n':
            if (params[0] == 6) {
                // The cursor report is 1-based as well, and waits in answers_ until take_answers
                // collects it.
                answers_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) +
                            "R";
            }
            break;
        case 't': break;  // xterm's title stack around the alternate screen
        default: ADD_FAILURE() << "unexpected sequence ESC [ ... " << final; break;
    }
}

// Parameters apply in order: 1;38;5;208;44 sets bold, foreground 208 and background 4. Only 0
// turns attributes off; codes such as 22 or 24 are reported as failures.
void WideTerminal::sgr(const std::vector<int>& p) {
    for (std::size_t k = 0; k < p.size(); ++k) {
        const int c = p[k];
        if (c == 0) {
            pen_ = Shown{};
        } else if (c == 1) {
            pen_.bold = true;
        } else if (c == 4) {
            pen_.underline = true;
        } else if (c == 5) {
            pen_.blink = true;
        } else if (c == 7) {
            pen_.reverse = true;
        } else if (c >= 30 && c <= 37) {
            pen_.fg = c - 30;
        } else if (c == 39) {
            pen_.fg = -1;
        } else if (c >= 40 && c <= 47) {
            pen_.bg = c - 40;
        } else if (c == 49) {
            pen_.bg = -1;
        } else if (c >= 90 && c <= 97) {
            pen_.fg = c - 90 + 8;
        } else if ((c == 38 || c == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (c == 38 ? pen_.fg : pen_.bg) = p[k + 2];
            // Steps over the 5 and the colour number, which would otherwise be read as codes of
            // their own, the 5 as blink.
            k += 2;
        } else {
            ADD_FAILURE() << "unexpected SGR " << c;
        }
    }
}

// `expected` must not be larger than this terminal, since at does not check its indices. The
// search stops after `most` differences.
std::string WideTerminal::differences(const ExpectedScreen& expected, int most) const {
    std::string text;
    int found = 0;
    for (int r = 0; r < expected.rows() && found < most; ++r) {
        for (int c = 0; c < expected.cols() && found < most; ++c) {
            if (expected.unchecked(r, c) || at(r, c) == expected.at(r, c)) continue;
            ++found;
            text += "row " + std::to_string(r) + " column " + std::to_string(c) + ": shows " +
                    Describe(at(r, c)) + ", wanted " + Describe(expected.at(r, c)) + "\n";
        }
    }
    return text;
}

}  // namespace platform::test
