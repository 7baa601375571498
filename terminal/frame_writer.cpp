#include "terminal/frame_writer.h"

#include <algorithm>
#include <cstring>

#include "host/cp437.h"
#include "terminal/terminal_glyphs.h"

namespace platform::terminal {
namespace {

constexpr Cell kGreyBlank{' ', 7};
constexpr Cell kBlankRow[kScreenColumns] = {};  // a cell is a blank in attribute 7 by default
// A run of unchanged cells this long or shorter may be written again instead of skipped.
constexpr int kRewriteLimit = 4;
// A blank tail with this many cells to change goes out as one clr_eol.
constexpr int kEraseFrom = 3;

static_assert(sizeof(Cell) == 2, "four cells are compared as one 64-bit word");
constexpr int kCellsInWord = 4;

std::uint64_t FourCells(const Cell* cells) {
    std::uint64_t word = 0;
    std::memcpy(&word, cells, sizeof word);
    return word;
}

// Four grey blanks as one word, in the machine's byte order.
std::uint64_t FourGreyBlanks() {
    const Cell four[kCellsInWord] = {kGreyBlank, kGreyBlank, kGreyBlank, kGreyBlank};
    return FourCells(four);
}

// A pen as one word: its colours and its modes, each in bits of its own.
std::uint64_t PenWord(const Pen& pen) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(pen.fg)) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(pen.bg)) << 16 |
           static_cast<std::uint64_t>(pen.bold) << 32 |
           static_cast<std::uint64_t>(pen.blink) << 33 |
           static_cast<std::uint64_t>(pen.reverse) << 34 |
           static_cast<std::uint64_t>(pen.underline) << 35;
}
constexpr std::uint64_t kInvisibleBit = std::uint64_t{1} << 40;

}  // namespace

FrameWriter::FrameWriter(const TerminalStrings& strings, const ColorPlan& plan, GlyphSet glyphs)
    : strings_(strings), glyph_set_(glyphs) {
    for (int attr = 0; attr < 256; ++attr) {
        const Look look = LookOfAttribute(static_cast<std::uint8_t>(attr), plan);
        Pen pen;
        pen.fg = look.fg;
        pen.bg = look.bg;
        // A mode the terminal lacks is not drawn (its string is empty): the pen says so too.
        pen.bold = look.bold && !strings.bold.empty();
        pen.blink = look.blink && !strings.blink.empty();
        pen.reverse = look.reverse && !strings.rev.empty();
        pen.underline = look.underline && !strings.smul.empty();
        pens_[attr] = pen;
        invisible_[attr] = look.invisible;
        pen_words_[attr] = PenWord(pen);
        look_words_[attr] = pen_words_[attr] | (look.invisible ? kInvisibleBit : 0);
    }
    make_glyphs();
    const Pen& grey = pens_[7];
    const bool plain = !grey.bold && !grey.blink && !grey.reverse && !grey.underline;
    // Erasing leaves attribute 7's look where it paints the pen's background, and on a monochrome
    // terminal, whose own look attribute 7 is.
    erase_is_grey_ = plain && (strings.bce || (grey.fg < 0 && grey.bg < 0));
}

void FrameWriter::make_glyphs() {
    uses_line_drawing_ = false;
    for (int n = 0; n < 256; ++n) {
        const auto ch = static_cast<std::uint8_t>(n);
        line_drawn_[n] = false;
        char32_t glyph = GlyphOf(ch, glyph_set_ == GlyphSet::Unicode);
        if (glyph_set_ == GlyphSet::Narrow) {
            const char letter = LineDrawingLetter(ch);
            const char drawn = strings_.acs[static_cast<unsigned char>(letter)];
            if (letter != 0 && drawn != 0) {
                glyph = static_cast<unsigned char>(drawn);
                line_drawn_[n] = true;
                uses_line_drawing_ = true;
            }
        }
        const std::size_t size = EncodeUtf8(glyph, glyphs_[n]);
        glyph_sizes_[n] = static_cast<std::uint8_t>(size);
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < size; ++i) {
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(glyphs_[n][i]))
                    << (8 * i);
        }
        glyph_words_[n] = word | static_cast<std::uint64_t>(size) << 32 |
                          static_cast<std::uint64_t>(line_drawn_[n]) << 40;
        blank_glyph_[n] = size == 1 && glyphs_[n][0] == ' ';
    }
}

void FrameWriter::set_glyphs(GlyphSet glyphs) {
    if (glyphs == glyph_set_) return;
    glyph_set_ = glyphs;
    make_glyphs();
    repaint_ = true;
}

[[gnu::always_inline]] inline bool FrameWriter::same_look(const Cell& a, const Cell& b) const {
    if (a == b) return true;
    if (look_words_[a.attr] != look_words_[b.attr]) return false;
    return invisible_[a.attr] || glyph_words_[a.ch] == glyph_words_[b.ch];
}

bool FrameWriter::is_grey_blank(const Cell& cell) const { return same_look(cell, kGreyBlank); }

[[gnu::always_inline]] inline bool FrameWriter::drawn_as_is(const Cell& cell) const {
    if (!pen_known_ || pen_words_[cell.attr] != pen_word_) return false;
    if (!uses_line_drawing_ || neutral(cell)) return true;
    return charset_ == (line_drawn_[cell.ch] ? Charset::On : Charset::Off);
}

void FrameWriter::set_pen(const Pen& pen) {
    pen_ = pen;
    pen_word_ = PenWord(pen);
}

void FrameWriter::reset_pen(std::string& out) {
    out += strings_.sgr0;
    set_pen(Pen{});
    pen_known_ = true;
    // A reset that holds rmacs switches the line-drawing set off; another may or may not.
    if (charset_ != Charset::Off) {
        const bool off = strings_.sgr0.find(strings_.rmacs) != std::string::npos;
        charset_ = off ? Charset::Off : Charset::Unknown;
    }
}

void FrameWriter::finish(std::string& out) {
    reset_pen(out);
    if (charset_ != Charset::Off) out += strings_.rmacs;
    charset_ = Charset::Off;
    out += strings_.op;
}

void FrameWriter::switch_charset(bool line_drawing, std::string& out) {
    if (line_drawing && charset_ != Charset::On) {
        out += strings_.smacs;
        charset_ = Charset::On;
    } else if (!line_drawing && charset_ != Charset::Off) {
        out += strings_.rmacs;
        charset_ = Charset::Off;
    }
}

void FrameWriter::switch_pen(std::uint8_t attr, std::string& out) {
    if (pen_known_ && pen_word_ == pen_words_[attr]) return;
    const Pen& pen = pens_[attr];
    // Terminals switch modes on one by one but off only all together, colours included.
    const bool reset = !pen_known_ || (pen_.bold && !pen.bold) || (pen_.blink && !pen.blink) ||
                       (pen_.reverse && !pen.reverse) || (pen_.underline && !pen.underline) ||
                       (pen.fg < 0 && pen_.fg >= 0) || (pen.bg < 0 && pen_.bg >= 0);
    if (reset) reset_pen(out);
    if (pen.bold && !pen_.bold) out += strings_.bold;
    if (pen.blink && !pen_.blink) out += strings_.blink;
    if (pen.reverse && !pen_.reverse) out += strings_.rev;
    if (pen.underline && !pen_.underline) out += strings_.smul;
    if (pen.fg != pen_.fg && pen.fg >= 0) out += strings_.setaf[pen.fg & 15];
    if (pen.bg != pen_.bg && pen.bg >= 0) out += strings_.setab[pen.bg & 7];
    pen_ = pen;
    pen_word_ = pen_words_[attr];
}

void FrameWriter::move_to(int row, int col, std::string& out) {
    if (cursor_row_ == row && cursor_col_ == col) return;
    const TerminalStrings& s = strings_;
    // The candidates, by the length of what they send; cup reaches everywhere.
    enum class Way { Address, Column, Row, Right, Left, Rights, Lefts, Return };
    Way way = Way::Address;
    std::size_t best = s.cup.length(row, col);
    auto consider = [&](bool usable, std::size_t length, Way candidate) {
        if (usable && length < best) {
            best = length;
            way = candidate;
        }
    };
    const int distance = col - cursor_col_;
    if (cursor_row_ == row && cursor_col_ != kUnknown) {
        consider(col == 0 && !s.cr.empty(), s.cr.size(), Way::Return);
        consider(s.hpa.present(), s.hpa.length(col), Way::Column);
        if (distance > 0) {
            consider(!s.cuf1.empty(), s.cuf1.size() * static_cast<std::size_t>(distance),
                     Way::Rights);
            consider(s.cuf.present(), s.cuf.length(distance), Way::Right);
        } else {
            consider(!s.cub1.empty(), s.cub1.size() * static_cast<std::size_t>(-distance),
                     Way::Lefts);
            consider(s.cub.present(), s.cub.length(-distance), Way::Left);
        }
    } else if (cursor_col_ == col && cursor_row_ != kUnknown) {
        consider(s.vpa.present(), s.vpa.length(row), Way::Row);
    }
    switch (way) {
        case Way::Address: s.cup.append(out, row, col); break;
        case Way::Column: s.hpa.append(out, col); break;
        case Way::Row: s.vpa.append(out, row); break;
        case Way::Right: s.cuf.append(out, distance); break;
        case Way::Left: s.cub.append(out, -distance); break;
        case Way::Rights:
            for (int i = 0; i < distance; ++i) out += s.cuf1;
            break;
        case Way::Lefts:
            for (int i = 0; i < -distance; ++i) out += s.cub1;
            break;
        case Way::Return: out += s.cr; break;
    }
    cursor_row_ = row;
    cursor_col_ = col;
}

// Inlined where rows are written: most cells cost no call at all.
[[gnu::always_inline]] inline void FrameWriter::put_cell(int row, int col, const Cell& cell,
                                                         std::string& out) {
    shown_[row][col] = cell;
    if (scrolls_at(row, col)) {
        put_corner(row, col, cell, col > 0 ? shown_[row][col - 1] : kGreyBlank, out);
        return;
    }
    // The cursor and the pen are most often right already: no call then.
    if (cursor_row_ != row || cursor_col_ != col) move_to(row, col, out);
    if (!pen_known_ || pen_word_ != pen_words_[cell.attr]) switch_pen(cell.attr, out);
    if (uses_line_drawing_ && !neutral(cell)) switch_charset(line_drawn_[cell.ch], out);
    append_glyph(cell, out);
    advance_cursor(col);
}

[[gnu::always_inline]] inline void FrameWriter::append_glyph(const Cell& cell,
                                                             std::string& out) const {
    if (invisible_[cell.attr]) {
        out += ' ';
        return;
    }
    const std::uint8_t size = glyph_sizes_[cell.ch];
    if (size == 1) {
        out += glyphs_[cell.ch][0];
    } else {
        out.append(glyphs_[cell.ch], size);
    }
}

void FrameWriter::put_corner(int row, int col, const Cell& cell, const Cell& left,
                             std::string& out) {
    const bool insert_mode = strings_.ich1.empty();
    if (col < 1 || (insert_mode && (strings_.smir.empty() || strings_.rmir.empty()))) return;
    // Written one cell to the left, where the margin does not wrap, ...
    move_to(row, col - 1, out);
    switch_pen(cell.attr, out);
    if (uses_line_drawing_ && !neutral(cell)) switch_charset(line_drawn_[cell.ch], out);
    append_glyph(cell, out);
    advance_cursor(col - 1);
    move_to(row, col - 1, out);
    // ... pushed into the corner by a blank inserted in front of it, or by the left cell written
    // in insert mode, which then is in its place.
    if (!insert_mode) out += strings_.ich1;
    if (insert_mode) out += strings_.smir;
    switch_pen(left.attr, out);
    if (uses_line_drawing_ && !neutral(left)) switch_charset(line_drawn_[left.ch], out);
    append_glyph(left, out);
    if (insert_mode) out += strings_.rmir;
    advance_cursor(col - 1);
}

void FrameWriter::find_scrolling_cell(const TerminalFrame& frame) {
    terminal_cols_ = frame.terminal_cols;
    const bool scrolls = strings_.am && !strings_.xenl;
    scroll_row_ = scrolls ? frame.terminal_rows - 1 : kUnknown;
    scroll_col_ = scrolls ? frame.terminal_cols - 1 : kUnknown;
}

void FrameWriter::advance_cursor(int col) {
    // After the last column the cursor waits to wrap (or has wrapped): its place is unknown.
    if (col + 1 < terminal_cols_) {
        cursor_col_ = col + 1;
    } else {
        cursor_row_ = cursor_col_ = kUnknown;
    }
}

void FrameWriter::wipe(const TerminalFrame& frame, std::string& out) {
    reset_pen(out);
    if (uses_line_drawing_) out += strings_.enacs;
    // On a terminal that erases in the current background, the clear paints attribute 7 around
    // the picture; the closing picture leaves the terminal its own colours there.
    const bool erase_grey = erase_is_grey_ && frame.paint_around;
    if (erase_grey && strings_.bce) switch_pen(7, out);
    out += strings_.clear;
    cursor_row_ = 0;
    cursor_col_ = 0;
    for (auto& row : shown_) {
        for (auto& cell : row) cell = kGreyBlank;
    }
    shown_rows_ = frame.terminal_rows;
    shown_cols_ = frame.terminal_cols;
    const int rows = frame.terminal_rows < kMaxScreenRows ? frame.terminal_rows : kMaxScreenRows;
    if (erase_grey) {
        unknown_rows_ = RowSet();
        return;
    }
    // The clear left the terminal's own colours: every cell is drawn in its attribute, and the
    // rest of the terminal in attribute 7, as on the PC screen around the picture.
    unknown_rows_ = RowSet::span(0, rows - 1);
    if (!frame.paint_around) return;
    for (int r = rows; r < frame.terminal_rows; ++r) paint_grey(frame, r, 0, out);
}

void FrameWriter::paint_grey(const TerminalFrame& frame, int row, int from_col, std::string& out) {
    for (int c = from_col; c < frame.terminal_cols; ++c) {
        if (scrolls_at(row, c)) {
            // The cell pushed aside is the one shown in front of the corner: the picture's last
            // column on a terminal one column wider than the picture.
            const bool picture_left = c >= 1 && c - 1 < kScreenColumns && row < kMaxScreenRows;
            put_corner(row, c, kGreyBlank, picture_left ? shown_[row][c - 1] : kGreyBlank, out);
            break;
        }
        move_to(row, c, out);
        switch_pen(7, out);
        out += ' ';
        advance_cursor(c);
    }
}

[[gnu::always_inline]] inline int FrameWriter::next_change(const Cell* want, const Cell* shown,
                                                           int from, int cols) const {
    int c = from;
    while (c + kCellsInWord <= cols) {
        if (FourCells(want + c) != FourCells(shown + c)) {
            for (const int end = c + kCellsInWord; c < end; ++c) {
                if (!same_look(want[c], shown[c])) return c;
            }
            continue;
        }
        c += kCellsInWord;
    }
    for (; c < cols; ++c) {
        if (!same_look(want[c], shown[c])) return c;
    }
    return cols;
}

void FrameWriter::write_row(const TerminalFrame& frame, int row, std::string& out) {
    if (frame.rows[row] == nullptr && !frame.paint_around) {
        // The terminal's own: nothing of the picture here.
        unknown_rows_.remove(row);
        return;
    }
    const Cell* want = frame.rows[row] != nullptr ? frame.rows[row] : kBlankRow;
    const Cell* shown = shown_[row];
    const int cols = frame.terminal_cols < kScreenColumns ? frame.terminal_cols : kScreenColumns;
    const bool all = unknown_rows_.has(row);
    // Erasing to the end of the line reaches the terminal's right edge: beyond the picture only
    // where that is attribute 7 too.
    const bool may_erase = erase_is_grey_ && !strings_.el.empty() &&
                           (frame.paint_around || frame.terminal_cols <= kScreenColumns);
    int tail = -1;  // found once a cell is to be drawn
    for (int c = all ? 0 : next_change(want, shown, 0, cols); c < cols;
         c = all ? c + 1 : next_change(want, shown, c + 1, cols)) {
        if (may_erase) {
            if (tail < 0) tail = grey_tail(want, cols);
            if (c >= tail) {
                if (erase_tail(row, c, want, cols, out)) break;
                tail = cols;  // fewer changes are left further on: erasing cannot pay there either
            }
        }
        // A short gap of unchanged cells before this one, drawn again where that is shorter.
        if (cursor_row_ == row && cursor_col_ != kUnknown && cursor_col_ < c &&
            c - cursor_col_ <= kRewriteLimit) {
            rewrite_gap(row, c, want, out);
        }
        put_cell(row, c, want[c], out);
    }
    unknown_rows_.remove(row);
    if (all && !erase_is_grey_ && frame.paint_around) paint_grey(frame, row, cols, out);
}

int FrameWriter::grey_tail(const Cell* want, int cols) const {
    static const std::uint64_t four_grey = FourGreyBlanks();
    int tail = cols;
    while (tail >= kCellsInWord && FourCells(want + tail - kCellsInWord) == four_grey) {
        tail -= kCellsInWord;
    }
    while (tail > 0 && is_grey_blank(want[tail - 1])) --tail;
    return tail;
}

bool FrameWriter::erase_tail(int row, int from, const Cell* want, int cols, std::string& out) {
    Cell* shown = shown_[row];
    int changes = 0;
    for (int k = from; k < cols; ++k) changes += same_look(want[k], shown[k]) ? 0 : 1;
    if (changes < kEraseFrom) return false;
    move_to(row, from, out);
    switch_pen(7, out);
    out += strings_.el;
    std::copy(want + from, want + cols, shown + from);
    return true;
}

[[gnu::always_inline]] inline void FrameWriter::rewrite_gap(int row, int col, const Cell* want,
                                                            std::string& out) {
    std::size_t bytes = 0;
    for (int k = cursor_col_; k < col; ++k) {
        if (!drawn_as_is(want[k])) return;
        bytes += glyph_size(want[k]);
    }
    const std::size_t move = strings_.cuf.present() ? strings_.cuf.length(col - cursor_col_)
                                                    : strings_.cup.length(row, col);
    if (bytes > move) return;
    // Drawn in the pen and set in force, short of the last column: only the glyphs go out.
    for (int k = cursor_col_; k < col; ++k) {
        shown_[row][k] = want[k];
        append_glyph(want[k], out);
    }
    cursor_col_ = col;
}

void FrameWriter::show_cursor(const TerminalFrame& frame, std::string& out) {
    if (frame.cursor == CursorShape::Hidden) {
        // Hidden before the cells were drawn; a terminal that cannot hide it has it parked in
        // its bottom-right corner, the cell that disturbs least.
        if (strings_.civis.empty()) move_to(frame.terminal_rows - 1, frame.terminal_cols - 1, out);
        return;
    }
    int row = frame.cursor_row, col = frame.cursor_col;
    if (row >= frame.terminal_rows) row = frame.terminal_rows - 1;
    if (col >= frame.terminal_cols) col = frame.terminal_cols - 1;
    move_to(row < 0 ? 0 : row, col < 0 ? 0 : col, out);
    if (frame.cursor != cursor_shown_) {
        // The block is the very visible cursor.
        out += strings_.cnorm;
        if (frame.cursor == CursorShape::Block) out += strings_.cvvis;
        cursor_shown_ = frame.cursor;
    }
}

void FrameWriter::append_frame(const TerminalFrame& frame, std::string& out) {
    find_scrolling_cell(frame);
    if (frame.terminal_rows != shown_rows_ || frame.terminal_cols != shown_cols_) repaint_ = true;
    // Whatever showed the terminal meanwhile may have changed the cursor.
    if (repaint_) cursor_shown_.reset();
    if (frame.cursor == CursorShape::Hidden && cursor_shown_ != CursorShape::Hidden) {
        out += strings_.civis;
        cursor_shown_ = CursorShape::Hidden;
    }
    RowSet rows_to_look_at = frame.changed_rows;
    if (repaint_) {
        wipe(frame, out);
        rows_to_look_at = RowSet::all();
        repaint_ = false;
    }
    rows_to_look_at |= unknown_rows_;
    const int rows = frame.terminal_rows < kMaxScreenRows ? frame.terminal_rows : kMaxScreenRows;
    for (int r = 0; r < rows; ++r) {
        if (rows_to_look_at.has(r)) write_row(frame, r, out);
    }
    show_cursor(frame, out);
}

}  // namespace platform::terminal
