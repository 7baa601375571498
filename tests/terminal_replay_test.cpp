// Whole runs of the program, every picture it presents sent through the terminal output (the
// frame writer, with the strings of a real terminfo entry) and replayed into libvterm, which must
// then hold exactly what the kit's picture says, cell for cell: character, colours (explicit on
// every colour terminal, never the terminal's default ones), bold, blink, reverse. For each
// terminal type of the table: the first page, both halves, a year step, the printer's error line,
// the path prompt, the overwrite question, 43 and 50 rows, the size notice on a terminal too small
// for them, a terminal one row short, the clock ticking, and the closing picture left on the
// normal screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "app/shell.h"
#include "kit/system.h"
#include "terminal/terminal_output.h"
#include "tests/support/terminal_reader.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using platform::DisplayType;
using platform::VirtualMachine;
using platform::terminal::GlyphSet;
using platform::terminal::TerminalStrings;
using platform::test::ExpectedScreen;
using platform::test::VtermReader;

using V = VirtualMachine;

// The virtual machine whose pictures also go to a terminal of `rows` x `cols` with these strings
// (its bytes through a socket), read back by libvterm after each one.
class ReplayMachine : public VirtualMachine {
public:
    ReplayMachine(DisplayType display, const TerminalStrings& strings, GlyphSet glyphs, int rows,
                  int cols)
        : VirtualMachine(display),
          strings_(strings),
          glyphs_(glyphs),
          rows_(rows),
          cols_(cols),
          reader_(rows, cols) {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        const int big = 1 << 20;
        ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
        ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
        output_.start(fds_[0], strings_, glyphs_);
        output_.enter();
    }
    ~ReplayMachine() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    ReplayMachine(const ReplayMachine&) = delete;
    ReplayMachine& operator=(const ReplayMachine&) = delete;

    void present(const platform::Picture& picture) override {
        VirtualMachine::present(picture);
        // What the message row says, and how tall the pictures get: the run showed them all.
        std::string message;
        for (int c = 0; c < 24; ++c) {
            message += static_cast<char>(picture.cells[(picture.rows - 2) * 80 + c].ch);
        }
        messages_ += message + "|";
        tallest_ = std::max(tallest_, picture.rows);
        output_.present(picture, rows_, cols_);
        read_back();
        ++frames_;
        if (!wrong_.empty()) return;  // the first frame that went wrong is the one to see
        wrong_ = reader_.differences(ExpectedScreen(picture, rows_, cols_, strings_, glyphs_));
        wrong_ += waits_on_view(picture, message);
        if (!wrong_.empty()) wrong_ = "frame " + std::to_string(frames_) + ":\n" + wrong_;
    }

    void leave(const platform::Picture& last, const platform::Ending& ending) override {
        VirtualMachine::leave(last, ending);
        output_.leave();
        output_.leave_picture(last, rows_, cols_, ending.final_text);
        read_back();
        closing_checked_ = true;
        // The closing picture on the normal screen, moved up by what the terminal scrolled to
        // make the line below it; around it the terminal's own colours.
        const ExpectedScreen expected(last, rows_, cols_, strings_, glyphs_, /*notice=*/false,
                                      /*around_default=*/true);
        const int scrolled = reader_.scrolled();
        int found = 0;
        for (int r = 0; r + scrolled < rows_ && found < 5; ++r) {
            for (int c = 0; c < cols_ && found < 5; ++c) {
                if (expected.unchecked(r + scrolled, c)) continue;
                const auto got = reader_.at(r, c);
                if (got == expected.at(r + scrolled, c)) continue;
                ++found;
                closing_wrong_ += "row " + std::to_string(r) + " column " + std::to_string(c) +
                                  ": shows " + platform::test::Describe(got) + ", wanted " +
                                  platform::test::Describe(expected.at(r + scrolled, c)) + "\n";
            }
        }
        EXPECT_FALSE(reader_.alternate_screen());
        // The shell goes on below what is shown of it, on every size: nothing on the cursor's
        // row or under it, and the thank-you line on view above.
        for (int r = reader_.cursor_row(); r < rows_; ++r) {
            if (row_text(r).find_first_not_of(' ') != std::string::npos ||
                reader_.at(r, 0) != platform::test::Shown{}) {
                closing_wrong_ += "row " + std::to_string(r) + " under the prompt shows " +
                                  row_text(r) + "\n";
            }
        }
        bool thanks = false;
        for (int r = 0; r < reader_.cursor_row(); ++r) {
            thanks = thanks || row_text(r).find("Thanks for using") != std::string::npos;
        }
        if (!thanks) closing_wrong_ += "no thank-you line above the prompt\n";
    }

    const std::string& wrong() const { return wrong_; }
    const std::string& closing_wrong() const { return closing_wrong_; }
    bool closing_checked() const { return closing_checked_; }
    int frames() const { return frames_; }
    const std::string& messages() const { return messages_; }
    int tallest() const { return tallest_; }

private:
    // The terminal's row `r` as text (what is not ASCII as '?').
    std::string row_text(int r) const {
        std::string text;
        for (int c = 0; c < cols_; ++c) {
            const char32_t ch = reader_.at(r, c).ch;
            text += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        return text;
    }

    // What waits on the message row is on view, the cursor never over the size notice, and a
    // notice under the tall layout says that M gives the 25-row pages.
    std::string waits_on_view(const platform::Picture& picture, const std::string& message) const {
        std::string wrong;
        const std::string waiting = message.substr(0, std::min<std::size_t>(12, cols_));
        bool on_view = waiting.find_first_not_of(std::string(" \0", 2)) == std::string::npos;
        for (int r = 0; r < rows_ && !on_view; ++r) on_view = row_text(r).find(waiting) == 0;
        if (!on_view && rows_ >= 3) wrong += "\"" + waiting + "\" is not on view\n";
        const std::string last = row_text(rows_ - 1);
        if (last.find(" kestro1 needs a terminal") != 0) return wrong;
        if (picture.cursor != platform::CursorShape::Hidden && reader_.cursor_row() == rows_ - 1) {
            wrong += "the cursor is over the size notice\n";
        }
        if (picture.rows > 25 && last.find("; M gives 25 rows") == std::string::npos) {
            wrong += "the notice does not say M gives 25 rows: " + last + "\n";
        }
        return wrong;
    }

    void read_back() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fds_[1], buffer, sizeof buffer);
            if (n <= 0) break;
            reader_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
    }

    TerminalStrings strings_;
    GlyphSet glyphs_;
    int rows_, cols_;
    VtermReader reader_;
    int fds_[2] = {-1, -1};
    platform::terminal::TerminalOutput output_;
    int frames_ = 0, tallest_ = 0;
    std::string messages_;
    bool closing_checked_ = false;
    std::string wrong_, closing_wrong_;
};

// A run that shows every kind of picture the calendar has: the first page, a clock tick, the
// second half, a year step, the printer's error line (not ready), the path prompt and the sheet
// written, the overwrite question answered, the tall layout and back, and the closing picture. A
// second between the keys lets each picture be presented, and the clock line tick.
void ScriptEveryPicture(VirtualMachine& vm) {
    vm.set_clock({1991, 12, 31, 23, 5, 9, 87}).set_printer_status(0x28).wait_seconds(1);
    for (const std::uint16_t key : std::initializer_list<std::uint16_t>{
             V::kSpace, V::kUp, V::key_of('p'), V::kDown, V::key_of('f'), V::kEnter, V::key_of('f'),
             V::kEnter, V::key_of('y'), V::key_of('m'), V::kSpace, V::key_of('m'), V::kEsc}) {
        vm.keys({key}).wait_seconds(1);
    }
}

struct ReplayRun {
    DisplayType display;
    int rows, cols;
    GlyphSet glyphs;
};

TEST(TerminalReplay, EveryPictureOfARunReadsBackCellForCell) {
    for (const char* name : platform::test::kTerminalTable) {
        const auto strings = platform::test::LoadTerminalType(name);
        ASSERT_TRUE(strings.has_value()) << "no terminfo entry for " << name;
        const bool colour = strings->colors >= 8;
        // Colour terminals: VGA on 50 rows and EGA on 43 (the tall layout), VGA on 25 rows (the
        // tall layout brings the size notice), one row short, a wide terminal, the other glyph
        // sets. Monochrome ones are a monochrome adapter, on 25 rows and one short.
        std::vector<ReplayRun> runs;
        if (colour) {
            runs = {{DisplayType::VGA, 50, 80, GlyphSet::Unicode},
                    {DisplayType::EGA, 43, 80, GlyphSet::Unicode},
                    {DisplayType::VGA, 25, 80, GlyphSet::Unicode},
                    {DisplayType::CGA, 24, 80, GlyphSet::Unicode},
                    {DisplayType::CGA, 30, 100, GlyphSet::Narrow},
                    {DisplayType::CGA, 25, 80, GlyphSet::Ascii},
                    // Too short for the message row, and small.
                    {DisplayType::CGA, 16, 80, GlyphSet::Unicode},
                    {DisplayType::CGA, 10, 40, GlyphSet::Unicode}};
        } else {
            runs = {{DisplayType::MONOHERC, 25, 80, GlyphSet::Unicode},
                    {DisplayType::MONOHERC, 24, 80, GlyphSet::Narrow}};
        }
        for (const ReplayRun& run : runs) {
            const std::string context = std::string(name) + " on " + std::to_string(run.rows) +
                                        " x " + std::to_string(run.cols) + ", glyphs " +
                                        std::to_string(static_cast<int>(run.glyphs));
            ReplayMachine vm(run.display, *strings, run.glyphs, run.rows, run.cols);
            ScriptEveryPicture(vm);
            EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), 0) << context;
            EXPECT_GT(vm.frames(), 10) << context;
            for (const char* message : {" Error sending C:\\RUVAV",
                                        " Enter Path/File Name: ", " Overwrite C:\\RUVAVADU"}) {
                EXPECT_NE(vm.messages().find(message), std::string::npos) << context << message;
            }
            const int tallest = run.display == DisplayType::VGA   ? 50
                                : run.display == DisplayType::EGA ? 43
                                                                  : 25;
            EXPECT_EQ(vm.tallest(), tallest) << context;
            EXPECT_EQ(vm.wrong(), "") << context;
            EXPECT_TRUE(vm.closing_checked()) << context;
            EXPECT_EQ(vm.closing_wrong(), "") << context << ": the closing picture";
        }
    }
}

}  // namespace
