// The message row: failure lines, questions and clearing, all on the next-to-last row.
#include "output/message_row.h"

#include "kit/system.h"
#include "kit/txcrt.h"

namespace kestro {

int MessageRow() { return platform::SCREENHEIGHT() - 1; }

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr std::string_view kPressAnyKey = "<press any key>";
constexpr int kMessageColumn = 1;
constexpr std::uint8_t kFailureAttr = platform::Attr(platform::kYellow, platform::kRed);
constexpr std::uint8_t kQuestionAttr = platform::Attr(platform::kWhite, platform::kRed);

// The bell, then `text` in the failure colour.
void ShowFailure(std::string_view text) {
    SoundBell();
    platform::FASTWRITE(text, MessageRow(), kMessageColumn, kFailureAttr);
}

// Waits until a key is waiting; the key stays in the buffer for the next reader.
void WaitForKeyPressed() {
    while (!platform::KEYPRESSED()) {
    }
}

}  // namespace

platform::PString FitMessage(std::string_view head, std::string_view path, std::string_view tail,
                             int width) {
    platform::PString line(head);
    const long room = static_cast<long>(width) - static_cast<long>(head.size() + tail.size());
    const long path_length = static_cast<long>(path.size());
    if (path_length <= room || room < static_cast<long>(kEllipsis.size()) + 2) {
        // It fits; or there is no room for a useful shortening, and the path is shown whole.
        line += path;
    } else {
        // Keep both ends of the path: the drive and top directories, and the file name.
        const std::size_t kept = static_cast<std::size_t>(room) - kEllipsis.size();
        const std::size_t front = kept / 2;
        const std::size_t back = kept - front;
        line += path.substr(0, front);
        line += kEllipsis;
        line += path.substr(path.size() - back);
    }
    line += tail;
    return line;
}

void SoundBell() {
    platform::CONSOLE_WRITE("\a");
    platform::IOCHECK();
}

void ShowQuestion(std::string_view text) {
    platform::FASTWRITE(text, MessageRow(), kMessageColumn, kQuestionAttr);
}

void ClearMessageRow() {
    platform::FASTFILL(platform::SCREENWIDTH(), '\0', MessageRow(), kMessageColumn, kClearedAttr);
}

void ReportFailure(std::string_view text) {
    ShowFailure(text);
    // The host hears of it as well, as one line without its blanks and key prompt (a script's
    // run shows it on standard error).
    std::string_view line = text.substr(0, text.find(kPressAnyKey));
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    platform::NoteFailure(line);
    WaitForKeyPressed();
    ClearMessageRow();
}

}  // namespace kestro
