// The terminal machine's screen output: the kit's picture laid onto the terminal
// (what fits, the size notice), turned into bytes by the frame writer and sent as one write()
// per frame. The strings come from the terminal's terminfo description, read once at start.
//
// - The picture stands at the top-left, its rows as row_fit.h lays them out: on a terminal one
//   row short, all but its topmost blank row; on a smaller one what fits and, on its last row,
//   the size it needs (and, under the tall layout, that M gives the 25-row pages). While the
//   message row shows something (the path prompt, the overwrite question, a failure line) it
//   stands on the row above the notice there, with the cursor. The rest of the terminal is a
//   blank in attribute 7.
// - Full-screen mode: the alternate screen while the program runs (the key modes are the
//   input's, terminal_modes.h); leave() hands the terminal back with the cursor visible.
// - The last picture is drawn again on the normal screen by the same frame writer, so it stays
//   there in the same pens and glyphs, and the shell goes on below it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/machine.h"
#include "terminal/frame_writer.h"
#include "terminal/row_fit.h"
#include "terminal/terminal_colors.h"
#include "terminal/terminal_glyphs.h"
#include "terminal/terminal_strings.h"

namespace platform::terminal {

// Where the picture's rows go on a terminal of `rows` x `cols` (FitRows): terminal row t shows
// picture row source[t] (-1: a blank row), `left_out` (-1: none) is the picture row not shown,
// and `notice_row` (-1: none) carries the size notice.
struct RowLayout {
    int source[kMaxScreenRows] = {};
    int left_out = -1;
    int notice_row = -1;
    friend bool operator==(const RowLayout&, const RowLayout&) = default;
};

// The longest final text of an ending (a string of the kit, its line end included), which
// leave_picture writes below the picture.
inline constexpr std::size_t kMostFinalTextBytes = 255;

// The most bytes the way out's one write takes with `strings`, whatever the picture, the
// terminal's size and the final text: leaving the alternate screen (queue_leave) and the closing
// picture (leave_picture). start() sets this much room aside for the frames, and set_aside() what
// else goes in front of it, so that the way out asks for no memory (the program may be ending
// because none is left).
std::size_t ClosingPictureBytesAtMost(const TerminalStrings& strings);

// Where the output waits when the terminal takes no more for now (its reader is slow or has
// stopped reading): until it can take more, or, false, never (the program is ending: what it
// still had to show is dropped rather than waited for).
class OutputRoom {
public:
    virtual bool wait_for_room(int fd) = 0;

protected:
    ~OutputRoom() = default;
};

class TerminalOutput {
public:
    TerminalOutput() = default;
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    // Draws on the terminal `fd` with its strings (ReadTerminalStrings), in its colours.
    void start(int fd, const TerminalStrings& strings, GlyphSet glyphs);
    // From here on a terminal that takes no more for now (a descriptor that does not block) is
    // waited for through `room`; without one, in a poll of its own.
    void wait_through(OutputRoom& room) { room_wait_ = &room; }
    const ColorPlan& plan() const { return plan_; }
    const TerminalStrings& strings() const { return strings_; }
    GlyphSet glyphs() const { return writer_->glyphs(); }
    // Other glyphs from the next frame on, which repaints everything.
    void set_glyphs(GlyphSet glyphs) { writer_->set_glyphs(glyphs); }

    // The alternate screen on (sent with the next frame); the next frame repaints everything.
    void enter();
    // Shows the picture on a terminal of `rows` x `cols`, one write for the frame.
    void present(const Picture& picture, int rows, int cols);
    // The next frame starts from a cleared terminal (a resize, the program continued).
    void repaint_all() { writer_->repaint_all(); }
    // The bell, sent with the next frame or at once when none follows.
    void ring_bell();
    // Sends what is pending, then pen reset, cursor visible, the alternate screen off.
    void leave();
    // The same, sent with the next write (leave_picture's).
    void queue_leave();
    // After leave(): draws `picture` on the normal screen from the terminal's top-left corner with
    // the rows the frames had (no size notice; on a terminal too short for it the blank rows at
    // its top left out first, so the closing screen's credit and thank-you line stay on view
    // above the shell), the rest of the terminal left in its
    // own colours; then puts the cursor at column 1 of the line below the last row that shows
    // anything, scrolling the terminal by one line when that row is its last, leaves the pen
    // reset and the cursor visible, and writes `final_text` there; all of it in one write, with
    // what is pending in front. On std::bad_alloc nothing of the picture is left pending.
    void leave_picture(const Picture& picture, int rows, int cols, std::string_view final_text);
    // Bytes sent with the next frame (or flush), in front of it: the start's modes and the width
    // question go out in the first frame's write.
    void queue(std::string_view bytes) { pending_ += bytes; }
    // Room for `bytes` more queued in front of the closing picture (the key modes off). start()
    // reserved a little more than the frames need, so a few bytes ask for no second buffer (a
    // grown string doubles, which here is a second large mapping at every start).
    void set_aside(std::size_t bytes) {
        room_ += bytes;
        if (room_ > pending_.capacity()) pending_.reserve(room_);
    }
    // Writes what is pending; false when the terminal is gone, or the wait for room gave up:
    // then nothing more is written.
    bool flush();

private:
    void append_closing_picture(const Picture& picture, int rows, int cols,
                                std::string_view final_text);

    int fd_ = -1;
    OutputRoom* room_wait_ = nullptr;
    bool given_up_ = false;  // the wait for room gave up: the program ends without the rest
    TerminalStrings strings_;
    ColorPlan plan_{};
    std::optional<FrameWriter> writer_;  // made in start(), from the strings above
    std::size_t room_ = 0;  // the bytes the way out may need: the closing picture and set aside

    std::string pending_;  // the frame being built, written in one go
    RowLayout layout_{};
    bool have_layout_ = false;
    RowFit layout_fit_{};  // what layout_ was laid out from: the fit, the terminal's rows
    int layout_rows_ = 0;
    Cell notice_[kScreenColumns] = {};
};

}  // namespace platform::terminal
