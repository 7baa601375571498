#include "platform/lpt1/escp_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace platform::lpt1 {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kShiftIn = '\x0f';         // SI: condensed on
constexpr char kDeviceControl2 = '\x12';  // DC2: condensed off
constexpr std::string_view kOneParameter = "S-W3AJQlxk!";

// The number of bytes after ESC at `at` that belong to its sequence (the command and parameters).
std::size_t EscapeLength(std::string_view stream, std::size_t at) {
    if (at >= stream.size()) return 0;
    const char command = stream[at];
    if (command == 'C') return at + 1 < stream.size() && stream[at + 1] == '\0' ? 3 : 2;
    return kOneParameter.find(command) != std::string_view::npos ? 2 : 1;
}

}  // namespace

EscpPage RenderEscpAsText(std::string_view stream) {
    EscpPage page;
    std::string line;        // the line being printed, code page 437
    std::size_t column = 0;  // where the next character prints (CR sets it back)
    bool condensed = false;
    bool line_condensed = false;
    bool returned = false;  // a CR came since the last line end: CR LF is a line end of the text
    // Line ends since the last printed line, not yet known to come before more print; of them,
    // those before the first bare paper feed (LF without CR, FF) are lines of the text.
    std::size_t pending_breaks = 0;
    std::size_t text_breaks = 0;
    bool fed = false;
    std::size_t widest = 0;

    const auto end_line = [&](char ch) {
        if (!line.empty()) {
            page.text.append(pending_breaks, '\n');
            for (const char printed : line)
                AppendCp437Utf8(page.text, static_cast<std::uint8_t>(printed));
            if (line.size() > widest) {
                widest = line.size();
                page.widest_condensed = line_condensed;
            }
            pending_breaks = 0;
            text_breaks = 0;
            fed = false;
        } else if (ch == '\f' || !returned) {
            fed = true;
        }
        ++pending_breaks;
        if (!fed) ++text_breaks;
        line.clear();
        column = 0;
        line_condensed = false;
        returned = false;
    };

    for (std::size_t i = 0; i < stream.size(); ++i) {
        const char ch = stream[i];
        if (ch == kEsc) {
            const std::size_t length = EscapeLength(stream, i + 1);
            if (length >= 1 && stream[i + 1] == kShiftIn) condensed = true;
            i += length;
            continue;
        }
        const auto byte = static_cast<std::uint8_t>(ch);
        if (ch == kShiftIn) condensed = true;
        else if (ch == kDeviceControl2) condensed = false;
        else if (ch == '\r') {
            column = 0;
            returned = true;
        } else if (ch == '\n' || ch == '\f') end_line(ch);
        else if (byte >= 0x20 && byte != 0x7f) {
            if (column < line.size()) line[column] = ch;  // printed over: the later character shows
            else line += ch;
            ++column;
            line_condensed = line_condensed || condensed;
        }
    }
    if (!line.empty()) end_line('\n');
    if (!page.text.empty()) page.text.append(text_breaks, '\n');
    return page;
}

}  // namespace platform::lpt1
