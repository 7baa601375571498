#include "terminal/terminal_output.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <poll.h>
#include <unistd.h>

#include "host/host_io.h"
#include "terminal/row_fit.h"

namespace platform::terminal {
namespace {

// The size notice: black on light grey, reverse video on a monochrome terminal.
constexpr std::uint8_t kNoticeAttr = Attr(kBlack, kLightGray);
// A full page with all its colour changes.
constexpr std::size_t kFrameReserve = 16384;
// Reserved beyond the frames at start, for what set_aside() adds (the key modes off).
constexpr std::size_t kSetAsideSlack = 256;

// The rows of `picture` laid out on a terminal of `rows` rows, as `fit` (FitRows) fits them.
RowLayout LayOutRows(const Picture& picture, const RowFit& fit, int rows) {
    RowLayout layout;
    for (int t = 0; t < kMaxScreenRows; ++t) layout.source[t] = t < rows ? fit.picture_row(t) : -1;
    layout.left_out = fit.left_out;
    if (fit.notice) {
        // The notice takes the last row, within the rows the picture can cover.
        const int last = (rows < kMaxScreenRows ? rows : kMaxScreenRows) - 1;
        layout.notice_row = last;
        // What waits on the message row (the path prompt, the overwrite question, a failure
        // line) stays on view: on the row above the notice, when the terminal is too short for it.
        const int message = MessageRowOf(picture);
        if (last >= 2 && last <= message && !RowIsBlank(picture.cells + message * kScreenColumns)) {
            layout.source[last - 1] = message;
        }
    }
    return layout;
}

// The closing picture on a terminal of `rows` x `cols`: as the frames lay it out where all of it
// that matters fits (one row short leaves out a blank one); on a shorter terminal the rows that
// show something come first: the blank rows at its top are left out as far as needed, so the
// lowest rows that show anything (the closing screen's credit and its thank-you line) are on
// view, and the shell goes on below them.
RowLayout LayOutClosingRows(const Picture& picture, int rows, int cols) {
    RowLayout layout = LayOutRows(picture, FitRows(picture, rows, cols), rows);
    layout.notice_row = -1;
    if (rows >= picture.rows) return layout;
    if (layout.left_out >= 0) return layout;  // one row short: a blank row left out
    int first_shown = picture.rows, last_shown = -1;
    for (int r = 0; r < picture.rows; ++r) {
        if (RowIsBlank(picture.cells + r * kScreenColumns)) continue;
        first_shown = std::min(first_shown, r);
        last_shown = r;
    }
    const int first = std::max(0, std::min(first_shown, last_shown + 1 - rows));
    for (int t = 0; t < kMaxScreenRows; ++t) {
        const int source = first + t;
        layout.source[t] = t < rows && source < picture.rows ? source : -1;
    }
    return layout;
}

// The terminal row that shows picture row `row` (0-based) in `layout`; -1 when none does.
int TerminalRowOf(const RowLayout& layout, int row) {
    // Without the notice the rows keep their order and each shows once: the row's own place
    // (less the row left out above it) is the usual answer.
    if (layout.notice_row < 0) {
        const int t = layout.left_out >= 0 && row > layout.left_out ? row - 1 : row;
        if (t >= 0 && t < kMaxScreenRows && layout.source[t] == row) return t;
    }
    for (int t = 0; t < kMaxScreenRows; ++t) {
        if (layout.source[t] == row) return t;
    }
    return -1;
}

// The size notice, with the size that shows the picture whole (RowsNeeded):
// " kestro1 needs a terminal of 80 x 24; this one is 80 x 20 "; for a picture of the tall layout
// (43 or 50 rows), which M turns back into 25-row pages, it says so.
std::string SizeNotice(int rows_needed, int rows, int cols, bool tall) {
    std::string text = " kestro1 needs a terminal of ";
    AppendDecimal(text, kScreenColumns);
    text += " x ";
    AppendDecimal(text, rows_needed);
    text += "; this one is ";
    AppendDecimal(text, cols);
    text += " x ";
    AppendDecimal(text, rows);
    if (tall) text += "; M gives 25 rows";
    text += ' ';
    return text;
}

// The frame of `picture` laid out by `layout` on a terminal of `rows` x `cols`; rows of the
// picture in `changed` are compared.
TerminalFrame FrameOf(const Picture& picture, const RowLayout& layout, RowSet changed, int rows,
                      int cols) {
    TerminalFrame frame;
    frame.terminal_rows = rows;
    frame.terminal_cols = cols;
    // The rows below the terminal's are blank in the layout: compared when they were not.
    const int shown = std::min(rows, kMaxScreenRows);
    frame.changed_rows = changed & RowSet::span(shown, kMaxScreenRows - 1);
    for (int t = 0; t < shown; ++t) {
        const int source = layout.source[t];
        if (source < 0) {
            // Blank now; compared when it was not.
            if (changed.has(t)) frame.changed_rows.add(t);
            continue;
        }
        frame.rows[t] = picture.cells + source * kScreenColumns;
        if (changed.has(source)) frame.changed_rows.add(t);
    }
    return frame;
}

}  // namespace

std::size_t ClosingPictureBytesAtMost(const TerminalStrings& s) {
    std::size_t widest_color = 0;
    for (const std::string& color : s.setaf) widest_color = std::max(widest_color, color.size());
    for (const std::string& color : s.setab) widest_color = std::max(widest_color, color.size());
    // No move the writer makes is longer than cup, which reaches everywhere.
    constexpr int kFarthest = 99'999;
    const std::size_t move = s.cup.length(kFarthest, kFarthest);
    // A cell: a move, a new pen from a reset on, the character set, a glyph of up to 4 bytes.
    const std::size_t pen = s.sgr0.size() + s.bold.size() + s.blink.size() + s.rev.size() +
                            s.smul.size() + 2 * widest_color;
    const std::size_t cell = move + pen + std::max(s.smacs.size(), s.rmacs.size()) + 4;
    const std::size_t row = move + pen + s.el.size();
    const std::size_t once = s.civis.size() + s.sgr0.size() + s.enacs.size() + s.clear.size() +
                             2 * move + s.cnorm.size() + s.cvvis.size() + s.sgr0.size() +
                             s.rmacs.size() + s.op.size() + 2 + s.cnorm.size() +
                             // the bottom-right cell pushed into its corner: two cells more
                             2 * cell + s.ich1.size() + s.smir.size() + s.rmir.size();
    // In front of it in the same write: leaving the alternate screen.
    const std::size_t leaving = pen + s.rmacs.size() + s.op.size() + s.cnorm.size() +
                                s.rmcup.size();
    return std::size_t{kMaxScreenRows} * (std::size_t{kScreenColumns} * cell + row) + once +
           leaving + kMostFinalTextBytes;
}

void TerminalOutput::start(int fd, const TerminalStrings& strings, GlyphSet glyphs) {
    fd_ = fd;
    strings_ = strings;
    plan_ = PlanColors(strings_.colors);
    writer_.emplace(strings_, plan_, glyphs);
    room_ = std::max(kFrameReserve, ClosingPictureBytesAtMost(strings_));
    pending_.reserve(room_ + kSetAsideSlack);
}

void TerminalOutput::enter() {
    pending_ += strings_.smcup;
    writer_->repaint_all();
    have_layout_ = false;
}

void TerminalOutput::present(const Picture& picture, int rows, int cols) {
    if (!writer_ || rows < 1 || cols < 1) return;
    // The rows lay out as for the last frame while they fit alike on a terminal of the same
    // height, without the notice (whose row depends on what the message row shows): laid out
    // again only otherwise, every row compared when that moved them.
    const RowFit fit = FitRows(picture, rows, cols);
    RowSet changed = picture.changed_rows;
    if (!have_layout_ || fit.notice || fit.picture_rows != layout_fit_.picture_rows ||
        fit.left_out != layout_fit_.left_out || layout_fit_.notice || rows != layout_rows_) {
        const RowLayout layout = LayOutRows(picture, fit, rows);
        if (!have_layout_ || !(layout == layout_)) changed = RowSet::all();
        layout_ = layout;
        layout_fit_ = fit;
        layout_rows_ = rows;
        have_layout_ = true;
    }
    const RowLayout& layout = layout_;

    TerminalFrame frame = FrameOf(picture, layout, changed, rows, cols);
    if (layout.notice_row >= 0) {
        // The notice alone on its row, the rest of the row blank.
        const int t = layout.notice_row;
        for (auto& cell : notice_) cell = Cell{};
        const std::string text = SizeNotice(RowsNeeded(picture), rows, cols,
                                            picture.rows > kPageRows);
        for (std::size_t i = 0; i < text.size() && i < std::size_t{kScreenColumns}; ++i) {
            notice_[i] = Cell{static_cast<std::uint8_t>(text[i]), kNoticeAttr};
        }
        frame.rows[t] = notice_;
        frame.changed_rows.add(t);
    }
    frame.cursor = picture.cursor;
    frame.cursor_row = fit.terminal_row(picture.cursor_row - 1);
    // The cursor stays with its row where that is on view elsewhere (the message row over the
    // notice), never over the notice.
    const int shown_at = TerminalRowOf(layout, picture.cursor_row - 1);
    if (shown_at >= 0) frame.cursor_row = shown_at;
    frame.cursor_col = picture.cursor_col - 1;
    writer_->append_frame(frame, pending_);
    flush();
}

void TerminalOutput::leave_picture(const Picture& picture, int rows, int cols,
                                   std::string_view final_text) {
    if (!writer_ || rows < 1 || cols < 1) return;
    // Out of memory half way, what was pending before stays, and nothing of the picture.
    const std::size_t before = pending_.size();
    try {
        append_closing_picture(picture, rows, cols, final_text);
    } catch (const std::bad_alloc&) {
        pending_.resize(before);
        throw;
    }
    flush();
}

void TerminalOutput::append_closing_picture(const Picture& picture, int rows, int cols,
                                            std::string_view final_text) {
    const RowLayout layout = LayOutClosingRows(picture, rows, cols);
    TerminalFrame frame = FrameOf(picture, layout, RowSet::all(), rows, cols);
    frame.paint_around = false;
    frame.cursor = CursorShape::Hidden;
    writer_->repaint_all();
    writer_->append_frame(frame, pending_);
    writer_->finish(pending_);
    writer_->repaint_all();  // whatever comes next finds the terminal changed
    have_layout_ = false;

    int below = 0;  // the terminal row under the last row that shows anything
    for (int t = 0; t < rows && t < kMaxScreenRows; ++t) {
        if (frame.rows[t] != nullptr && !RowIsBlank(frame.rows[t])) below = t + 1;
    }
    // The shell goes on at column 1 of the line below the picture; when the picture fills the
    // terminal, the terminal scrolls up by one line to make that line.
    if (below < rows) {
        strings_.cup.append(pending_, below, 0);
    } else {
        strings_.cup.append(pending_, rows - 1, 0);
        pending_ += "\r\n";
    }
    pending_ += strings_.cnorm;
    pending_ += final_text;
}

void TerminalOutput::ring_bell() {
    pending_ += strings_.bel.empty() ? std::string("\a") : strings_.bel;
    flush();
}

void TerminalOutput::leave() {
    queue_leave();
    flush();
}

void TerminalOutput::queue_leave() {
    if (!writer_) return;
    writer_->finish(pending_);
    pending_ += strings_.cnorm;
    pending_ += strings_.rmcup;
}

bool TerminalOutput::flush() {
    if (given_up_) {
        pending_.clear();
        return false;
    }
    // A terminal that cannot take more for now (a non-blocking descriptor) is waited for.
    const WriteEnd end = WriteAllWith(
        [this](const char* from, std::size_t count) -> ssize_t {
            const ssize_t n = ::write(fd_, from, count);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (room_wait_ != nullptr) {
                    if (!room_wait_->wait_for_room(fd_)) {
                        given_up_ = true;
                        errno = EIO;  // no more of it: the terminal is as good as gone
                        return -1;
                    }
                } else {
                    pollfd out{fd_, POLLOUT, 0};
                    ::poll(&out, 1, -1);
                }
                errno = EINTR;  // try again
            }
            return n;
        },
        pending_.data(), pending_.size());
    pending_.clear();
    return end == WriteEnd::Done;  // otherwise the terminal is gone: nothing more to show
}

}  // namespace platform::terminal
