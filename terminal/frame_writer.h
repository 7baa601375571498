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
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

class FrameWriter {
public:
    // `strings` stay as they are while the writer draws with them.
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
    // A run of unchanged cells this long or shorter may be written again instead of skipped.
    static constexpr int kRewriteLimit = 4;
    // The line-drawing set as the writer left it: off, on, or unknown after a reset that may or
    // may not have switched it off.
    enum class Charset : std::uint8_t { Off, On, Unknown };

    // The cursor moves of one parameter: hpa to a column, over columns to the right or left (by
    // cuf1 or cub1 repeated or by cuf or cub, whichever is shorter; the former where they are as
    // long), and vpa to a row.
    enum class Step : std::uint8_t { Column, Right, Left, Row };
    // All but vpa (rare) made once as first asked for, for parameters below kScreenColumns, and
    // then copied as one block.
    struct KeptSteps {
        static constexpr std::size_t kBlock = 16;
        std::uint8_t sizes[kScreenColumns] = {};  // 0: not made (or longer than a block)
        char bytes[kScreenColumns][kBlock];       // made as they are asked for
    };

    // A string of the pens and the line-drawing set, kept to be copied as one block of kBlock
    // bytes (what lies beyond it is overwritten next or left out); a longer one is copied as it
    // is.
    struct Piece {
        static constexpr std::size_t kBlock = 24;
        char block[kBlock] = {};
        std::uint8_t size = 0;
        const std::string* whole = nullptr;  // a longer one
        Piece() = default;
        explicit Piece(const std::string& s);
    };

    // The bytes go to the caller's string through a buffer of the call's (see Binding): room for
    // a run of cells, a move or a pen switch is made once, and its bytes are copied in without a
    // check each.
    class Binding;
    void make_room(std::size_t bytes) {
        if (static_cast<std::size_t>(room_end_ - put_) < bytes) flush_bytes(bytes);
    }
    void flush_bytes(std::size_t room = 0);  // to the caller's string, then room for `room`
    void copy(std::string_view bytes) {      // into room made
        std::memcpy(put_, bytes.data(), bytes.size());
        put_ += bytes.size();
    }
    void copy(const Piece& piece) {
        if (piece.whole != nullptr) return copy(*piece.whole);
        std::memcpy(put_, piece.block, Piece::kBlock);
        put_ += piece.size;
    }
    static char* copy_glyph(char* at, std::uint64_t glyph) {
        const auto bytes = static_cast<std::uint32_t>(glyph);
        std::memcpy(at, &bytes, sizeof bytes);
        return at + (glyph >> kGlyphSizeShift);
    }
    void put(std::string_view bytes) {
        make_room(bytes.size());
        copy(bytes);
    }

    // Each attribute's look is learnt when a cell of it first comes (see look_words_).
    void learn_attribute(std::uint8_t attr);
    void make_glyphs();
    void wipe(const TerminalFrame& frame);
    // The cells of `row` that look other than the terminal shows them, drawn.
    void write_row(const TerminalFrame& frame, int row);
    // The same for the cells of `want` (`all`: every one) up to `cols`, in the character set of
    // each where LineDrawing.
    template <bool LineDrawing>
    void write_cells(int row, const Cell* want, int cols, bool all, bool may_erase);
    void write_page_cells(int row, const Cell* want, int cols, bool all, bool may_erase);
    [[gnu::cold]] void write_narrow_cells(int row, const Cell* want, int cols, bool all,
                                          bool may_erase);
    // The first column from `from` on whose cell in `want` looks other than in `shown` (`cols`
    // when there is none): four cells compared at a time while they are the same bytes.
    int next_change(const Cell* want, const Cell* shown, int from, int cols);
    // Where the blank tail of `want` in attribute 7 starts (`cols` when there is none).
    int grey_tail(const Cell* want, int cols);
    // Erases `row` from `from` to the right edge with one clr_eol where that changes enough cells
    // (kEraseFrom) to be worth it; false when it does not.
    bool erase_tail(int row, int from, const Cell* want, int cols);
    // Whether the few unchanged cells from..to-1 of `row` (at most kRewriteLimit, the cursor
    // before them) are better drawn again: that is shorter than moving over them, and they are
    // drawn in the pen and character set in force.
    bool rewrites_gap(int row, int from, int to, const Cell* want) const;
    // Draws cells of `row` from `from`, the cursor there: those before `drawn_to` whatever they
    // are, then on while cells change or a short gap is better drawn again before a change,
    // short of `limit`. Returns the column after the last cell drawn.
    template <bool LineDrawing>
    int put_run(int row, int from, int drawn_to, int limit, const Cell* want, Cell* shown);
    // The pen or the character set switched, the bytes written at `at`: their end returned.
    [[gnu::noinline]] char* switch_pen_at(char* at, std::uint8_t attr);
    [[gnu::noinline]] char* switch_charset_at(char* at, bool line_drawing);
    // What moving over the gap from..to-1 of `row` is priced at: cuf, else cup.
    std::size_t gap_move_bytes(int row, int from, int to) const {
        return gap_move_bytes_[0] == 0 ? gap_move_bytes_[to - from] : strings_.cup.length(row, to);
    }
    // The bottom-right cell where writing it would scroll (see above); `left` is the cell left
    // of it.
    void put_corner(int row, int col, const Cell& cell, const Cell& left);
    void put_cell_here(const Cell& cell);  // at the cursor, which stays
    void put_reset();
    void switch_pen(std::uint8_t attr);
    void switch_charset(bool line_drawing);
    void move_to(int row, int col) {
        if (cursor_row_ != row || cursor_col_ != col) move_cursor(row, col);
    }
    void move_cursor(int row, int col);
    // The same on the cursor's row, where the moves it weighs are kept; false if not.
    bool move_along_row(int col);
    bool move_by_kept(int col, Step along, int n);  // `n` columns along the row
    void move_by_any(int row, int col);             // weighing every move there is
    bool has_step(Step step) const { return has_step_[static_cast<int>(step)]; }
    std::size_t step_length(Step step, int n) {
        if (step == Step::Row) return step_text(step, n).size();
        const KeptSteps& kept = kept_steps_[static_cast<int>(step)];
        return n < kScreenColumns && kept.sizes[n] != 0 ? kept.sizes[n] : keep_step(step, n);
    }
    std::size_t keep_step(Step step, int n);  // its length, the step kept where it can be
    void put_step(Step step, int n) {         // room made for its length
        if (step == Step::Row || n >= kScreenColumns ||
            kept_steps_[static_cast<int>(step)].sizes[n] == 0) {
            return copy(step_text(step, n));
        }
        const KeptSteps& kept = kept_steps_[static_cast<int>(step)];
        std::memcpy(put_, kept.bytes[n], KeptSteps::kBlock);
        put_ += kept.sizes[n];
    }
    std::string step_text(Step step, int n) const;  // made from the strings
    void show_cursor(const TerminalFrame& frame);
    void paint_grey(const TerminalFrame& frame, int row, int from_col);
    // The cell whose writing would scroll the terminal of `frame` (see above), or none.
    void find_scrolling_cell(const TerminalFrame& frame);
    void advance_cursor(int col);
    // Both show the same on the terminal; `b` is one the writer has drawn (its look is learnt).
    bool same_look(const Cell& a, const Cell& b);
    // Whether `cell` looks other than `shown` (one the writer has drawn); `cell`'s look word
    // (learnt where that decides) and glyph word besides.
    bool changed(const Cell& cell, const Cell& shown, std::uint64_t& look, std::uint64_t& glyph);
    bool drawn_as_is(const Cell& cell) const;  // in the pen and the character set in force
    // The glyph word (below) a cell is drawn with: a blank where its attribute shows none.
    std::uint64_t glyph_of(const Cell& cell) const {
        return glyph_in(look_words_[cell.attr], cell);
    }
    std::uint64_t glyph_in(std::uint64_t look, const Cell& cell) const {
        return (look & kInvisibleBit) != 0 ? kBlankGlyph : glyph_words_[cell.ch];
    }

    // A look word: an attribute's pen, the colours (terminal colour numbers, -1 the terminal's
    // own: 0xFFFF) in bits 0-15 and 16-31, the video modes in bits 32-35 and whether the colours
    // are the terminal's own in 36 and 37; that it is learnt and its invisibility (the top bit)
    // besides. 0 for an attribute not learnt yet. Attributes with the same pen bits are drawn in
    // the same pen, with the same word they look the same.
    static constexpr std::uint64_t kColorBits = 0xFFFF;
    static constexpr int kBgShift = 16;
    static constexpr std::uint64_t kBoldBit = std::uint64_t{1} << 32;
    static constexpr std::uint64_t kBlinkBit = std::uint64_t{1} << 33;
    static constexpr std::uint64_t kReverseBit = std::uint64_t{1} << 34;
    static constexpr std::uint64_t kUnderlineBit = std::uint64_t{1} << 35;
    static constexpr std::uint64_t kModeBits = kBoldBit | kBlinkBit | kReverseBit | kUnderlineBit;
    static constexpr std::uint64_t kOwnFgBit = std::uint64_t{1} << 36;
    static constexpr std::uint64_t kOwnBgBit = std::uint64_t{1} << 37;
    static constexpr std::uint64_t kInvisibleBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kLearntBit = std::uint64_t{1} << 41;
    static constexpr std::uint64_t kPenBits = ((std::uint64_t{1} << 38) - 1) | kLearntBit;
    // The pen after a reset: the terminal's own colours, no modes.
    static constexpr std::uint64_t kResetPen = kColorBits | kColorBits << kBgShift | kOwnFgBit |
                                               kOwnBgBit | kLearntBit;
    // pen_word_ while the terminal's pen is not known: no attribute's pen.
    static constexpr std::uint64_t kNoPen = std::uint64_t{1} << 42;
    // A glyph word: the glyph's bytes in memory order in the low 32 bits, whether it is drawn
    // from the line-drawing set in bit 40, the number of bytes in the top 8 bits. Equal words
    // draw the same.
    static constexpr std::uint64_t kLineDrawnBit = std::uint64_t{1} << 40;
    static constexpr int kGlyphSizeShift = 56;
    static constexpr std::uint64_t kBlankGlyph = ' ' | std::uint64_t{1} << kGlyphSizeShift;

    const TerminalStrings& strings_;
    ColorPlan plan_;
    std::uint64_t look_words_[256] = {};
    GlyphSet glyph_set_;
    std::uint64_t glyph_words_[256] = {};
    bool uses_line_drawing_ = false;
    bool erase_is_grey_ = false;       // clr_eol and clear leave attribute 7's look
    bool can_erase_ = false;           // ... and clr_eol is there
    bool reset_ends_charset_ = false;  // sgr0 holds rmacs
    Piece setaf_[16], setab_[8];
    Piece sgr0_, bold_, blink_, rev_, smul_, smacs_, rmacs_;
    std::size_t pen_bytes_ = 0;   // a pen switch at most
    std::size_t cell_bytes_ = 0;  // a cell at most: a pen switch, the character set, a glyph
    // cuf over so many cells; [0] is 1 where there is no cuf.
    std::size_t gap_move_bytes_[kRewriteLimit + 1] = {};
    std::size_t shortest_cup_ = 0;  // no cup is shorter
    KeptSteps kept_steps_[3];       // by Step
    bool has_step_[4] = {};         // the terminal has the strings of the Step

    // The buffer: room_end_ is kSlack short of its end, for the blocks copied whole.
    static constexpr std::size_t kSlack = Piece::kBlock > ParamString::kOverhang
                                              ? Piece::kBlock
                                              : ParamString::kOverhang;
    // The buffer on the stack (a page turn is about 1,400 bytes), where it holds a run across the
    // row.
    static constexpr std::size_t kStackBufferBytes = 4096;
    void use_buffer(char* bytes, std::size_t size);
    std::size_t buffer_room_ = 0;          // a run across the row at most
    std::unique_ptr<char[]> heap_buffer_;  // where the stack's is too small
    char* buffer_ = nullptr;               // of the call in progress
    char* put_ = nullptr;                  // where the next byte goes
    char* room_end_ = nullptr;
    std::string* out_ = nullptr;  // of the call in progress

    // The writer's record of the terminal.
    bool repaint_ = true;
    // The cells as the terminal shows them, the rows on it set by the first frame's clear (a
    // union, so that they are not made at start too).
    union ShownCells {
        ShownCells() {}  // NOLINT(modernize-use-equals-default): leaves the cells unmade
        Cell rows[kMaxScreenRows][kScreenColumns];
    } shown_;
    RowSet unknown_rows_;                  // rows whose cells must all be drawn
    int shown_rows_ = 0, shown_cols_ = 0;  // the terminal size the record is for
    int terminal_cols_ = 80;               // of the frame being written
    int scroll_row_ = kUnknown, scroll_col_ = kUnknown;
    std::uint64_t pen_word_ = kNoPen;  // the terminal's pen: the pen bits of a look word
    std::uint64_t pen_look_ = kNoPen;  // the look word of an attribute in that pen, or kNoPen
    Charset charset_ = Charset::Off;
    int cursor_row_ = kUnknown, cursor_col_ = kUnknown;
    std::optional<CursorShape> cursor_shown_;  // none: unknown (at start, after a repaint)
};

}  // namespace platform::terminal
