#include "tests/support/terminal_reader.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vterm.h>

#include "host/cp437.h"
#include "terminal/row_fit.h"
#include "terminal/terminfo_api.h"

namespace platform::test {
namespace {

// The VT100 line-drawing set as terminals show it: each box-drawing character of code page 437
// (in Unicode) and the one-line character of the same shape.
constexpr std::u32string_view kSingleLineOf[] = {
    U"││", U"┤┤", U"╡┤", U"╢┤", U"╖┐", U"╕┐", U"╣┤", U"║│", U"╗┐", U"╝┘",
    U"╜┘", U"╛┘", U"┐┐", U"└└", U"┴┴", U"┬┬", U"├├", U"──", U"┼┼", U"╞├",
    U"╟├", U"╚└", U"╔┌", U"╩┴", U"╦┬", U"╠├", U"═─", U"╬┼", U"╧┴", U"╨┴",
    U"╤┬", U"╥┬", U"╙└", U"╘└", U"╒┌", U"╓┌", U"╫┼", U"╪┼", U"┘┘", U"┌┌"};
// The VT100 letter of each one-line character (terminfo's acsc).
constexpr std::u32string_view kLetterOf[] = {U"─q", U"│x", U"┌l", U"┐k", U"└m", U"┘j",
                                             U"├t", U"┤u", U"┬w", U"┴v", U"┼n"};

// Goes from a glyph to its one-line shape, then to the VT100 letter, then to what the terminal
// draws for that letter. For example, ═ becomes ─, whose letter is q; if acs['q'] is 'q' the
// result is ─, and if it is '-' the result is a plain '-'.
char32_t NarrowGlyph(std::uint8_t ch, const terminal::TerminalStrings& strings) {
    const char32_t unicode = Cp437ToUnicode(ch);
    if (unicode < 0x80) return unicode;
    for (const auto& pair : kSingleLineOf) {
        if (pair[0] != unicode) continue;
        const char32_t line = pair.back();
        for (const auto& letter : kLetterOf) {
            if (letter[0] != line) continue;
            // Zero means the terminal has nothing for this letter; the loops then run out and the
            // ASCII look-alike below is used.
            const char drawn = strings.acs[static_cast<unsigned char>(letter[1])];
            // The terminal's own letter for it is drawn from the VT100 set as that line.
            if (drawn == static_cast<char>(letter[1])) return line;
            if (drawn != 0) return static_cast<unsigned char>(drawn);
        }
    }
    // Also the way out for glyphs that are not box-drawing characters, such as shades and accented
    // letters.
    return static_cast<unsigned char>(terminal::AsciiLookAlike(ch));
}

char32_t GlyphFor(std::uint8_t ch, const terminal::TerminalStrings& strings,
                  terminal::GlyphSet glyphs) {
    switch (glyphs) {
        case terminal::GlyphSet::Unicode: return Cp437ToUnicode(ch);
        case terminal::GlyphSet::Ascii:
            return static_cast<unsigned char>(terminal::AsciiLookAlike(ch));
        case terminal::GlyphSet::Narrow: return NarrowGlyph(ch, strings);
    }
    return U'?';
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// Writing the bottom-right cell scrolls (automatic margins without the newline glitch) and it
// cannot be pushed into place by inserting in front of it: no ich1, ich, smir with rmir, or no
// cell in front of it, on a terminal one column wide.
bool CornerStaysUnwritten(const terminal::TerminalStrings& s, int cols) {
    return s.am && !s.xenl && (cols < 2 || (s.ich1.empty() && (s.smir.empty() || s.rmir.empty())));
}

// The PC's 16 colours as the CGA and VGA show them, in the PC's order.
constexpr int kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace

std::optional<terminal::TerminalStrings> LoadTerminalType(const char* name, bool use_colors) {
    // setupterm gets a descriptor on /dev/null, so loading another terminal type does not touch
    // the terminal the tests run in.
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int error = 0;
    // With an error pointer passed, setupterm returns a failure for an unknown name; with a null
    // one it would print a message and end the process.
    if (setupterm(name, null_fd, &error) != terminal::kTerminfoOk) {
        ::close(null_fd);
        return std::nullopt;
    }
    // Has to run between setupterm and del_curterm, because it reads whichever entry is current.
    terminal::TerminalStrings strings = terminal::ReadTerminalStrings(use_colors);
    del_curterm(cur_term);
    // del_curterm has freed the entry, so the global must not go on pointing at it.
    cur_term = nullptr;
    ::close(null_fd);
    return strings;
}

std::string Describe(const Shown& shown) {
    std::string text = "U+";
    char code[16];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(shown.ch));
    text += code;
    const auto color = [&text](int number) {
        if (number < kTrueColor) {
            AppendNumber(text, number);
            return;
        }
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "#%06X", static_cast<unsigned>(number & 0xFFFFFF));
        text += rgb;
    };
    text += " fg ";
    color(shown.fg);
    text += " bg ";
    color(shown.bg);
    if (shown.bold) text += " bold";
    if (shown.blink) text += " blink";
    if (shown.reverse) text += " reverse";
    if (shown.underline) text += " underline";
    return text;
}

Shown ExpectedLook(const Cell& cell, const terminal::TerminalStrings& strings,
                   terminal::GlyphSet glyphs) {
    const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 7;
    const bool bright = fg >= 8;
    Shown shown;
    shown.ch = GlyphFor(cell.ch, strings, glyphs);
    shown.blink = (cell.attr & 0x80) != 0 && !strings.blink.empty();
    if (strings.rgb) {
        // A direct-colour entry: the PC's palette as 24-bit values, black as the entry's own.
        const auto rgb = [](int pc) { return pc == 0 ? kTermBlack : kTrueColor | kPcRgb[pc]; };
        shown.fg = rgb(fg);
        shown.bg = rgb(bg);
        return shown;
    }
    if (strings.colors >= 8) {
        shown.fg = kTerminalColorOfPc[fg & 7] + (bright && strings.colors >= 16 ? 8 : 0);
        shown.bg = kTerminalColorOfPc[bg];
        shown.bold = bright && strings.colors < 16 && !strings.bold.empty();
        return shown;
    }
    // A monochrome adapter: black on light grey is reverse video, black on black shows nothing,
    // a blue foreground is underlined, the bright half is bold.
    if (bg == 0 && (fg & 7) == 0) {
        shown.ch = U' ';
        return shown;
    }
    shown.bold = bright && !strings.bold.empty();
    if (bg == 7 && (fg & 7) == 0) {
        shown.reverse = !strings.rev.empty();
    } else if ((fg & 7) == 1) {
        shown.underline = !strings.smul.empty();
    }
    return shown;
}

ExpectedScreen::ExpectedScreen(const Picture& picture, int rows, int cols,
                               const terminal::TerminalStrings& strings, terminal::GlyphSet glyphs,
                               bool notice, bool around_default)
    : rows_(rows),
      cols_(cols),
      skip_last_(CornerStaysUnwritten(strings, cols)),
      cells_(static_cast<std::size_t>(rows * cols)) {
    const Shown around = around_default ? Shown{} : ExpectedLook(Cell{}, strings, glyphs);
    const terminal::RowFit fit = terminal::FitRows(picture, rows, cols);
    const int notice_row = notice && fit.notice
                               ? (rows < kMaxScreenRows ? rows : kMaxScreenRows) - 1
                               : -1;
    std::string notice_text = " kestro1 needs a terminal of 80 x " +
                              std::to_string(terminal::RowsNeeded(picture)) + "; this one is " +
                              std::to_string(cols) + " x " + std::to_string(rows) +
                              (picture.rows > 25 ? "; M gives 25 rows " : " ");
    const auto blank = [&picture](int r) {
        return terminal::RowIsBlank(picture.cells + r * kScreenColumns);
    };
    // Which picture row each terminal row shows: what fits from the top (FitRows), ...
    std::vector<int> from_row(static_cast<std::size_t>(rows), -1);
    for (int r = 0; r < rows && r < kMaxScreenRows; ++r) from_row[r] = fit.picture_row(r);
    // ... with the message row (the next-to-last) above the notice while it shows something, ...
    const int message = picture.rows - 2;
    if (notice_row >= 2 && notice_row <= message && !blank(message)) {
        from_row[notice_row - 1] = message;
    }
    // ... and the closing picture on a terminal too short for it and not one row short: from its
    // first row that shows something, or lower, so that its last such row is on view.
    if (!notice && rows < picture.rows && fit.left_out < 0) {
        int first = -1, last = -1;
        for (int r = 0; r < picture.rows; ++r) {
            if (blank(r)) continue;
            if (first < 0) first = r;
            last = r;
        }
        const int top = std::max(0, std::min(first < 0 ? picture.rows : first, last + 1 - rows));
        for (int r = 0; r < rows && r < kMaxScreenRows; ++r) {
            from_row[r] = top + r < picture.rows ? top + r : -1;
        }
    }
    for (int r = 0; r < rows; ++r) {
        const int from = from_row[r];
        for (int c = 0; c < cols; ++c) {
            Shown& shown = cells_[static_cast<std::size_t>(r * cols + c)];
            shown = around;
            if (c >= kScreenColumns) continue;
            if (r == notice_row) {
                const bool in_text = static_cast<std::size_t>(c) < notice_text.size();
                const Cell cell{
                    in_text ? static_cast<std::uint8_t>(notice_text[c]) : std::uint8_t{0},
                    in_text ? std::uint8_t{0x70} : std::uint8_t{7}};
                shown = ExpectedLook(cell, strings, glyphs);
            } else if (from >= 0) {
                shown = ExpectedLook(picture.cells[from * kScreenColumns + c], strings, glyphs);
            }
        }
    }
}

ExpectedScreen::ExpectedScreen(const terminal::TerminalFrame& frame,
                               const terminal::TerminalStrings& strings, terminal::GlyphSet glyphs)
    : rows_(frame.terminal_rows),
      cols_(frame.terminal_cols),
      skip_last_(CornerStaysUnwritten(strings, frame.terminal_cols)),
      cells_(static_cast<std::size_t>(rows_ * cols_)) {
    const Shown around = frame.paint_around ? ExpectedLook(Cell{}, strings, glyphs) : Shown{};
    for (int r = 0; r < rows_; ++r) {
        const Cell* row = r < kMaxScreenRows ? frame.rows[r] : nullptr;
        for (int c = 0; c < cols_; ++c) {
            Shown& shown = cells_[static_cast<std::size_t>(r * cols_ + c)];
            shown = row != nullptr && c < kScreenColumns ? ExpectedLook(row[c], strings, glyphs)
                                                         : around;
        }
    }
}

// --- libvterm --------------------------------------------------------------------------------------

struct VtermHooks {
    // `user` in these callbacks is the VtermReader that its constructor registered.
    static int property(VTermProp prop, VTermValue* value, void* user) {
        auto* reader = static_cast<VtermReader*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) reader->cursor_visible_ = value->boolean != 0;
        if (prop == VTERM_PROP_ALTSCREEN) reader->alternate_ = value->boolean != 0;
        return 1;
    }
    static int push_line(int /*cols*/, const VTermScreenCell* /*cells*/, void* user) {
        ++static_cast<VtermReader*>(user)->scrolled_;
        return 1;
    }
    // Appends, because libvterm may deliver answers in several pieces before take_answers collects
    // them.
    static void output(const char* bytes, std::size_t size, void* user) {
        static_cast<VtermReader*>(user)->answers_.append(bytes, size);
    }
};

namespace {

// The callbacks the reader needs: the cursor's visibility, the alternate screen, scrolling.
// (Set by name: term.h makes a macro of some of the other members' names.)
VTermScreenCallbacks Callbacks() {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = VtermHooks::property;
    callbacks.sb_pushline = VtermHooks::push_line;
    return callbacks;
}
// libvterm keeps the pointer it is given, not a copy, so the table must outlive the readers.
const VTermScreenCallbacks kCallbacks = Callbacks();

int ColorNumber(const VTermColor& color, bool background) {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&color) : VTERM_COLOR_IS_DEFAULT_FG(&color)) {
        return -1;
    }
    if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
    return kTrueColor | color.rgb.red << 16 | color.rgb.green << 8 | color.rgb.blue;
}

}  // namespace

// Callbacks and the alternate screen are set up before the reset, so the properties the reset sets
// already reach this object. Without the enabling call, a switch to the alternate screen would be
// ignored.
VtermReader::VtermReader(int rows, int cols) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_output_set_callback(vt_, VtermHooks::output, this);
    vterm_screen_reset(screen_, 1);
}

// Frees the screen as well, which belongs to the VTerm.
VtermReader::~VtermReader() { vterm_free(vt_); }

void VtermReader::feed(std::string_view bytes) {
    // libvterm 0.1 reads a 24-bit colour of the ITU form with its colour space left empty
    // (38:2::R:G:B, as xterm-direct sends it and real xterm reads it) one place off, taking the
    // empty slot for red: it is given the form without that slot (38:2:R:G:B), which it reads
    // as xterm does the other.
    std::string bytes_read;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t found = bytes.find(":2::", at);
        const bool colour = found != std::string_view::npos && found > 0 &&
                            (bytes[found - 1] == '8') && found >= 2 &&
                            (bytes[found - 2] == '3' || bytes[found - 2] == '4');
        const std::size_t end = found == std::string_view::npos ? bytes.size() : found + 4;
        bytes_read.append(bytes.substr(at, end - at));
        if (colour) bytes_read.pop_back();
        at = end;
    }
    vterm_input_write(vt_, bytes_read.data(), bytes_read.size());
    vterm_screen_flush_damage(screen_);
}

Shown VtermReader::at(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    Shown shown;
    // libvterm holds 0 for a cell that was erased or not yet written, which looks the same as a
    // blank.
    shown.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    shown.fg = ColorNumber(cell.fg, false);
    shown.bg = ColorNumber(cell.bg, true);
    shown.bold = cell.attrs.bold != 0;
    shown.blink = cell.attrs.blink != 0;
    shown.reverse = cell.attrs.reverse != 0;
    shown.underline = cell.attrs.underline != 0;
    return shown;
}

int VtermReader::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int VtermReader::cursor_col() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

std::string VtermReader::take_answers() { return std::exchange(answers_, {}); }

// Walks the expected grid, so the reader should have the same size; extra rows or columns of a
// larger one are not compared. Both loops stop once `most` differences are found.
std::string VtermReader::differences(const ExpectedScreen& expected, int most) const {
    std::string text;
    int found = 0;
    for (int r = 0; r < expected.rows() && found < most; ++r) {
        for (int c = 0; c < expected.cols() && found < most; ++c) {
            if (expected.unchecked(r, c)) continue;
            const Shown got = at(r, c);
            // Colours compare by number, so a cell left in the default colours (-1) differs from
            // attribute 7 drawn explicitly as fg 7 bg 0, though they may look alike.
            if (got == expected.at(r, c)) continue;
            ++found;
            text += "row " + std::to_string(r) + " column " + std::to_string(c) + ": shows " +
                    Describe(got) + ", wanted " + Describe(expected.at(r, c)) + "\n";
        }
    }
    return text;
}

}  // namespace platform::test
