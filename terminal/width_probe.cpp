/*
 * Asks the terminal, through its cursor, how many cells a character takes: each question moves to
 * the top-left corner, writes glyphs and requests the cursor position, and the reported column
 * less one is the width they took. Both questions are empty where the position query is missing.
 * The check of the line-drawing answer counts the characters again, so it needs the string table
 * the question was built from.
 */
#include "terminal/width_probe.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
        // Runs before the letter is tested, so a character without a letter looks up index 0; the
        // next test drops it.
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
    // Columns count from 1: eleven distinct lines of one cell each leave the cursor in column 12.
    return answer.col == 1 + static_cast<int>(LinesOfTheSet(strings).size());
}

AmbiguousWidth AmbiguousWidthOf(const CursorReport& answer) {
    if (answer.col == 2) return AmbiguousWidth::Narrow;
    if (answer.col == 3) return AmbiguousWidth::Wide;
    return AmbiguousWidth::Unknown;
}
}  // namespace platform::terminal
