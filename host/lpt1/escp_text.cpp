#include "host/lpt1/escp_text.h"

#include <cstdint>
#include <string>
#include <utility>

#include "host/cp437.h"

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

// The page as the printer prints it, one control or printed character at a time.
class PageBuilder {
public:
    void condensed(bool on) { condensed_ = on; }
    void carriage_return() {
        column_ = 0;
        returned_ = true;
    }
    // A printed character at the column the print head is at: a later one shows where two meet.
    void print(char ch) {
        if (column_ < line_.size()) {
            line_[column_] = ch;
        } else {
            line_ += ch;
        }
        ++column_;
        line_condensed_ = line_condensed_ || condensed_;
    }
    // LF or FF: the line ends, and the paper moves on.
    void end_line(char ch) {
        if (!line_.empty()) {
            put_line();
        } else if (ch == '\f' || !returned_) {
            fed_ = true;
        }
        ++pending_breaks_;
        if (!fed_) ++text_breaks_;
        line_.clear();
        column_ = 0;
        line_condensed_ = false;
        returned_ = false;
    }
    EscpPage finish() {
        if (!line_.empty()) end_line('\n');
        if (!page_.text.empty()) page_.text.append(text_breaks_, '\n');
        return std::move(page_);
    }

private:
    // The line printed, after the line ends that came before it.
    void put_line() {
        page_.text.append(pending_breaks_, '\n');
        for (const char printed : line_)
            AppendCp437Utf8(page_.text, static_cast<std::uint8_t>(printed));
        if (line_.size() > widest_) {
            widest_ = line_.size();
            page_.widest_condensed = line_condensed_;
        }
        pending_breaks_ = 0;
        text_breaks_ = 0;
        fed_ = false;
    }

    EscpPage page_;
    std::string line_;        // the line being printed, code page 437
    std::size_t column_ = 0;  // where the next character prints (CR sets it back)
    bool condensed_ = false;
    bool line_condensed_ = false;
    bool returned_ = false;  // a CR came since the last line end: CR LF is a line end of the text
    // Line ends since the last printed line, not yet known to come before more print; of them,
    // those before the first bare paper feed (LF without CR, FF) are lines of the text.
    std::size_t pending_breaks_ = 0;
    std::size_t text_breaks_ = 0;
    bool fed_ = false;
    std::size_t widest_ = 0;
};

bool IsPrinted(char ch) {
    const auto byte = static_cast<std::uint8_t>(ch);
    return byte >= 0x20 && byte != 0x7F;
}

}  // namespace

EscpPage RenderEscpAsText(std::string_view stream) {
    PageBuilder page;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const char ch = stream[i];
        if (ch == kEsc) {
            const std::size_t length = EscapeLength(stream, i + 1);
            if (length >= 1 && stream[i + 1] == kShiftIn) page.condensed(true);
            i += length;
        } else if (ch == kShiftIn || ch == kDeviceControl2) {
            page.condensed(ch == kShiftIn);
        } else if (ch == '\r') {
            page.carriage_return();
        } else if (ch == '\n' || ch == '\f') {
            page.end_line(ch);
        } else if (IsPrinted(ch)) {
            page.print(ch);
        }
    }
    return page.finish();
}

}  // namespace platform::lpt1
