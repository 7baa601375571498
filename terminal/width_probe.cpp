#include "terminal/width_probe.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>

#include "host/steady_clock.h"
#include "terminal/terminal_glyphs.h"

namespace platform::terminal {

GlyphChoice GlyphChoiceFromEnvironment() {
    const char* value = std::getenv("KESTRO1_GLYPHS");
    if (value == nullptr) return GlyphChoice::FindOut;
    if (std::strcmp(value, "narrow") == 0) return GlyphChoice::Narrow;
    if (std::strcmp(value, "ordinary") == 0) return GlyphChoice::Ordinary;
    return GlyphChoice::FindOut;
}

std::string WidthQuestion(const TerminalStrings& strings) {
    if (strings.u7.empty()) return {};
    std::string question;
    strings.cup.append(question, 0, 0);
    question += "\u2550";  // ═, the frames' double line
    question += strings.u7;
    return question;
}

namespace {

// The characters the terminal shows the lines of code page 437 with from its line-drawing set
// (terminal_glyphs.h), each once.
std::string LinesOfTheSet(const TerminalStrings& strings) {
    std::string lines;
    for (int ch = 0; ch < 256; ++ch) {
        const char letter = LineDrawingLetter(static_cast<std::uint8_t>(ch));
        const char drawn = strings.acs[static_cast<unsigned char>(letter)];
        if (letter != 0 && drawn != 0 && lines.find(drawn) == std::string::npos) lines += drawn;
    }
    return lines;
}

}  // namespace

std::string LineDrawingQuestion(const TerminalStrings& strings) {
    const std::string lines = LinesOfTheSet(strings);
    if (strings.u7.empty() || lines.empty()) return {};
    std::string question;
    strings.cup.append(question, 0, 0);
    question += strings.enacs;
    question += strings.smacs;
    question += lines;
    question += strings.rmacs;
    question += strings.u7;
    return question;
}

bool LineDrawingIsNarrow(const CursorReport& answer, const TerminalStrings& strings) {
    return answer.col == 1 + static_cast<int>(LinesOfTheSet(strings).size());
}

AmbiguousWidth AmbiguousWidthOf(const CursorReport& answer) {
    if (answer.col == 2) return AmbiguousWidth::Narrow;
    if (answer.col == 3) return AmbiguousWidth::Wide;
    return AmbiguousWidth::Unknown;
}

std::optional<CursorReport> AwaitCursorReport(int fd, TerminalInput& input, std::int64_t until_ms) {
    if (auto answer = input.take_cursor_report()) return answer;  // it came already
    // Each turn waits for input until the time is up; keys typed meanwhile stay queued. The
    // turns are counted too, so a clock that stands still cannot hold the program up.
    for (int turn = 0; turn < 64; ++turn) {
        const std::int64_t left = until_ms - MonotonicMilliseconds();
        if (left <= 0) break;
        pollfd ready{fd, POLLIN, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const bool alive = input.take(MonotonicMilliseconds());
        if (auto answer = input.take_cursor_report()) return answer;
        if (!alive) break;
    }
    return std::nullopt;
}

}  // namespace platform::terminal
