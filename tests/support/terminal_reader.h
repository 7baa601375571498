// An independent reader of the bytes the program sends a terminal: libvterm (Debian libvterm-dev)
// replays them in-process, and every cell it then holds is compared with what the kit's picture
// says the cell must show on that terminal type: the character, the colours (explicit wherever
// the terminal has colours, never its default ones), bold, blink, reverse and underline.
//
// The look a cell must have is written out here from the PC's text mode and the terminal's
// terminfo entry alone (not from the program's colour code): the PC colour order mapped onto the
// terminal's, the bright half as colour + 8 on a terminal of 16 colours or more and as bold on one
// of 8, the blink bit as blink, on a direct-colour entry (TerminalStrings::rgb) the PC's palette
// as 24-bit values, and on a terminal without colours the monochrome adapter's looks.
// Without gtest, so the fuzz targets use it too.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/machine.h"
#include "terminal/frame_writer.h"
#include "terminal/terminal_glyphs.h"
#include "terminal/terminal_strings.h"

struct VTerm;
struct VTermScreen;

namespace platform::test {

// The terminal colour numbers as ECMA-48 names them (SGR 30-37 less 30), and the one of each PC
// colour (black, blue, green, cyan, red, magenta, brown, light grey).
enum TerminalColor : int {
    kTermBlack,
    kTermRed,
    kTermGreen,
    kTermYellow,
    kTermBlue,
    kTermMagenta,
    kTermCyan,
    kTermWhite
};
inline constexpr int kTerminalColorOfPc[8] = {kTermBlack, kTermBlue,    kTermGreen,  kTermCyan,
                                              kTermRed,   kTermMagenta, kTermYellow, kTermWhite};

// The terminal types the replays run on: the terminals people use and the classic ones.
inline constexpr const char* kTerminalTable[] = {
    "xterm",
    "xterm-16color",
    "xterm-256color",
    "screen",
    "screen-256color",
    "tmux-256color",
    "linux",
    "vt100",
    "vt220",
    "rxvt-unicode-256color",
    "st-256color",
    "alacritty",
    "xterm-kitty",
    "ansi",
    // Direct colour: 24-bit values through setaf, or a palette kept below 16 or 256.
    "xterm-direct",
    "kitty-direct",
    "vte-direct",
    "konsole-direct",
    "st-direct",
    "tmux-direct",
    "mlterm-direct",
    "iterm2-direct",
    "xterm-direct16",
    "xterm-direct256",
};

// The strings of the terminfo entry `name` (setupterm in-process, then given back); none when the
// entry is missing (Debian: ncurses-term, kitty-terminfo). `use_colors` false reads it as under
// NO_COLOR.
std::optional<terminal::TerminalStrings> LoadTerminalType(const char* name, bool use_colors = true);

// One cell as a terminal shows it: a character and its pen. Colours are terminal colour numbers,
// -1 the terminal's default colour, and a 24-bit colour kTrueColor + its value.
inline constexpr int kTrueColor = 1 << 24;
struct Shown {
    char32_t ch = U' ';
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false, underline = false;
    friend bool operator==(const Shown&, const Shown&) = default;
};
std::string Describe(const Shown& shown);

// What `cell` must show on a terminal with these strings, drawn with `glyphs`.
Shown ExpectedLook(const Cell& cell, const terminal::TerminalStrings& strings,
                   terminal::GlyphSet glyphs);

// What a terminal of `rows` x `cols` must show for `picture`, laid out as the terminal machine
// lays it out (the topmost blank row left out one row short, the size notice on a smaller one;
// `notice` false for the closing picture, which shows what fits without it). Around the picture
// a blank in attribute 7 on the alternate screen, the terminal's own blank (`around_default`) on
// the normal screen.
class ExpectedScreen {
public:
    ExpectedScreen(const Picture& picture, int rows, int cols,
                   const terminal::TerminalStrings& strings, terminal::GlyphSet glyphs,
                   bool notice = true, bool around_default = false);
    // What the terminal must show for a frame of the frame writer: its rows as they stand.
    ExpectedScreen(const terminal::TerminalFrame& frame, const terminal::TerminalStrings& strings,
                   terminal::GlyphSet glyphs);
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    const Shown& at(int row, int col) const {
        return cells_[static_cast<std::size_t>(row * cols_ + col)];
    }
    // A cell the writer may not draw: the bottom-right one of a terminal with automatic margins
    // and no newline glitch, where writing would scroll, when it cannot insert a character.
    bool unchecked(int row, int col) const {
        return skip_last_ && row == rows_ - 1 && col == cols_ - 1;
    }

private:
    int rows_, cols_;
    bool skip_last_;
    std::vector<Shown> cells_;
};

// libvterm as a terminal of `rows` x `cols` in UTF-8, with an alternate screen.
class VtermReader {
public:
    VtermReader(int rows, int cols);
    ~VtermReader();
    VtermReader(const VtermReader&) = delete;
    VtermReader& operator=(const VtermReader&) = delete;

    void feed(std::string_view bytes);
    Shown at(int row, int col) const;  // 0-based
    int cursor_row() const;
    int cursor_col() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_; }
    int scrolled() const { return scrolled_; }  // lines pushed off the normal screen's top
    // What the terminal sent back since the last call (answers to queries).
    std::string take_answers();

    // Every difference from `expected` as "row R column C: shows ... wanted ...", at most `most`
    // of them; empty when every cell is right.
    std::string differences(const ExpectedScreen& expected, int most = 5) const;

private:
    friend struct VtermHooks;  // libvterm's callbacks

    VTerm* vt_;
    VTermScreen* screen_;
    bool cursor_visible_ = true;
    bool alternate_ = false;
    int scrolled_ = 0;
    std::string answers_;
};

}  // namespace platform::test
