// libFuzzer target: the frame writer on random picture sequences. Each frame's bytes are replayed
// into libvterm, which must then show the frame cell for cell (support/terminal_reader.h: the
// character, explicit colours on a colour terminal, bold, blink, reverse, underline), and a
// visible cursor where the frame puts it.
//
// Input: byte 0 the terminal type (of the table below), 1 the glyph set, 2-3 the terminal's rows
// and columns; then steps of 6 bytes: a kind (a run of cells, a whole row, the cursor, a resize,
// a frame with nothing changed), a row, a column, a length, a character and an attribute. A frame
// is written and checked after every step.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/frame_writer.h"
#include "tests/support/terminal_reader.h"

namespace {

using platform::Cell;
using platform::kScreenColumns;
using platform::terminal::FrameWriter;
using platform::terminal::GlyphSet;
using platform::terminal::TerminalFrame;
using platform::terminal::TerminalStrings;

// Terminal types of ncurses-base and ncurses-term: 256, 16 and 8 colours, with and without
// background colour erase, monochrome, without the newline glitch, with SO/SI line drawing.
const std::vector<TerminalStrings>& Types() {
    static const std::vector<TerminalStrings> types = [] {
        std::vector<TerminalStrings> loaded;
        for (const char* name : {"xterm-256color", "xterm", "xterm-16color", "screen",
                                 "tmux-256color", "linux", "vt100", "ansi", "st-256color"}) {
            if (auto strings = platform::test::LoadTerminalType(name)) loaded.push_back(*strings);
        }
        if (loaded.empty()) {
            std::fprintf(stderr, "fuzz_frame_writer: no terminfo entries (Debian: ncurses-term)\n");
            std::abort();
        }
        return loaded;
    }();
    return types;
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    int byte() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_frame_writer: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const TerminalStrings& strings =
        Types()[static_cast<std::size_t>(input.byte()) % Types().size()];
    const auto glyphs = static_cast<GlyphSet>(input.byte() % 3);
    int rows = 1 + input.byte() % 60, cols = 1 + input.byte() % 120;

    FrameWriter writer(strings, platform::terminal::PlanColors(strings.colors), glyphs);
    auto reader = std::make_unique<platform::test::VtermReader>(rows, cols);
    std::vector<Cell> screen(static_cast<std::size_t>(50 * kScreenColumns));
    TerminalFrame frame;
    for (int step = 0; input.more() && step < 200; ++step) {
        const int kind = input.byte() % 8;
        const int row = input.byte() % 50, col = input.byte() % kScreenColumns;
        const int length = input.byte();
        const auto ch = static_cast<std::uint8_t>(input.byte());
        const auto attr = static_cast<std::uint8_t>(input.byte());
        frame.changed_rows = platform::RowSet();
        if (kind <= 3) {  // a run of cells, in one attribute or many
            for (int c = col; c < kScreenColumns && c < col + 1 + length % 40; ++c) {
                screen[static_cast<std::size_t>(row * kScreenColumns + c)] = Cell{
                    static_cast<std::uint8_t>(ch + (kind == 3 ? c : 0)),
                    static_cast<std::uint8_t>(attr + (kind == 2 ? c : 0))};
            }
            frame.changed_rows.add(row);
        } else if (kind == 4) {  // a whole row blank in attribute 7 (a blank tail, an erase)
            for (int c = col; c < kScreenColumns; ++c) {
                screen[static_cast<std::size_t>(row * kScreenColumns + c)] = Cell{};
            }
            frame.changed_rows.add(row);
        } else if (kind == 5) {
            frame.cursor = static_cast<platform::CursorShape>(length % 3);
            frame.cursor_row = row % rows;
            frame.cursor_col = col % cols;
        } else if (kind == 6) {  // a resize: a new terminal of the new size
            rows = 1 + length % 60;
            cols = 1 + ch % 120;
            reader = std::make_unique<platform::test::VtermReader>(rows, cols);
            writer.repaint_all();
            frame.cursor_row %= rows;
            frame.cursor_col %= cols;
        }  // kind 7: nothing changed
        for (int r = 0; r < 50; ++r) {
            frame.rows[r] = r < rows ? &screen[static_cast<std::size_t>(r * kScreenColumns)]
                                     : nullptr;
        }
        frame.terminal_rows = rows;
        frame.terminal_cols = cols;
        std::string bytes;
        writer.append_frame(frame, bytes);
        reader->feed(bytes);
        const std::string wrong = reader->differences(
            platform::test::ExpectedScreen(frame, strings, glyphs));
        if (!wrong.empty()) Fail("step " + std::to_string(step) + ":\n" + wrong);
        if (frame.cursor != platform::CursorShape::Hidden &&
            (reader->cursor_row() != frame.cursor_row ||
             reader->cursor_col() != frame.cursor_col)) {
            Fail("the cursor is not where the frame puts it");
        }
    }
    return 0;
}
