// What the terminal machine writes and when it wakes: ASCII look-alikes of the glyphs for a
// terminal without UTF-8, terminfo strings without padding, the sleep to the next second, and the
// screen output: one write per frame, read back by the VT emulator, on terminals of every size.
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/wall_clock.h"
#include "support/vt_emulator.h"

namespace {

using platform::terminal::AsciiLookAlike;
using platform::terminal::GlyphOf;
using platform::terminal::MillisecondsToNextSecond;
using platform::terminal::PlainCap;

TEST(TerminalOutput, AsciiLookAlikesKeepTheCalendarReadable) {
    struct Case {
        std::uint8_t ch;
        char shown;
    };
    const Case cases[] = {
        {0xD5, '+'}, {0xB8, '+'}, {0xD4, '+'}, {0xBE, '+'},  // frame corners
        {0xCD, '='}, {0xB3, '|'},                            // frame lines
        {0x18, '^'}, {0x19, 'v'}, {0x1A, '>'}, {0x1B, '<'},  // the legend's arrows
        {0x00, ' '}, {' ', ' '},  {'A', 'A'},  {'~', '~'},  {0x82, 'e'},
        {0x81, 'u'}, {0x9A, 'U'}, {0xE1, 'B'}, {0xDB, '#'}, {0xFF, ' '},
    };
    for (const auto& c : cases) EXPECT_EQ(AsciiLookAlike(c.ch), c.shown) << std::hex << int{c.ch};
    for (int ch = 0; ch < 256; ++ch) {
        const char shown = AsciiLookAlike(static_cast<std::uint8_t>(ch));
        EXPECT_TRUE(shown >= 0x20 && shown < 0x7F)
            << "byte " << ch << " shows as control " << int{shown};
        EXPECT_EQ(GlyphOf(static_cast<std::uint8_t>(ch), false), static_cast<char32_t>(shown));
    }
    EXPECT_EQ(GlyphOf(0xD5, true), U'╒');
    EXPECT_EQ(GlyphOf(0x00, true), U' ');
}

TEST(TerminalOutput, PaddingIsRemovedFromTerminfoStrings) {
    struct Case {
        const char* cap;
        const char* written;
    };
    const Case cases[] = {
        {"\033[H\033[J$<50>", "\033[H\033[J"},               // vt100 clear
        {"\033[%i%p1%d;%p2%dH$<5>", "\033[%i%p1%d;%p2%dH"},  // vt100 cup
        {"$<2/>\033[0m$<3*>", "\033[0m"},
        {"cost $5", "cost $5"},  // a lone $ stays
        {"\033[m$<unclosed", "\033[m$<unclosed"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PlainCap(c.cap), c.written);
    EXPECT_EQ(PlainCap(nullptr), "");  // a capability the terminal lacks
}

TEST(TerminalOutput, TheWaitEndsJustAfterTheNextSecond) {
    for (const long ns : {0L, 1L, 999'999L, 1'000'000L, 250'000'000L, 999'000'000L, 999'999'999L}) {
        const timespec now{1000, ns};
        const long wake_ns = ns + MillisecondsToNextSecond(now) * 1'000'000L;
        EXPECT_GE(wake_ns, 1'000'000'000L) << ns;               // never before the second changes
        EXPECT_LE(wake_ns, 1'000'000'000L + 2'000'000L) << ns;  // and no more than 2 ms after
    }
}

TEST(TerminalOutput, ClockReadingDropsFractionsOfHundredths) {
    const timespec now{0, 999'999'999L};
    EXPECT_EQ(platform::terminal::ClockReadingOf(now).hundredths, 99);
}

// --- The screen output ------------------------------------------------------------------------

// A terminal at the other end of a packet socket, which keeps the boundaries of write() calls:
// each frame the output sends arrives as one packet.
class PacketTerminal {
public:
    PacketTerminal() {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, fds_), 0);
    }
    ~PacketTerminal() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    PacketTerminal(const PacketTerminal&) = delete;
    PacketTerminal& operator=(const PacketTerminal&) = delete;

    int program_fd() const { return fds_[0]; }
    // The writes that arrived since the last call, each one string.
    std::vector<std::string> writes() {
        std::vector<std::string> got;
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t n = ::recv(fds_[1], buffer.data(), buffer.size(), 0);
            if (n < 0) break;
            got.emplace_back(buffer.data(), static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int fds_[2] = {-1, -1};
};

// A first page of sorts: a framed band in colour, a title and a row of text.
struct Page {
    std::vector<platform::Cell> cells = std::vector<platform::Cell>(25 * 80);
    Page() {
        for (int c = 0; c < 24; ++c) cell(2, c) = {0xCD, 30};
        for (int c = 0; c < 10; ++c)
            cell(24, c) = {static_cast<std::uint8_t>(" ESC=QUIT "[c]), 112};
        write(0, 1, "Tuesday 12-31-91  11:05:09 pm", 15);
    }
    platform::Cell& cell(int row, int col) {
        return cells[static_cast<std::size_t>(row * 80 + col)];
    }
    void write(int row, int col, const char* text, std::uint8_t attr) {
        for (int i = 0; text[i] != '\0'; ++i)
            cell(row, col + i) = {static_cast<std::uint8_t>(text[i]), attr};
    }
    platform::Picture picture(std::uint64_t changed = ~std::uint64_t{0}) const {
        platform::Picture p;
        p.cells = cells.data();
        p.rows = 25;
        p.cursor = platform::CursorShape::Hidden;
        p.changed_rows = changed;
        return p;
    }
};

void ExpectShows(const platform::test::Vt& vt, const Page& page, int rows, int cols,
                 const platform::terminal::ColorPlan& plan, const char* context) {
    int wrong = 0;
    for (int r = 0; r < rows && r < 25 && wrong < 3; ++r) {
        for (int c = 0; c < cols && c < 80 && wrong < 3; ++c) {
            const auto shows = platform::test::VtShows(
                vt.at(r, c), page.cells[static_cast<std::size_t>(r * 80 + c)], plan, true);
            if (!shows) {
                ADD_FAILURE() << context << ": row " << r << " column " << c << ": "
                              << shows.message();
                ++wrong;
            }
        }
    }
}

std::string RowText(const platform::test::Vt& vt, int row, int cols) {
    std::string text;
    for (int c = 0; c < cols; ++c) text += static_cast<char>(vt.at(row, c).ch);
    return text;
}

TEST(TerminalScreen, EachFrameIsOneWriteAndNothingChangedIsNone) {
    const auto t = platform::test::DescribeTerminal("xterm-256color");
    PacketTerminal terminal;
    platform::terminal::TerminalOutput output;
    output.start(terminal.program_fd(), t.strings, t.caps, true);
    platform::test::Vt vt(25, 80, t.strings);
    Page page;

    output.enter();
    output.present(page.picture(), 25, 80);
    auto writes = terminal.writes();
    ASSERT_EQ(writes.size(), 1U);  // the alternate screen and the whole first page
    vt.feed(writes[0]);
    EXPECT_TRUE(vt.alternate_screen());
    ExpectShows(vt, page, 25, 80, t.plan, "first page");

    page.write(0, 19, "10", 15);
    output.present(page.picture(/*changed=*/1), 25, 80);
    writes = terminal.writes();
    ASSERT_EQ(writes.size(), 1U);
    vt.feed(writes[0]);
    ExpectShows(vt, page, 25, 80, t.plan, "a clock tick");

    output.present(page.picture(/*changed=*/0), 25, 80);
    EXPECT_TRUE(terminal.writes().empty());

    output.leave();
    writes = terminal.writes();
    ASSERT_EQ(writes.size(), 1U);
    vt.feed(writes[0]);
    EXPECT_FALSE(vt.alternate_screen());
    EXPECT_TRUE(vt.cursor_shown());
}

// A terminal smaller than the picture shows what fits and the size it needs on its last row: the
// size that shows it whole, so one row less while a row of it is blank (80 x 24 shows the
// calendar fully). Once the terminal is large enough again, every cell the notice covered shows
// the picture.
TEST(TerminalScreen, ASmallTerminalShowsWhatFitsAndTheSizeNeeded) {
    const auto t = platform::test::DescribeTerminal("tmux-256color");
    PacketTerminal terminal;
    platform::terminal::TerminalOutput output;
    output.start(terminal.program_fd(), t.strings, t.caps, true);
    Page page;
    output.enter();

    platform::test::Vt small(20, 60, t.strings);
    output.present(page.picture(), 20, 60);
    for (const auto& w : terminal.writes()) small.feed(w);
    const std::string notice = " kestro1 needs a terminal of 80 x 24; this one is 60 x 20 ";
    EXPECT_EQ(RowText(small, 19, 60).substr(0, notice.size()), notice);
    ExpectShows(small, page, 19, 60, t.plan, "what fits");

    Page full;  // no blank row to leave out: all 25 rows are needed
    for (int r = 0; r < 25; ++r) full.cell(r, 79) = {'|', 7};
    platform::test::Vt small_full(20, 80, t.strings);
    output.repaint_all();
    output.present(full.picture(), 20, 80);
    for (const auto& w : terminal.writes()) small_full.feed(w);
    const std::string notice_full = " kestro1 needs a terminal of 80 x 25; this one is 80 x 20 ";
    EXPECT_EQ(RowText(small_full, 19, 80).substr(0, notice_full.size()), notice_full);

    platform::test::Vt large(25, 80, t.strings);
    output.repaint_all();  // the resize
    output.present(page.picture(0), 25, 80);
    for (const auto& w : terminal.writes()) large.feed(w);
    ExpectShows(large, page, 25, 80, t.plan, "after the resize");
}

// A terminal one row short of the picture (80 x 24) shows it without its topmost blank row (row 2
// here, as on the calendar): the rows below move up by one, the cursor with them, and no notice.
TEST(TerminalScreen, OneRowShortShowsAllButTheTopmostBlankRow) {
    const auto t = platform::test::DescribeTerminal("tmux-256color");
    PacketTerminal terminal;
    platform::terminal::TerminalOutput output;
    output.start(terminal.program_fd(), t.strings, t.caps, true);
    Page page;
    page.write(23, 0, " Enter Path/File Name: ", 7);
    platform::Picture picture = page.picture();
    picture.cursor = platform::CursorShape::Underline;
    picture.cursor_row = 24;
    picture.cursor_col = 24;
    output.enter();

    platform::test::Vt vt(24, 80, t.strings);
    output.present(picture, 24, 80);
    for (const auto& w : terminal.writes()) vt.feed(w);
    for (int row = 0; row < 24; ++row) {
        const int from = row == 0 ? 0 : row + 1;
        for (int col = 0; col < 80; ++col) {
            EXPECT_TRUE(
                platform::test::VtShows(vt.at(row, col), page.cell(from, col), t.plan, true))
                << "terminal row " << row << " column " << col;
        }
    }
    EXPECT_EQ(RowText(vt, 23, 10), " ESC=QUIT ");
    EXPECT_EQ(vt.row(), 22);  // the prompt's row, one higher
    EXPECT_EQ(vt.col(), 23);
}

}  // namespace
