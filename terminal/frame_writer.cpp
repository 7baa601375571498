#include "terminal/frame_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/cp437.h"
#include "terminal/terminal_glyphs.h"

namespace platform::terminal {
namespace {

constexpr Cell kGreyBlank{' ', 7};
constexpr Cell kBlankRow[kScreenColumns] = {};  // a cell is a blank in attribute 7 by default
// A blank tail with this many cells to change goes out as one clr_eol.
constexpr int kEraseFrom = 3;

static_assert(sizeof(Cell) == 2, "four cells are compared as one 64-bit word");
constexpr int kCellsInWord = 4;

std::uint64_t FourCells(const Cell* cells) {
    std::uint64_t word = 0;
    std::memcpy(&word, cells, sizeof word);
    return word;
}

std::uint16_t CellBits(const Cell& cell) {
    std::uint16_t bits = 0;
    std::memcpy(&bits, &cell, sizeof bits);
    return bits;
}

// The first of the four cells of `difference` (of two FourCells words) whose bytes differ.
int FirstDifferentCell(std::uint64_t difference) {
    constexpr int kCellBits = 16;
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(difference) / kCellBits;
    } else {
        return std::countl_zero(difference) / kCellBits;
    }
}

// Four grey blanks as one word, in the machine's byte order.
std::uint64_t FourGreyBlanks() {
    const Cell four[kCellsInWord] = {kGreyBlank, kGreyBlank, kGreyBlank, kGreyBlank};
    return FourCells(four);
}

}  // namespace

// Binds the caller's string for one call: the bytes gathered go to it at done(), and are
// dropped where the call ends by an exception instead.
class FrameWriter::Binding {
public:
    Binding(FrameWriter& writer, std::string& out) : writer_(writer) {
        writer_.out_ = &out;
        writer_.use_buffer(bytes_, sizeof bytes_);
    }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding() {
        writer_.buffer_ = writer_.put_ = writer_.room_end_ = nullptr;
        writer_.out_ = nullptr;
    }
    void done() { writer_.flush_bytes(); }

private:
    FrameWriter& writer_;
    // On the stack, where the program has been before: no memory of its own to touch.
    char bytes_[kStackBufferBytes];
};

void FrameWriter::use_buffer(char* bytes, std::size_t size) {
    if (size < buffer_room_ + kSlack) {
        // The terminal's strings need more room than the stack's: a buffer kept for them.
        if (!heap_buffer_) {
            heap_buffer_ = std::make_unique_for_overwrite<char[]>(buffer_room_ + kSlack);
        }
        bytes = heap_buffer_.get();
        size = buffer_room_ + kSlack;
    }
    buffer_ = put_ = bytes;
    room_end_ = bytes + size - kSlack;
}

FrameWriter::Piece::Piece(const std::string& s) {
    if (s.size() > kBlock) {
        whole = &s;
        return;
    }
    s.copy(block, kBlock);
    size = static_cast<std::uint8_t>(s.size());
}

FrameWriter::FrameWriter(const TerminalStrings& strings, const ColorPlan& plan, GlyphSet glyphs)
    : strings_(strings),
      plan_(plan),
      glyph_set_(glyphs),
      sgr0_(strings.sgr0),
      bold_(strings.bold),
      blink_(strings.blink),
      rev_(strings.rev),
      smul_(strings.smul),
      smacs_(strings.smacs),
      rmacs_(strings.rmacs) {
    std::size_t widest_fg = 0, widest_bg = 0;
    for (int c = 0; c < 16; ++c) {
        setaf_[c] = Piece(strings.setaf[c]);
        widest_fg = std::max(widest_fg, strings.setaf[c].size());
    }
    for (int c = 0; c < 8; ++c) {
        setab_[c] = Piece(strings.setab[c]);
        widest_bg = std::max(widest_bg, strings.setab[c].size());
    }
    pen_bytes_ = strings.sgr0.size() + strings.bold.size() + strings.blink.size() +
                 strings.rev.size() + strings.smul.size() + widest_fg + widest_bg;
    cell_bytes_ = pen_bytes_ + std::max(strings.smacs.size(), strings.rmacs.size()) + 4;
    buffer_room_ = kScreenColumns * cell_bytes_;
    reset_ends_charset_ = strings.sgr0.find(strings.rmacs) != std::string::npos;
    gap_move_bytes_[0] = strings.cuf.present() ? 0 : 1;
    for (int d = 1; d <= kRewriteLimit; ++d) gap_move_bytes_[d] = strings.cuf.length(d);
    has_step_[static_cast<int>(Step::Column)] = strings.hpa.present();
    has_step_[static_cast<int>(Step::Row)] = strings.vpa.present();
    has_step_[static_cast<int>(Step::Right)] = !strings.cuf1.empty() || strings.cuf.present();
    has_step_[static_cast<int>(Step::Left)] = !strings.cub1.empty() || strings.cub.present();
    shortest_cup_ = strings.cup.shortest();

    make_glyphs();
    learn_attribute(7);
    // Erasing leaves attribute 7's look where it paints the pen's background, and on a monochrome
    // terminal, whose own look attribute 7 is.
    const std::uint64_t grey = look_words_[7];
    const bool own_colors = (grey & kPenBits) == kResetPen;
    erase_is_grey_ = (grey & kModeBits) == 0 && (strings.bce || own_colors);
    can_erase_ = erase_is_grey_ && !strings.el.empty();
}

void FrameWriter::learn_attribute(std::uint8_t attr) {
    const Look look = LookOfAttribute(attr, plan_);
    std::uint64_t word = static_cast<std::uint16_t>(look.fg) |
                         static_cast<std::uint64_t>(static_cast<std::uint16_t>(look.bg))
                             << kBgShift |
                         kLearntBit;
    // A mode the terminal lacks is not drawn (its string is empty): the pen says so too.
    if (look.bold && !strings_.bold.empty()) word |= kBoldBit;
    if (look.blink && !strings_.blink.empty()) word |= kBlinkBit;
    if (look.reverse && !strings_.rev.empty()) word |= kReverseBit;
    if (look.underline && !strings_.smul.empty()) word |= kUnderlineBit;
    if (look.fg < 0) word |= kOwnFgBit;
    if (look.bg < 0) word |= kOwnBgBit;
    if (look.invisible) word |= kInvisibleBit;
    look_words_[attr] = word;
}

void FrameWriter::make_glyphs() {
    uses_line_drawing_ = false;
    const bool unicode = glyph_set_ == GlyphSet::Unicode;
    const bool narrow = glyph_set_ == GlyphSet::Narrow;
    for (int n = 0; n < 256; ++n) {
        const auto ch = static_cast<std::uint8_t>(n);
        char bytes[4] = {};
        std::size_t size = 0;
        std::uint64_t line_drawn = 0;
        const char letter = narrow ? LineDrawingLetter(ch) : '\0';
        const char drawn = letter != 0 ? strings_.acs[static_cast<unsigned char>(letter)] : '\0';
        if (drawn != 0) {
            bytes[0] = drawn;
            size = 1;
            line_drawn = kLineDrawnBit;
            uses_line_drawing_ = true;
        } else {
            size = EncodeUtf8(GlyphOf(ch, unicode), bytes);
        }
        std::uint32_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        glyph_words_[n] = word | line_drawn | static_cast<std::uint64_t>(size) << kGlyphSizeShift;
    }
}

void FrameWriter::set_glyphs(GlyphSet glyphs) {
    if (glyphs == glyph_set_) return;
    glyph_set_ = glyphs;
    make_glyphs();
    repaint_ = true;
}

void FrameWriter::flush_bytes(std::size_t room) {
    out_->append(buffer_, static_cast<std::size_t>(put_ - buffer_));
    put_ = buffer_;
    if (room > static_cast<std::size_t>(room_end_ - put_)) {
        // Longer than any cell or move of an ordinary terminal: a buffer that holds it.
        heap_buffer_ = std::make_unique_for_overwrite<char[]>(room + kSlack);
        buffer_room_ = room;
        use_buffer(heap_buffer_.get(), room + kSlack);
    }
}

[[gnu::always_inline]] inline bool FrameWriter::same_look(const Cell& a, const Cell& b) {
    if (CellBits(a) == CellBits(b)) return true;
    if (look_words_[a.attr] != look_words_[b.attr]) {
        // An attribute not learnt yet has the word 0; `b`'s is learnt.
        if (look_words_[a.attr] != 0) return false;
        learn_attribute(a.attr);
        if (look_words_[a.attr] != look_words_[b.attr]) return false;
    }
    return (look_words_[a.attr] & kInvisibleBit) != 0 || glyph_words_[a.ch] == glyph_words_[b.ch];
}

[[gnu::always_inline]] inline bool FrameWriter::drawn_as_is(const Cell& cell) const {
    const std::uint64_t look = look_words_[cell.attr];
    if ((look & kPenBits) != pen_word_) return false;
    const std::uint64_t glyph = glyph_in(look, cell);
    if (!uses_line_drawing_ || glyph == kBlankGlyph) return true;  // a blank: in either set
    return charset_ == ((glyph & kLineDrawnBit) != 0 ? Charset::On : Charset::Off);
}

void FrameWriter::put_reset() {
    make_room(strings_.sgr0.size());
    copy(sgr0_);
    pen_word_ = kResetPen;
    pen_look_ = kNoPen;
    // A reset that holds rmacs switches the line-drawing set off; another may or may not.
    if (charset_ != Charset::Off) charset_ = reset_ends_charset_ ? Charset::Off : Charset::Unknown;
}

void FrameWriter::reset_pen(std::string& out) {
    Binding binding(*this, out);
    put_reset();
    binding.done();
}

void FrameWriter::finish(std::string& out) {
    Binding binding(*this, out);
    put_reset();
    if (charset_ != Charset::Off) put(strings_.rmacs);
    charset_ = Charset::Off;
    put(strings_.op);
    binding.done();
}

void FrameWriter::switch_charset(bool line_drawing) {
    if (line_drawing && charset_ != Charset::On) {
        make_room(strings_.smacs.size());
        copy(smacs_);
        charset_ = Charset::On;
    } else if (!line_drawing && charset_ != Charset::Off) {
        make_room(strings_.rmacs.size());
        copy(rmacs_);
        charset_ = Charset::Off;
    }
}

void FrameWriter::switch_pen(std::uint8_t attr) {
    if (look_words_[attr] == 0) learn_attribute(attr);
    const std::uint64_t look = look_words_[attr];
    const std::uint64_t pen = look & kPenBits;
    std::uint64_t was = pen_word_;
    pen_look_ = look;
    if (was == pen) return;
    make_room(pen_bytes_);
    // Terminals switch modes on one by one but off only all together, colours included.
    if (was == kNoPen || ((was & ~pen & kModeBits) | (pen & ~was & (kOwnFgBit | kOwnBgBit))) != 0) {
        put_reset();
        was = kResetPen;
    }
    if (const std::uint64_t modes = pen & ~was & kModeBits; modes != 0) {
        if ((modes & kBoldBit) != 0) copy(bold_);
        if ((modes & kBlinkBit) != 0) copy(blink_);
        if ((modes & kReverseBit) != 0) copy(rev_);
        if ((modes & kUnderlineBit) != 0) copy(smul_);
    }
    const std::uint64_t other = pen ^ was;
    if ((other & kColorBits) != 0 && (pen & kOwnFgBit) == 0) copy(setaf_[pen & 15]);
    if ((other & kColorBits << kBgShift) != 0 && (pen & kOwnBgBit) == 0) {
        copy(setab_[pen >> kBgShift & 7]);
    }
    pen_word_ = pen;
    pen_look_ = look;
}

std::string FrameWriter::step_text(Step step, int n) const {
    const TerminalStrings& s = strings_;
    std::string text;
    const bool right = step == Step::Right;
    switch (step) {
        case Step::Column: s.hpa.append(text, n); break;
        case Step::Row: s.vpa.append(text, n); break;
        case Step::Right:
        case Step::Left: {
            // cuf1 (cub1) repeated where it is there and not longer than cuf (cub).
            const std::string& one = right ? s.cuf1 : s.cub1;
            const ParamString& many = right ? s.cuf : s.cub;
            if (one.empty() ||
                (many.present() && one.size() * static_cast<std::size_t>(n) > many.length(n))) {
                many.append(text, n);
            } else {
                for (int i = 0; i < n; ++i) text += one;
            }
            break;
        }
    }
    return text;
}

std::size_t FrameWriter::keep_step(Step step, int n) {
    const std::string text = step_text(step, n);
    if (step == Step::Row || n < 0 || n >= kScreenColumns || text.empty() ||
        text.size() > KeptSteps::kBlock) {
        return text.size();
    }
    KeptSteps& kept = kept_steps_[static_cast<int>(step)];
    text.copy(kept.bytes[n], KeptSteps::kBlock);
    kept.sizes[n] = static_cast<std::uint8_t>(text.size());
    return text.size();
}

[[gnu::always_inline]] inline bool FrameWriter::move_along_row(int col) {
    if (col <= 0 || col >= kScreenColumns) return false;  // cr only reaches column 0
    const int distance = col - cursor_col_;
    return distance > 0 ? move_by_kept(col, Step::Right, distance)
                        : move_by_kept(col, Step::Left, -distance);
}

[[gnu::always_inline]] inline bool FrameWriter::move_by_kept(int col, Step along, int n) {
    // The candidates after cup, the first of the shortest taken: hpa, then the step along the
    // row. Where those there are kept and one is shorter than any cup, that one.
    const KeptSteps& columns = kept_steps_[static_cast<int>(Step::Column)];
    const KeptSteps& steps = kept_steps_[static_cast<int>(along)];
    const char* bytes = nullptr;
    std::size_t best = SIZE_MAX;
    if (has_step(Step::Column)) {
        if (columns.sizes[col] == 0) return false;
        best = columns.sizes[col];
        bytes = columns.bytes[col];
    }
    if (has_step(along)) {
        if (n >= kScreenColumns || steps.sizes[n] == 0) return false;
        if (steps.sizes[n] < best) {
            best = steps.sizes[n];
            bytes = steps.bytes[n];
        }
    }
    if (best >= shortest_cup_) return false;  // cup may be as short (or there is no other)
    make_room(best);
    std::memcpy(put_, bytes, KeptSteps::kBlock);
    put_ += best;
    cursor_col_ = col;
    return true;
}

void FrameWriter::move_cursor(int row, int col) {
    if (cursor_row_ != row || cursor_col_ == kUnknown || !move_along_row(col)) {
        move_by_any(row, col);
    }
}

void FrameWriter::move_by_any(int row, int col) {
    // The candidates, by the length of what they send, the first of the shortest taken: cup,
    // which reaches everywhere, then cr, hpa, the step right or left; or vpa.
    enum class Way { Address, Return, ByStep };
    Way way = Way::Address;
    Step step = Step::Column;
    int n = 0;
    std::size_t best = SIZE_MAX;
    auto consider = [&](Step candidate, int parameter) {
        if (!has_step(candidate)) return;
        if (const std::size_t length = step_length(candidate, parameter); length < best) {
            best = length;
            way = Way::ByStep;
            step = candidate;
            n = parameter;
        }
    };
    if (cursor_row_ == row && cursor_col_ != kUnknown) {
        if (col == 0 && !strings_.cr.empty()) {
            best = strings_.cr.size();
            way = Way::Return;
        }
        consider(Step::Column, col);
        const int distance = col - cursor_col_;
        if (distance > 0) {
            consider(Step::Right, distance);
        } else {
            consider(Step::Left, -distance);
        }
    } else if (cursor_col_ == col && cursor_row_ != kUnknown) {
        consider(Step::Row, row);
    }
    // cup is taken where no other is shorter: its length is needed only where it may be.
    if (best >= shortest_cup_) {
        if (const std::size_t cup = strings_.cup.length(row, col); cup <= best) {
            best = cup;
            way = Way::Address;
        }
    }
    make_room(best);
    switch (way) {
        case Way::Address: put_ = strings_.cup.write(put_, row, col); break;
        case Way::Return: copy(strings_.cr); break;
        case Way::ByStep: put_step(step, n); break;
    }
    cursor_row_ = row;
    cursor_col_ = col;
}

void FrameWriter::put_cell_here(const Cell& cell) {
    make_room(cell_bytes_);
    switch_pen(cell.attr);
    const std::uint64_t glyph = glyph_of(cell);
    if (uses_line_drawing_ && glyph != kBlankGlyph) switch_charset((glyph & kLineDrawnBit) != 0);
    put_ = copy_glyph(put_, glyph);
}

void FrameWriter::put_corner(int row, int col, const Cell& cell, const Cell& left) {
    const bool insert_mode = strings_.ich1.empty();
    if (col < 1 || (insert_mode && (strings_.smir.empty() || strings_.rmir.empty()))) return;
    // Written one cell to the left, where the margin does not wrap, ...
    move_to(row, col - 1);
    put_cell_here(cell);
    advance_cursor(col - 1);
    move_to(row, col - 1);
    // ... pushed into the corner by a blank inserted in front of it, or by the left cell written
    // in insert mode, which then is in its place.
    put(insert_mode ? strings_.smir : strings_.ich1);
    put_cell_here(left);
    if (insert_mode) put(strings_.rmir);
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

void FrameWriter::wipe(const TerminalFrame& frame) {
    put_reset();
    if (uses_line_drawing_) put(strings_.enacs);
    // On a terminal that erases in the current background, the clear paints attribute 7 around
    // the picture; the closing picture leaves the terminal its own colours there.
    const bool erase_grey = erase_is_grey_ && frame.paint_around;
    if (erase_grey && strings_.bce) switch_pen(7);
    put(strings_.clear);
    cursor_row_ = 0;
    cursor_col_ = 0;
    const int rows = frame.terminal_rows < kMaxScreenRows ? frame.terminal_rows : kMaxScreenRows;
    // Only the rows on the terminal are ever looked at (a new size repaints).
    for (int r = 0; r < rows; ++r) std::fill_n(shown_.rows[r], kScreenColumns, kGreyBlank);
    shown_rows_ = frame.terminal_rows;
    shown_cols_ = frame.terminal_cols;
    if (erase_grey) {
        unknown_rows_ = RowSet();
        return;
    }
    // The clear left the terminal's own colours: every cell is drawn in its attribute, and the
    // rest of the terminal in attribute 7, as on the PC screen around the picture.
    unknown_rows_ = RowSet::span(0, rows - 1);
    if (!frame.paint_around) return;
    for (int r = rows; r < frame.terminal_rows; ++r) paint_grey(frame, r, 0);
}

void FrameWriter::paint_grey(const TerminalFrame& frame, int row, int from_col) {
    for (int c = from_col; c < frame.terminal_cols; ++c) {
        if (row == scroll_row_ && c == scroll_col_) {
            // The cell pushed aside is the one shown in front of the corner: the picture's last
            // column on a terminal one column wider than the picture.
            const bool picture_left = c >= 1 && c - 1 < kScreenColumns && row < kMaxScreenRows;
            put_corner(row, c, kGreyBlank, picture_left ? shown_.rows[row][c - 1] : kGreyBlank);
            break;
        }
        move_to(row, c);
        put_cell_here(kGreyBlank);
        advance_cursor(c);
    }
}

[[gnu::always_inline]] inline int FrameWriter::next_change(const Cell* want, const Cell* shown,
                                                           int from, int cols) {
    std::uint64_t look = 0, glyph = 0;
    int c = from;
    while (c + kCellsInWord <= cols) {
        const std::uint64_t difference = FourCells(want + c) ^ FourCells(shown + c);
        if (difference == 0) {
            c += kCellsInWord;
            continue;
        }
        // Other bytes may still look the same (two attributes of one look, say).
        c += FirstDifferentCell(difference);
        if (changed(want[c], shown[c], look, glyph)) return c;
        ++c;
    }
    for (; c < cols; ++c) {
        if (changed(want[c], shown[c], look, glyph)) return c;
    }
    return cols;
}

void FrameWriter::write_row(const TerminalFrame& frame, int row) {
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
    const bool may_erase = can_erase_ &&
                           (frame.paint_around || frame.terminal_cols <= kScreenColumns);
    if (uses_line_drawing_) {
        write_narrow_cells(row, want, cols, all, may_erase);
    } else {
        write_page_cells(row, want, cols, all, may_erase);
    }
    unknown_rows_.remove(row);
    if (all && !erase_is_grey_ && frame.paint_around) paint_grey(frame, row, cols);
}

[[gnu::always_inline]] inline bool FrameWriter::changed(const Cell& cell, const Cell& shown,
                                                        std::uint64_t& look, std::uint64_t& glyph) {
    look = look_words_[cell.attr];
    glyph = glyph_words_[cell.ch];
    if (CellBits(cell) == CellBits(shown)) return false;
    const std::uint64_t shown_look = look_words_[shown.attr];
    if (look != shown_look) {
        if (look != 0) return true;
        // Not learnt yet (the shown attribute is).
        learn_attribute(cell.attr);
        look = look_words_[cell.attr];
        if (look != shown_look) return true;
    }
    return (look & kInvisibleBit) == 0 && glyph != glyph_words_[shown.ch];
}

char* FrameWriter::switch_pen_at(char* at, std::uint8_t attr) {
    put_ = at;
    switch_pen(attr);
    return put_;
}

char* FrameWriter::switch_charset_at(char* at, bool line_drawing) {
    put_ = at;
    switch_charset(line_drawing);
    return put_;
}

// The page's cells go through here, a run of changed cells (and short gaps between them) at a
// time: per cell its look compared with that of the pen in force, its glyph word copied, whether
// the next one changed. The cells of a gap are drawn as they are looked at, and taken back where
// moving over them is shorter after all. The bytes are written through a local pointer and the
// pen's look kept in a local: the compiler keeps them in registers (it cannot know what a byte
// written through put_ changes).
template <bool LineDrawing>
[[gnu::always_inline]] inline int FrameWriter::put_run(int row, int from, int drawn_to, int limit,
                                                       const Cell* want, Cell* shown) {
    make_room(static_cast<std::size_t>(limit - from) * cell_bytes_);
    char* at = put_;
    std::uint64_t pen_look = pen_look_;
    const Cell* w = want + from;
    Cell* s = shown + from;
    const Cell* const end = want + limit;
    // Draws *w, of the look and glyph words given, and steps on.
    auto draw = [&](std::uint64_t look, std::uint64_t glyph) {
        const Cell cell = *w;
        *s = cell;
        if (look != pen_look) {
            at = switch_pen_at(at, cell.attr);
            look = pen_look = pen_look_;
            glyph = glyph_words_[cell.ch];
        }
        if ((look & kInvisibleBit) != 0) glyph = kBlankGlyph;
        if (LineDrawing && glyph != kBlankGlyph) {
            at = switch_charset_at(at, (glyph & kLineDrawnBit) != 0);
        }
        at = copy_glyph(at, glyph);
        ++w;
        ++s;
    };
    const Cell* const drawn_end = want + drawn_to;
    while (w < drawn_end) draw(look_words_[w->attr], glyph_words_[w->ch]);
    std::uint64_t look = 0, glyph = 0;
    while (w < end) {
        if (changed(*w, *s, look, glyph)) {
            draw(look, glyph);
            continue;
        }
        // A gap: its cells drawn while they are in the pen and character set in force, up to
        // the change after it; taken back where there is none close enough or moving over them
        // is shorter.
        char* const gap_at = at;
        const Cell* const gap = w;
        bool kept = false;
        while (w - gap < kRewriteLimit) {
            const std::uint64_t gap_look = look_words_[w->attr];
            if (gap_look != pen_look && (gap_look & kPenBits) != pen_word_) break;
            const std::uint64_t gap_glyph = glyph_in(gap_look, *w);
            if (LineDrawing && gap_glyph != kBlankGlyph &&
                charset_ != ((gap_glyph & kLineDrawnBit) != 0 ? Charset::On : Charset::Off)) {
                break;
            }
            *s = *w;  // it looks the same: the record stays true either way
            at = copy_glyph(at, gap_glyph);
            ++w;
            ++s;
            if (w == end) break;
            if (changed(*w, *s, look, glyph)) {
                kept = static_cast<std::size_t>(at - gap_at) <=
                       gap_move_bytes(row, static_cast<int>(gap - want),
                                      static_cast<int>(w - want));
                break;
            }
        }
        if (!kept) {
            at = gap_at;
            w = gap;
            break;
        }
        draw(look, glyph);
    }
    put_ = at;
    return static_cast<int>(w - want);
}

// The cells of a row, a run at a time: the next change found, the cursor brought there.
template <bool LineDrawing>
[[gnu::always_inline]] inline void FrameWriter::write_cells(int row, const Cell* want, int cols,
                                                            bool all, bool may_erase) {
    Cell* const shown = shown_.rows[row];
    int c = all ? 0 : next_change(want, shown, 0, cols);
    if (c >= cols) return;
    // A blank tail is tried for one clr_eol at the first change in it.
    int erase_at = may_erase ? grey_tail(want, cols) : cols;
    // The bottom-right cell where writing it scrolls is always the row's last.
    const int corner = row == scroll_row_ && scroll_col_ < cols ? scroll_col_ : cols;
    for (;;) {
        if (c >= erase_at) {
            if (erase_tail(row, c, want, cols)) return;
            erase_at = cols;  // fewer changes are left further on: erasing cannot pay there either
        }
        int from = c;
        if (cursor_row_ != row || cursor_col_ != c) {
            // A short gap of unchanged cells before this one, drawn again where that is shorter.
            if (cursor_row_ == row && cursor_col_ != kUnknown && cursor_col_ < c &&
                c - cursor_col_ <= kRewriteLimit && rewrites_gap(row, cursor_col_, c, want)) {
                from = cursor_col_;
            } else if (c != corner) {
                move_cursor(row, c);
            }
        }
        if (c == corner) {
            if (from < c) advance_cursor(put_run<LineDrawing>(row, from, c, c, want, shown) - 1);
            shown[c] = want[c];
            put_corner(row, c, want[c], c > 0 ? shown[c - 1] : kGreyBlank);
            return;
        }
        // The cells from here on, short of the blank tail that may be erased and of the corner.
        const int limit = std::min(erase_at, corner);
        c = put_run<LineDrawing>(row, from, all ? limit : c + 1, limit, want, shown);
        advance_cursor(c - 1);
        if (!all) c = next_change(want, shown, c, cols);
        if (c >= cols) return;
    }
}

void FrameWriter::write_page_cells(int row, const Cell* want, int cols, bool all, bool may_erase) {
    write_cells<false>(row, want, cols, all, may_erase);
}

// The narrow glyphs (the line-drawing set) are the rare case: their code kept apart from the
// rest.
void FrameWriter::write_narrow_cells(int row, const Cell* want, int cols, bool all,
                                     bool may_erase) {
    write_cells<true>(row, want, cols, all, may_erase);
}

int FrameWriter::grey_tail(const Cell* want, int cols) {
    static const std::uint64_t four_grey = FourGreyBlanks();
    int tail = cols;
    while (tail >= kCellsInWord && FourCells(want + tail - kCellsInWord) == four_grey) {
        tail -= kCellsInWord;
    }
    while (tail > 0 && same_look(want[tail - 1], kGreyBlank)) --tail;
    return tail;
}

bool FrameWriter::erase_tail(int row, int from, const Cell* want, int cols) {
    Cell* shown = shown_.rows[row];
    int changes = 0;
    for (int k = from; k < cols; ++k) changes += same_look(want[k], shown[k]) ? 0 : 1;
    if (changes < kEraseFrom) return false;
    move_to(row, from);
    switch_pen(7);
    put(strings_.el);
    std::copy(want + from, want + cols, shown + from);
    return true;
}

[[gnu::always_inline]] inline bool FrameWriter::rewrites_gap(int row, int from, int to,
                                                             const Cell* want) const {
    std::size_t bytes = 0;
    for (int k = from; k < to; ++k) {
        if (!drawn_as_is(want[k])) return false;
        bytes += glyph_of(want[k]) >> kGlyphSizeShift;
    }
    return bytes <= gap_move_bytes(row, from, to);
}

void FrameWriter::show_cursor(const TerminalFrame& frame) {
    if (frame.cursor == CursorShape::Hidden) {
        // Hidden before the cells were drawn; a terminal that cannot hide it has it parked in
        // its bottom-right corner, the cell that disturbs least.
        if (strings_.civis.empty()) move_to(frame.terminal_rows - 1, frame.terminal_cols - 1);
        return;
    }
    int row = frame.cursor_row, col = frame.cursor_col;
    if (row >= frame.terminal_rows) row = frame.terminal_rows - 1;
    if (col >= frame.terminal_cols) col = frame.terminal_cols - 1;
    move_to(row < 0 ? 0 : row, col < 0 ? 0 : col);
    if (frame.cursor != cursor_shown_) {
        // The block is the very visible cursor.
        put(strings_.cnorm);
        if (frame.cursor == CursorShape::Block) put(strings_.cvvis);
        cursor_shown_ = frame.cursor;
    }
}

void FrameWriter::append_frame(const TerminalFrame& frame, std::string& out) {
    Binding binding(*this, out);
    find_scrolling_cell(frame);
    if (frame.terminal_rows != shown_rows_ || frame.terminal_cols != shown_cols_) repaint_ = true;
    // Whatever showed the terminal meanwhile may have changed the cursor.
    if (repaint_) cursor_shown_.reset();
    if (frame.cursor == CursorShape::Hidden && cursor_shown_ != CursorShape::Hidden) {
        put(strings_.civis);
        cursor_shown_ = CursorShape::Hidden;
    }
    RowSet rows_to_look_at = frame.changed_rows;
    if (repaint_) {
        wipe(frame);
        rows_to_look_at = RowSet::all();
        repaint_ = false;
    }
    rows_to_look_at |= unknown_rows_;
    const int rows = frame.terminal_rows < kMaxScreenRows ? frame.terminal_rows : kMaxScreenRows;
    for (int r = 0; r < rows; ++r) {
        if (rows_to_look_at.has(r)) write_row(frame, r);
    }
    show_cursor(frame);
    binding.done();
}

}  // namespace platform::terminal
