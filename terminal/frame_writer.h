// The bytes that turn what the terminal shows into the next frame: only the cells that changed,
// each frame in one buffer for one write(). Pure: cells, the writer's record of the terminal and
// the terminal's strings in, bytes out; tested without a terminal.
//
// - Each attribute has one pen (terminal_colors.h): on a colour terminal every cell, blanks
//   included, is drawn in explicit colours, never in the terminal's default ones.
// - The writer keeps what it last drew, the terminal's pen (colours and modes), its line-drawing
//   set and the cursor position, so a frame starts where the last one ended: a clock tick is its
//   digits and one short cursor move.
// - Pens are switched by their difference; only a mode to be switched off costs a reset (sgr0).
// - The cursor moves by whichever the terminal has and is shortest: cup, hpa, vpa, cuf/cub,
//   cub1/cuf1, a carriage return, or rewriting the few unchanged cells in between.
// - A blank run in attribute 7 up to the right edge is one clr_eol where erasing paints it (bce,
//   or a monochrome terminal, where attribute 7 is the terminal's own look); elsewhere the blanks
//   are written.
// - With automatic margins but no newline glitch, writing the bottom-right cell of the terminal
//   would scroll the screen: it is written one cell to its left and pushed into the corner by
//   inserting in front of it (ich1 or ich, else insert mode), and the cell to its left drawn
//   again. A terminal that can insert in neither way keeps its own look there.
// - A hidden cursor on a terminal that cannot hide it (no civis) is parked in the bottom-right
//   corner, away from the clock line and the panels.
// - repaint_all() makes the next frame clear the terminal and draw every cell: at start, after a
//   resize, after the program was continued, after a size notice, for the closing picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/machine.h"
#include "host/row_set.h"
#include "terminal/terminal_colors.h"
#include "terminal/terminal_glyphs.h"
#include "terminal/terminal_strings.h"

namespace platform::terminal {

// One frame: for each terminal row from the top (at most 50), the 80 cells it shows from the left
// edge.
struct TerminalFrame {
    const Cell* rows[kMaxScreenRows] = {};  // nullptr: no picture here
    // Rows that may differ from the last frame; rows outside it are not compared.
    RowSet changed_rows = RowSet::all();
    int terminal_rows = 25, terminal_cols = 80;
    CursorShape cursor = CursorShape::Hidden;
    int cursor_row = 0, cursor_col = 0;  // 0-based terminal position of a visible cursor
    // The terminal around the picture (rows without cells, the columns beyond 80) is a blank in
    // attribute 7, like the PC screen, on the alternate screen; the closing picture left on the
    // normal screen leaves it to the terminal's own colours, where the shell goes on.
    bool paint_around = true;
};

// The terminal's drawing state: colours (terminal colour numbers, -1 the terminal's default) and
// video modes.
struct Pen {
    std::int16_t fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false, underline = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

class FrameWriter {
public:
    FrameWriter(const TerminalStrings& strings, const ColorPlan& plan, GlyphSet glyphs);

    // The next frame starts from a cleared terminal and draws every cell.
    void repaint_all() { repaint_ = true; }
    // Draws with other glyphs from the next frame on, which repaints everything.
    void set_glyphs(GlyphSet glyphs);
    GlyphSet glyphs() const { return glyph_set_; }

    // Appends to `out` the bytes that show `frame`; nothing when nothing changed.
    void append_frame(const TerminalFrame& frame, std::string& out);

    // Appends the bytes that leave the terminal's modes reset (before other output goes to it).
    void reset_pen(std::string& out);
    // Appends the bytes that hand the terminal back as drawing found it: modes reset, the
    // line-drawing set off, the terminal's own colours.
    void finish(std::string& out);

private:
    static constexpr int kUnknown = -1;
    // The line-drawing set as the writer left it: off, on, or unknown after a reset that may or
    // may not have switched it off.
    enum class Charset : std::uint8_t { Off, On, Unknown };

    void make_glyphs();
    void wipe(const TerminalFrame& frame, std::string& out);
    // The cells of `row` that look other than the terminal shows them, drawn.
    void write_row(const TerminalFrame& frame, int row, std::string& out);
    // The first column from `from` on whose cell in `want` looks other than in `shown` (`cols`
    // when there is none): four cells compared at a time while they are the same bytes.
    int next_change(const Cell* want, const Cell* shown, int from, int cols) const;
    // Where the blank tail of `want` in attribute 7 starts (`cols` when there is none).
    int grey_tail(const Cell* want, int cols) const;
    // Erases `row` from `from` to the right edge with one clr_eol where that changes enough cells
    // (kEraseFrom) to be worth it; false when it does not.
    bool erase_tail(int row, int from, const Cell* want, int cols, std::string& out);
    // Draws again the few unchanged cells between the cursor (on `row`, at most kRewriteLimit
    // cells left of `col`) and `col` where that is shorter than moving over them and they are
    // drawn in the pen and character set in force.
    void rewrite_gap(int row, int col, const Cell* want, std::string& out);
    void put_cell(int row, int col, const Cell& cell, std::string& out);
    // The bottom-right cell where writing it would scroll (see above); `left` is the cell left
    // of it.
    void put_corner(int row, int col, const Cell& cell, const Cell& left, std::string& out);
    void append_glyph(const Cell& cell, std::string& out) const;  // in the pen and set in force
    void switch_pen(std::uint8_t attr, std::string& out);
    void set_pen(const Pen& pen);
    void switch_charset(bool line_drawing, std::string& out);
    void move_to(int row, int col, std::string& out);
    void show_cursor(const TerminalFrame& frame, std::string& out);
    void paint_grey(const TerminalFrame& frame, int row, int from_col, std::string& out);
    // The cell whose writing would scroll the terminal of `frame` (see above), or none.
    void find_scrolling_cell(const TerminalFrame& frame);
    bool scrolls_at(int row, int col) const { return row == scroll_row_ && col == scroll_col_; }
    void advance_cursor(int col);
    bool same_look(const Cell& a, const Cell& b) const;  // both show the same on the terminal
    bool is_grey_blank(const Cell& cell) const;
    bool drawn_as_is(const Cell& cell) const;  // in the pen and the character set in force
    bool neutral(const Cell& cell) const {     // a blank: the same in either character set
        return invisible_[cell.attr] || blank_glyph_[cell.ch];
    }
    std::size_t glyph_size(const Cell& cell) const {
        return invisible_[cell.attr] ? 1U : glyph_sizes_[cell.ch];
    }

    const TerminalStrings& strings_;
    Pen pens_[256];
    // Each attribute's pen as one word, and with its invisibility besides (its look): two
    // attributes look the same where these are equal.
    std::uint64_t pen_words_[256] = {};
    std::uint64_t look_words_[256] = {};
    bool invisible_[256] = {};
    GlyphSet glyph_set_;
    char glyphs_[256][4] = {};  // UTF-8 (or ASCII) bytes of each code page 437 glyph
    std::uint8_t glyph_sizes_[256] = {};
    // Each glyph's bytes, length and character set as one word: equal words draw the same.
    std::uint64_t glyph_words_[256] = {};
    bool blank_glyph_[256] = {};  // drawn as one blank
    bool line_drawn_[256] = {};   // drawn from the line-drawing set
    bool uses_line_drawing_ = false;
    bool erase_is_grey_ = false;  // clr_eol and clear leave attribute 7's look

    // The writer's record of the terminal.
    bool repaint_ = true;
    Cell shown_[kMaxScreenRows][kScreenColumns] = {};
    RowSet unknown_rows_;                  // rows whose cells must all be drawn
    int shown_rows_ = 0, shown_cols_ = 0;  // the terminal size the record is for
    int terminal_cols_ = 80;               // of the frame being written
    int scroll_row_ = kUnknown, scroll_col_ = kUnknown;
    Pen pen_{};
    std::uint64_t pen_word_ = 0;  // pen_ as one word
    bool pen_known_ = false;
    Charset charset_ = Charset::Off;
    int cursor_row_ = kUnknown, cursor_col_ = kUnknown;
    std::optional<CursorShape> cursor_shown_;  // none: unknown (at start, after a repaint)
};

}  // namespace platform::terminal
