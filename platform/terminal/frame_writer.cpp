#include "platform/terminal/frame_writer.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/terminal/terminal_glyphs.h"

namespace platform::terminal {
namespace {

constexpr Cell kGreyBlank{' ', 7};
constexpr Cell kBlankRow[kScreenColumns] = {};  // a cell is a blank in attribute 7 by default
// A run of unchanged cells this long or shorter may be written again instead of skipped.
constexpr int kRewriteLimit = 4;
// A blank tail with this many cells to change goes out as one clr_eol.
constexpr int kEraseFrom = 3;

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
        glyph_sizes_[n] = static_cast<std::uint8_t>(EncodeUtf8(glyph, glyphs_[n]));
    }
}

void FrameWriter::set_glyphs(GlyphSet glyphs) {
    if (glyphs == glyph_set_) return;
    glyph_set_ = glyphs;
    make_glyphs();
    repaint_ = true;
}

bool FrameWriter::same_look(const Cell& a, const Cell& b) const {
    if (a == b) return true;
    if (!(pens_[a.attr] == pens_[b.attr]) || invisible_[a.attr] != invisible_[b.attr]) return false;
    if (invisible_[a.attr]) return true;
    return glyph_sizes_[a.ch] == glyph_sizes_[b.ch] && line_drawn_[a.ch] == line_drawn_[b.ch] &&
           std::char_traits<char>::compare(glyphs_[a.ch], glyphs_[b.ch], glyph_sizes_[a.ch]) == 0;
}

bool FrameWriter::is_grey_blank(const Cell& cell) const { return same_look(cell, kGreyBlank); }

bool FrameWriter::neutral(const Cell& cell) const {
    return invisible_[cell.attr] || (glyph_sizes_[cell.ch] == 1 && glyphs_[cell.ch][0] == ' ');
}

bool FrameWriter::drawn_as_is(const Cell& cell) const {
    if (!pen_known_ || !(pens_[cell.attr] == pen_)) return false;
    if (!uses_line_drawing_ || neutral(cell)) return true;
    return charset_ == (line_drawn_[cell.ch] ? Charset::On : Charset::Off);
}

std::size_t FrameWriter::glyph_size(const Cell& cell) const {
    return invisible_[cell.attr] ? 1U : glyph_sizes_[cell.ch];
}

void FrameWriter::reset_pen(std::string& out) {
    out += strings_.sgr0;
    pen_ = Pen{};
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

void FrameWriter::switch_pen(const Pen& pen, std::string& out) {
    if (pen_known_ && pen_ == pen) return;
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

void FrameWriter::put_cell(const TerminalFrame& frame, int row, int col, const Cell& cell,
                           std::string& out) {
    shown_[row][col] = cell;
    if (scrolls_at(frame, row, col)) return;
    move_to(row, col, out);
    switch_pen(pens_[cell.attr], out);
    if (invisible_[cell.attr]) {
        out += ' ';
    } else {
        if (uses_line_drawing_ && !neutral(cell)) switch_charset(line_drawn_[cell.ch], out);
        out.append(glyphs_[cell.ch], glyph_sizes_[cell.ch]);
    }
    advance_cursor(frame, col);
}

bool FrameWriter::scrolls_at(const TerminalFrame& frame, int row, int col) const {
    return row == frame.terminal_rows - 1 && col == frame.terminal_cols - 1 && strings_.am &&
           !strings_.xenl;
}

void FrameWriter::advance_cursor(const TerminalFrame& frame, int col) {
    // After the last column the cursor waits to wrap (or has wrapped): its place is unknown.
    if (col + 1 < frame.terminal_cols) {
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
    if (erase_grey && strings_.bce) switch_pen(pens_[7], out);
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
        if (scrolls_at(frame, row, c)) break;
        move_to(row, c, out);
        switch_pen(pens_[7], out);
        out += ' ';
        advance_cursor(frame, c);
    }
}

void FrameWriter::write_row(const TerminalFrame& frame, int row, std::string& out) {
    if (frame.rows[row] == nullptr && !frame.paint_around) {
        // The terminal's own: nothing of the picture here.
        unknown_rows_.remove(row);
        return;
    }
    const Cell* want = frame.rows[row] != nullptr ? frame.rows[row] : kBlankRow;
    const int cols = frame.terminal_cols < kScreenColumns ? frame.terminal_cols : kScreenColumns;
    const bool all = unknown_rows_.has(row);
    // Erasing to the end of the line reaches the terminal's right edge: beyond the picture only
    // where that is attribute 7 too.
    const bool may_erase = erase_is_grey_ && !strings_.el.empty() &&
                           (frame.paint_around || frame.terminal_cols <= kScreenColumns);
    const int tail = may_erase ? grey_tail(want, cols) : cols;
    for (int c = 0; c < cols; ++c) {
        if (!all && same_look(want[c], shown_[row][c])) continue;
        if (c >= tail && erase_tail(row, c, want, cols, out)) break;
        rewrite_gap(frame, row, c, want, out);
        put_cell(frame, row, c, want[c], out);
    }
    unknown_rows_.remove(row);
    if (all && !erase_is_grey_ && frame.paint_around) paint_grey(frame, row, cols, out);
}

int FrameWriter::grey_tail(const Cell* want, int cols) const {
    int tail = cols;
    while (tail > 0 && is_grey_blank(want[tail - 1])) --tail;
    return tail;
}

bool FrameWriter::erase_tail(int row, int from, const Cell* want, int cols, std::string& out) {
    Cell* shown = shown_[row];
    int changes = 0;
    for (int k = from; k < cols; ++k) changes += same_look(want[k], shown[k]) ? 0 : 1;
    if (changes < kEraseFrom) return false;
    move_to(row, from, out);
    switch_pen(pens_[7], out);
    out += strings_.el;
    std::copy(want + from, want + cols, shown + from);
    return true;
}

void FrameWriter::rewrite_gap(const TerminalFrame& frame, int row, int col, const Cell* want,
                              std::string& out) {
    if (cursor_row_ != row || cursor_col_ == kUnknown || cursor_col_ >= col ||
        col - cursor_col_ > kRewriteLimit) {
        return;
    }
    std::size_t bytes = 0;
    for (int k = cursor_col_; k < col; ++k) {
        if (!drawn_as_is(want[k])) return;
        bytes += glyph_size(want[k]);
    }
    const std::size_t move = strings_.cuf.present() ? strings_.cuf.length(col - cursor_col_)
                                                    : strings_.cup.length(row, col);
    if (bytes > move) return;
    for (int k = cursor_col_; k < col; ++k) put_cell(frame, row, k, want[k], out);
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
