// Terminals that draw East Asian ambiguous-width characters two cells wide: the questions at start
// (one frame character at the top-left corner, then the cursor position asked for; the lines of
// the line-drawing set, then the same) against a terminal that draws them two cells wide and
// answers (as xterm -cjk_width), libvterm, which draws them one cell wide and answers, and one
// that never answers (the wait for it at the end of a short run is bounded); keys typed around
// the answers are kept. Glyphs one cell wide keep every cell of the calendar where it belongs on
// the wide terminal, where the ordinary ones push the panels apart.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "app/shell.h"
#include "host/steady_clock.h"
#include "kit/system.h"
#include "terminal/key_sequences.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_output.h"
#include "terminal/width_probe.h"
#include "tests/support/terminal_reader.h"
#include "tests/support/vt_emulator.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using platform::terminal::AmbiguousWidth;
using platform::terminal::AmbiguousWidthOf;
using platform::terminal::CursorReport;
using platform::terminal::GlyphChoice;
using platform::terminal::GlyphSet;
using platform::terminal::TerminalStrings;
using platform::test::ExpectedScreen;
using platform::test::VtermReader;
using platform::test::WideTerminal;

// Waits for the answer on the terminal `fd` (whose input `input` reads, the answer expected
// there) until the steady clock's `until_ms`, keeping every key read meanwhile in `input`'s
// queue, as the program's own waits do. None when no answer came by then.
std::optional<CursorReport> AwaitCursorReport(int fd, platform::terminal::TerminalInput& input,
                                              std::int64_t until_ms) {
    if (auto answer = input.take_cursor_report()) return answer;  // it came already
    for (int turn = 0; turn < 64; ++turn) {
        const std::int64_t left = until_ms - platform::MonotonicMilliseconds();
        if (left <= 0) break;
        pollfd ready{fd, POLLIN, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const bool alive = input.take(platform::MonotonicMilliseconds());
        if (auto answer = input.take_cursor_report()) return answer;
        if (!alive) break;
    }
    return std::nullopt;
}

TerminalStrings Xterm() {
    auto strings = platform::test::LoadTerminalType("xterm-256color");
    EXPECT_TRUE(strings.has_value());
    return strings.value_or(TerminalStrings{});
}

TEST(AmbiguousWidth, TheAnswerSaysHowWideTheFrameCharacterWas) {
    const TerminalStrings strings = Xterm();
    const std::string question = platform::terminal::WidthQuestion(strings);
    EXPECT_EQ(question, "\x1b[1;1H\u2550\x1b[6n");

    // The second question: every line the narrow glyphs take from the line-drawing set.
    const std::string lines = platform::terminal::LineDrawingQuestion(strings);
    EXPECT_EQ(lines, "\x1b[1;1H\x1b(0xukjmvwtqnl\x1b(B\x1b[6n");

    // xterm -cjk_width draws both two cells wide; a terminal may draw its set one cell wide.
    WideTerminal wide(25, 80);
    wide.feed(question + lines);
    EXPECT_EQ(wide.take_answers(), "\x1b[1;3R\x1b[1;23R");
    WideTerminal narrow_set(25, 80, WideTerminal::LineDrawing::Narrow);
    narrow_set.feed(question + lines);
    EXPECT_EQ(narrow_set.take_answers(), "\x1b[1;3R\x1b[1;12R");
    VtermReader narrow(25, 80);
    narrow.feed(question + lines);
    EXPECT_EQ(narrow.take_answers(), "\x1b[1;2R\x1b[1;12R");
    EXPECT_TRUE(platform::terminal::LineDrawingIsNarrow(CursorReport{1, 12}, strings));
    EXPECT_FALSE(platform::terminal::LineDrawingIsNarrow(CursorReport{1, 23}, strings));
    EXPECT_FALSE(platform::terminal::LineDrawingIsNarrow(CursorReport{1, 1}, strings));

    EXPECT_EQ(AmbiguousWidthOf(CursorReport{1, 3}), AmbiguousWidth::Wide);
    EXPECT_EQ(AmbiguousWidthOf(CursorReport{1, 2}), AmbiguousWidth::Narrow);
    EXPECT_EQ(AmbiguousWidthOf(CursorReport{5, 9}), AmbiguousWidth::Unknown);

    TerminalStrings cannot_ask = strings;
    cannot_ask.u7.clear();
    EXPECT_EQ(platform::terminal::WidthQuestion(cannot_ask), "");  // no question, no wait
    EXPECT_EQ(platform::terminal::LineDrawingQuestion(cannot_ask), "");
    TerminalStrings no_set = strings;
    for (char& shown : no_set.acs) shown = 0;
    EXPECT_EQ(platform::terminal::LineDrawingQuestion(no_set), "");
}

TEST(AmbiguousWidth, KestroGlyphsDecidesInsteadOfTheQuestion) {
    struct Case {
        const char* value;  // nullptr: unset
        GlyphChoice choice;
    };
    const Case cases[] = {{nullptr, GlyphChoice::FindOut},     {"narrow", GlyphChoice::Narrow},
                          {"ordinary", GlyphChoice::Ordinary}, {"", GlyphChoice::FindOut},
                          {"NARROW", GlyphChoice::FindOut},    {"wide", GlyphChoice::FindOut}};
    for (const Case& c : cases) {
        if (c.value == nullptr) {
            ::unsetenv("KESTRO1_GLYPHS");
        } else {
            ::setenv("KESTRO1_GLYPHS", c.value, 1);
        }
        EXPECT_EQ(platform::terminal::GlyphChoiceFromEnvironment(), c.choice)
            << (c.value != nullptr ? c.value : "unset");
    }
    ::unsetenv("KESTRO1_GLYPHS");
}

// A terminal at the other end of a socket, on a thread of its own: it reads what the program
// sends and answers as its kind does, with keys typed before and after the answer.
class AnsweringTerminal {
public:
    enum class Kind { Wide, Narrow, Silent };

    AnsweringTerminal(Kind kind, std::string before, std::string after) {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        thread_ = std::thread([this, kind, before = std::move(before), after = std::move(after)] {
            WideTerminal wide(25, 80);
            VtermReader narrow(25, 80);
            while (!stop_) {
                pollfd ready{fds_[1], POLLIN, 0};
                if (::poll(&ready, 1, 20) <= 0) continue;
                char bytes[4096];
                const ssize_t n = ::read(fds_[1], bytes, sizeof bytes);
                if (n <= 0) break;
                const std::string_view got(bytes, static_cast<std::size_t>(n));
                std::string answer;
                if (kind == Kind::Wide) {
                    wide.feed(got);
                    answer = wide.take_answers();
                } else if (kind == Kind::Narrow) {
                    narrow.feed(got);
                    answer = narrow.take_answers();
                }
                std::string reply = before;  // a silent terminal's answer is empty
                reply += answer;
                reply += after;
                // In pieces of two bytes: the answer and the keys arrive split.
                for (std::size_t i = 0; i < reply.size(); i += 2) {
                    (void)!::write(fds_[1], reply.data() + i,
                                   std::min<std::size_t>(2, reply.size() - i));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
    }
    ~AnsweringTerminal() {
        stop_ = true;
        thread_.join();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    AnsweringTerminal(const AnsweringTerminal&) = delete;
    AnsweringTerminal& operator=(const AnsweringTerminal&) = delete;

    int program_fd() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The question written to the terminal `fd`, its answer expected by `input`, as the first frame
// takes it along.
void Ask(int fd, platform::terminal::TerminalInput& input, const std::string& question,
         int answers = 1) {
    input.expect_cursor_report(
        platform::MonotonicMilliseconds() + platform::terminal::kLateAnswerMs, answers);
    ASSERT_EQ(::write(fd, question.data(), question.size()), static_cast<ssize_t>(question.size()));
}

// The keys the input has once `count` have come (or a generous time is up), as characters.
std::string KeysTyped(platform::terminal::TerminalInput& input, int fd, std::size_t count) {
    for (int turn = 0; turn < 200 && input.size() < count; ++turn) {
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, 25);
        input.take(platform::MonotonicMilliseconds());
    }
    std::string text;
    platform::HostKey key;
    while (input.pop(key)) text += static_cast<char>(key.word & 0xFF);
    return text;
}

// Both questions in one write: the two answers are taken in order, and no key.
TEST(AmbiguousWidth, TheQuestionIsAnsweredAndTheKeysAroundItKept) {
    const TerminalStrings strings = Xterm();
    const std::string question = platform::terminal::WidthQuestion(strings) +
                                 platform::terminal::LineDrawingQuestion(strings);
    const platform::terminal::KeySequenceTable table;
    struct Case {
        AnsweringTerminal::Kind kind;
        CursorReport width, lines;
    };
    const Case cases[] = {{AnsweringTerminal::Kind::Wide, {1, 3}, {1, 23}},
                          {AnsweringTerminal::Kind::Narrow, {1, 2}, {1, 12}}};
    for (const Case& c : cases) {
        AnsweringTerminal terminal(c.kind, "x", "y");
        platform::terminal::TerminalInput input(terminal.program_fd(), table, true, 100);
        Ask(terminal.program_fd(), input, question, 2);
        // A generous bound here: a loaded machine may take its time to answer.
        const std::int64_t until = platform::MonotonicMilliseconds() + 10000;
        EXPECT_EQ(AwaitCursorReport(terminal.program_fd(), input, until), c.width);
        EXPECT_EQ(AwaitCursorReport(terminal.program_fd(), input, until), c.lines);
        EXPECT_EQ(KeysTyped(input, terminal.program_fd(), 2), "xy");
        EXPECT_FALSE(input.take_cursor_report().has_value());  // taken once, and no key
    }
}

// A terminal that never answers costs the bounded wait (at the end of a short run) and nothing
// more; what it types still counts.
TEST(AmbiguousWidth, ATerminalThatNeverAnswersCostsOnlyTheWait) {
    const TerminalStrings strings = Xterm();
    AnsweringTerminal terminal(AnsweringTerminal::Kind::Silent, "q", "");
    const platform::terminal::KeySequenceTable table;
    platform::terminal::TerminalInput input(terminal.program_fd(), table, true, 100);
    const auto started = std::chrono::steady_clock::now();
    Ask(terminal.program_fd(), input, platform::terminal::WidthQuestion(strings));
    const auto answer = AwaitCursorReport(
        terminal.program_fd(), input,
        platform::MonotonicMilliseconds() + platform::terminal::kWidthAnswerWaitMs);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(answer.has_value());
    EXPECT_LT(waited, std::chrono::seconds(10));  // bounded: the end is not held up
    EXPECT_EQ(KeysTyped(input, terminal.program_fd(), 1), "q");
}

// The calendar's first page on the wide terminals: xterm -cjk_width, which draws its line-drawing
// set two cells wide as well, keeps every cell where the picture has it only in the ASCII
// look-alikes; a terminal that draws that set one cell wide also in the narrow glyphs (frames
// from the set, arrows as look-alikes). The ordinary glyphs take two cells each on both and push
// the panels apart.
TEST(AmbiguousWidth, GlyphsOneCellWideKeepEveryCellInPlace) {
    platform::VirtualMachine vm;
    vm.set_clock({1991, 12, 31, 23, 5, 9, 87});
    ASSERT_EQ(RunProgram(vm, kestro::KESTRO1), platform::VirtualMachine::kScriptEnded);
    const platform::Picture& page = vm.last_picture();
    const TerminalStrings strings = Xterm();
    using Set = WideTerminal::LineDrawing;
    struct Case {
        Set line_drawing;
        GlyphSet glyphs;
        bool in_place;
    };
    const Case cases[] = {
        {Set::Wide, GlyphSet::Ascii, true},      {Set::Wide, GlyphSet::Narrow, false},
        {Set::Wide, GlyphSet::Unicode, false},   {Set::Narrow, GlyphSet::Narrow, true},
        {Set::Narrow, GlyphSet::Unicode, false},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        platform::terminal::TerminalOutput output;
        output.start(fds[0], strings, c.glyphs);
        output.enter();
        output.present(page, 25, 80);
        ::shutdown(fds[0], SHUT_WR);
        WideTerminal wide(25, 80, c.line_drawing);
        char bytes[65536];
        for (ssize_t n; (n = ::read(fds[1], bytes, sizeof bytes)) > 0;) {
            wide.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
        }
        ::close(fds[0]);
        ::close(fds[1]);
        const std::string context = std::string(c.line_drawing == Set::Wide ? "wide" : "narrow") +
                                    " line drawing, glyphs " +
                                    std::to_string(static_cast<int>(c.glyphs));
        const std::string wrong = wide.differences(ExpectedScreen(page, 25, 80, strings, c.glyphs));
        EXPECT_EQ(wrong.empty(), c.in_place) << context << "\n" << wrong;
        if (!c.in_place) continue;
        EXPECT_EQ(wide.at(2, 0).ch, c.glyphs == GlyphSet::Narrow ? U'┌' : U'+') << context;
        EXPECT_EQ(wide.at(22, 1).ch, U'^') << context;  // the legend's up arrow
    }
}

}  // namespace
