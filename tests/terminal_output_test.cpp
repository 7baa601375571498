// What the terminal machine writes and when it wakes: ASCII look-alikes of the glyphs for a
// terminal without UTF-8, the sleep to the next second, and the screen output: one write per
// frame, read back by libvterm, on terminals of every size, and the closing picture left on the
// normal screen.
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "terminal/terminal_glyphs.h"
#include "terminal/terminal_output.h"
#include "terminal/wall_clock.h"
#include "tests/support/terminal_reader.h"

namespace {

using platform::terminal::AsciiLookAlike;
using platform::terminal::GlyphOf;
using platform::terminal::GlyphSet;
using platform::terminal::MillisecondsToNextSecond;
using platform::terminal::TerminalStrings;
using platform::test::ExpectedScreen;
using platform::test::VtermReader;

TerminalStrings Load(const char* name) {
    auto strings = platform::test::LoadTerminalType(name);
    EXPECT_TRUE(strings.has_value()) << "no terminfo entry for " << name;
    return strings.value_or(TerminalStrings{});
}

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

// A locale's name that says its codeset decides the glyphs without the locale files; one that
// does not is left to them.
TEST(TerminalOutput, TheLocaleNameSaysWhetherGlyphsAreUtf8) {
    struct Case {
        const char* name;
        std::optional<bool> utf8;
    };
    const Case cases[] = {
        {"C.UTF-8", true},
        {"en_US.UTF-8", true},
        {"de_DE.utf8", true},
        {"ja_JP.UTF-8@cjk", true},
        {"C", false},
        {"POSIX", false},
        {"", false},
        {nullptr, false},
        {"en_US.ISO-8859-1", std::nullopt},
        {"en_US", std::nullopt},
        {"de_DE@euro", std::nullopt},
        {"sr_RS.UTF-16", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::terminal::Utf8ByLocaleName(c.name), c.utf8)
            << (c.name != nullptr ? c.name : "no name");
    }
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
    platform::Picture picture(platform::RowSet changed = platform::RowSet::all()) const {
        platform::Picture p;
        p.cells = cells.data();
        p.rows = 25;
        p.cursor = platform::CursorShape::Hidden;
        p.changed_rows = changed;
        return p;
    }
};

// The reader shows the page as the terminal machine lays it out on a terminal of its size.
void ExpectShows(const VtermReader& reader, const platform::Picture& picture, int rows, int cols,
                 const TerminalStrings& strings, const char* context) {
    EXPECT_EQ(reader.differences(ExpectedScreen(picture, rows, cols, strings, GlyphSet::Unicode)),
              "")
        << context;
}

std::string RowText(const VtermReader& reader, int row, int cols) {
    std::string text;
    for (int c = 0; c < cols; ++c) text += static_cast<char>(reader.at(row, c).ch);
    return text;
}

TEST(TerminalScreen, EachFrameIsOneWriteAndNothingChangedIsNone) {
    const TerminalStrings strings = Load("xterm-256color");
    PacketTerminal terminal;
    platform::terminal::TerminalOutput output;
    output.start(terminal.program_fd(), strings, GlyphSet::Unicode);
    VtermReader reader(25, 80);
    Page page;

    output.enter();
    output.present(page.picture(), 25, 80);
    auto writes = terminal.writes();
    ASSERT_EQ(writes.size(), 1U);  // the alternate screen and the whole first page
    reader.feed(writes[0]);
    EXPECT_TRUE(reader.alternate_screen());
    ExpectShows(reader, page.picture(), 25, 80, strings, "first page");

    page.write(0, 19, "10", 15);
    output.present(page.picture(/*changed=*/platform::RowSet::span(0, 0)), 25, 80);
    writes = terminal.writes();
    ASSERT_EQ(writes.size(), 1U);
    reader.feed(writes[0]);
    ExpectShows(reader, page.picture(), 25, 80, strings, "a clock tick");

    output.present(page.picture(/*changed=*/platform::RowSet()), 25, 80);
    EXPECT_TRUE(terminal.writes().empty());

    output.leave();
    writes = terminal.writes();
    ASSERT_EQ(writes.size(), 1U);
    reader.feed(writes[0]);
    EXPECT_FALSE(reader.alternate_screen());
    EXPECT_TRUE(reader.cursor_visible());
}

// A terminal smaller than the picture shows what fits and the size it needs on its last row: the
// size that shows it whole, so one row less while a row of it is blank (80 x 24 shows the
// calendar fully). Once the terminal is large enough again, every cell the notice covered shows
// the picture.
TEST(TerminalScreen, ASmallTerminalShowsWhatFitsAndTheSizeNeeded) {
    const TerminalStrings strings = Load("tmux-256color");
    PacketTerminal terminal;
    platform::terminal::TerminalOutput output;
    output.start(terminal.program_fd(), strings, GlyphSet::Unicode);
    Page page;
    output.enter();

    VtermReader small(20, 60);
    output.present(page.picture(), 20, 60);
    for (const auto& w : terminal.writes()) small.feed(w);
    const std::string notice = " kestro1 needs a terminal of 80 x 24; this one is 60 x 20 ";
    EXPECT_EQ(RowText(small, 19, 60).substr(0, notice.size()), notice);
    ExpectShows(small, page.picture(), 20, 60, strings, "what fits");

    Page full;  // no blank row to leave out: all 25 rows are needed
    for (int r = 0; r < 25; ++r) full.cell(r, 79) = {'|', 7};
    VtermReader small_full(20, 80);
    output.repaint_all();
    output.present(full.picture(), 20, 80);
    for (const auto& w : terminal.writes()) small_full.feed(w);
    const std::string notice_full = " kestro1 needs a terminal of 80 x 25; this one is 80 x 20 ";
    EXPECT_EQ(RowText(small_full, 19, 80).substr(0, notice_full.size()), notice_full);

    VtermReader large(25, 80);
    output.repaint_all();  // the resize
    output.present(page.picture(platform::RowSet()), 25, 80);
    for (const auto& w : terminal.writes()) large.feed(w);
    ExpectShows(large, page.picture(), 25, 80, strings, "after the resize");
}

// A terminal one row short of the picture (80 x 24) shows it without its topmost blank row (row 2
// here, as on the calendar): the rows below move up by one, the cursor with them, and no notice.
TEST(TerminalScreen, OneRowShortShowsAllButTheTopmostBlankRow) {
    const TerminalStrings strings = Load("tmux-256color");
    PacketTerminal terminal;
    platform::terminal::TerminalOutput output;
    output.start(terminal.program_fd(), strings, GlyphSet::Unicode);
    Page page;
    page.write(23, 0, " Enter Path/File Name: ", 7);
    platform::Picture picture = page.picture();
    picture.cursor = platform::CursorShape::Underline;
    picture.cursor_row = 24;
    picture.cursor_col = 24;
    output.enter();

    VtermReader reader(24, 80);
    output.present(picture, 24, 80);
    for (const auto& w : terminal.writes()) reader.feed(w);
    for (int row = 0; row < 24; ++row) {
        const int from = row == 0 ? 0 : row + 1;
        for (int col = 0; col < 80; ++col) {
            EXPECT_EQ(reader.at(row, col), platform::test::ExpectedLook(page.cell(from, col),
                                                                        strings, GlyphSet::Unicode))
                << "terminal row " << row << " column " << col;
        }
    }
    EXPECT_EQ(RowText(reader, 23, 10), " ESC=QUIT ");
    EXPECT_EQ(reader.cursor_row(), 22);  // the prompt's row, one higher
    EXPECT_EQ(reader.cursor_col(), 23);
}

// What the start sends goes out with the first frame (the machine's key modes in front of the
// alternate screen), and the way out is one write too: the key modes off, the alternate screen
// left, the closing picture on the normal screen.
TEST(TerminalScreen, TheStartAndTheWayOutAreOneWriteEach) {
    const TerminalStrings strings = Load("xterm-256color");
    PacketTerminal terminal;
    platform::terminal::TerminalOutput output;
    output.start(terminal.program_fd(), strings, GlyphSet::Unicode);
    VtermReader reader(30, 80);
    Page page;
    page.write(3, 20, "a row", 0x1E);

    output.queue(strings.smkx);
    output.enter();
    EXPECT_TRUE(terminal.writes().empty());
    output.present(page.picture(), 30, 80);
    auto writes = terminal.writes();
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(writes[0].rfind(strings.smkx + strings.smcup, 0), 0U);
    reader.feed(writes[0]);
    EXPECT_TRUE(reader.alternate_screen());
    ExpectShows(reader, page.picture(), 30, 80, strings, "first page");

    output.queue(strings.rmkx);
    output.queue_leave();
    EXPECT_TRUE(terminal.writes().empty());
    output.leave_picture(page.picture(), 30, 80, "");
    writes = terminal.writes();
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(writes[0].rfind(strings.rmkx, 0), 0U);
    reader.feed(writes[0]);
    EXPECT_FALSE(reader.alternate_screen());
    EXPECT_TRUE(reader.cursor_visible());
    EXPECT_EQ(RowText(reader, 3, 25).substr(20), "a row");
}

// The closing picture stays on the normal screen in the same explicit colours as every frame,
// the terminal's own colours around it (where the shell goes on), and the cursor at column 1 of
// the line below it, the final text there: on a 30-row terminal row 26; on one of 25 rows the
// terminal scrolls by one line to make that line (and by one more for the final text's line end).
TEST(TerminalScreen, TheClosingPictureStaysOnTheNormalScreen) {
    for (const int rows : {30, 25}) {
        const TerminalStrings strings = Load("xterm");
        PacketTerminal terminal;
        platform::terminal::TerminalOutput output;
        output.start(terminal.program_fd(), strings, GlyphSet::Unicode);
        Page page;
        page.write(24, 20, "the last row", 0x1E);
        VtermReader reader(rows, 100);
        output.enter();
        output.present(page.picture(), rows, 100);
        output.leave();
        output.leave_picture(page.picture(), rows, 100, "^C\r\n");
        for (const auto& w : terminal.writes()) reader.feed(w);
        EXPECT_FALSE(reader.alternate_screen());
        EXPECT_TRUE(reader.cursor_visible());
        const int scrolled = rows == 25 ? 2 : 0;
        EXPECT_EQ(reader.scrolled(), scrolled) << rows;
        // The picture as the expected screen of the terminal, moved up by the lines scrolled.
        const ExpectedScreen expected(page.picture(), rows, 100, strings, GlyphSet::Unicode,
                                      /*notice=*/false, /*around_default=*/true);
        int wrong = 0;
        for (int r = 0; r + scrolled < 25 && wrong < 5; ++r) {
            for (int c = 0; c < 100 && wrong < 5; ++c) {
                if (reader.at(r, c) == expected.at(r + scrolled, c)) continue;
                ADD_FAILURE() << rows << " rows: row " << r << " column " << c << ": shows "
                              << platform::test::Describe(reader.at(r, c)) << ", wanted "
                              << platform::test::Describe(expected.at(r + scrolled, c));
                ++wrong;
            }
        }
        const int below = 25 - scrolled;
        EXPECT_EQ(RowText(reader, below, 2), "^C") << rows;
        EXPECT_EQ(reader.at(below, 0).bg, -1)
            << rows << ": the final text in the terminal's colours";
        EXPECT_EQ(reader.cursor_row(), below + 1) << rows;
        EXPECT_EQ(reader.cursor_col(), 0) << rows;
    }
}

// The way out leaves the alternate screen and draws the closing picture, in one write, in room set
// aside at start (ClosingPictureBytesAtMost): the program may end because no memory is left. A
// picture of 50 rows whose every cell changes the look and the character set, on terminals with
// and without colours and line drawing, with the longest final text, takes no more.
TEST(TerminalScreen, TheClosingPictureFitsInTheRoomSetAsideForIt) {
    std::vector<platform::Cell> cells(std::size_t{platform::kMaxScreenRows} * 80);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::uint8_t ch = i % 2 == 0 ? 0xC9 : 0x82;  // a frame corner, then é
        cells[i] = {ch, static_cast<std::uint8_t>(i * 37 % 256)};
    }
    platform::Picture picture;
    picture.cells = cells.data();
    picture.rows = platform::kMaxScreenRows;
    const std::string final_text(platform::terminal::kMostFinalTextBytes, 'R');
    for (const char* type : {"xterm-256color", "tmux-256color", "linux", "vt100", "xterm-mono"}) {
        for (const GlyphSet glyphs : {GlyphSet::Unicode, GlyphSet::Narrow, GlyphSet::Ascii}) {
            SCOPED_TRACE(std::string(type) + " glyphs " + std::to_string(int(glyphs)));
            const TerminalStrings strings = Load(type);
            char name[] = "/tmp/kestro1-closing-XXXXXX";
            const int file = ::mkstemp(name);
            ASSERT_GE(file, 0);
            ::unlink(name);
            platform::terminal::TerminalOutput output;
            output.start(file, strings, glyphs);
            output.enter();
            output.present(picture, 60, 132);
            const off_t before = ::lseek(file, 0, SEEK_END);
            output.queue_leave();
            output.leave_picture(picture, 60, 132, final_text);
            const auto written = static_cast<std::size_t>(::lseek(file, 0, SEEK_END) - before);
            ::close(file);
            EXPECT_GT(written, std::size_t{50 * 80});
            EXPECT_LE(written, platform::terminal::ClosingPictureBytesAtMost(strings));
        }
    }
}

}  // namespace
