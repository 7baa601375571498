#include "platform/terminal/normal_screen.h"

#include <cerrno>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/terminal/row_fit.h"
#include "platform/terminal/terminal_glyphs.h"

#include "platform/terminal/curses_api.h"

namespace platform::terminal {
namespace {

// Output to the terminal through a fixed buffer, written out when full and at the end.
class TtyOutput {
public:
    explicit TtyOutput(int fd) : fd_(fd) {}
    TtyOutput(const TtyOutput&) = delete;
    TtyOutput& operator=(const TtyOutput&) = delete;
    ~TtyOutput() { flush(); }

    void put(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    void put(const char* text) {
        while (*text) put(*text++);
    }
    // A terminfo string, without padding; nothing when the terminal lacks the capability.
    void cap(const char* value) {
        if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
        char stripped[256];
        StripPadding(value, stripped, sizeof stripped);
        put(stripped);
    }
    void utf8(char32_t cp) {
        char bytes[4];
        const std::size_t n = EncodeUtf8(cp, bytes);
        for (std::size_t i = 0; i < n; ++i) put(bytes[i]);
    }
    void flush() {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the terminal is gone: nothing more to show
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

private:
    int fd_;
    std::size_t used_ = 0;
    char buffer_[4096];
};

const char* Cap(const char* name) { return tigetstr(name); }

bool Present(const char* value) {
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// Switches the terminal's attributes to `look`: reset, then colours and modes.
void SetLook(TtyOutput& out, const Look& look, const ColorPlan& plan) {
    out.cap(Cap("sgr0"));
    if (!plan.monochrome && look.pair != 0) {
        const PairColors colors = ColorsOfPair(look.pair, plan);
        if (const char* setaf = Cap("setaf"); Present(setaf)) out.cap(tiparm(setaf, colors.foreground));
        if (const char* setab = Cap("setab"); Present(setab)) out.cap(tiparm(setab, colors.background));
    }
    if (look.bold) out.cap(Cap("bold"));
    if (look.blink) out.cap(Cap("blink"));
    if (look.reverse) out.cap(Cap("rev"));
    if (look.underline) out.cap(Cap("smul"));
}

}  // namespace

std::size_t StripPadding(const char* cap, char* out, std::size_t capacity) {
    std::size_t n = 0;
    if (capacity == 0) return 0;
    for (const char* p = cap; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = p + 2;
            while (*close != '\0' && *close != '>') ++close;
            if (*close == '>') {
                p = close;
                continue;
            }
        }
        if (n + 1 < capacity) out[n++] = *p;
    }
    out[n] = '\0';
    return n;
}

void WritePictureToNormalScreen(int fd, const Picture& picture, const ColorPlan& plan, bool unicode,
                                int screen_rows, int screen_cols) {
    TtyOutput out(fd);
    out.cap(Cap("sgr0"));
    out.cap(Cap("clear"));
    const char* cup = Cap("cup");
    // A write into the bottom-right cell of a terminal with automatic margins but without the
    // newline glitch would scroll the screen: that cell is left out.
    const bool last_cell_scrolls = tigetflag("am") == 1 && tigetflag("xenl") != 1;
    const RowFit fit = FitRows(picture, screen_rows, screen_cols);
    const int cols = kScreenColumns < screen_cols ? kScreenColumns : screen_cols;

    Look current{};
    bool have_look = false;
    int below = 0;  // the terminal row under the last row that shows anything
    for (int r = 0; r < screen_rows; ++r) {
        const int from = fit.picture_row(r);
        if (from < 0) break;
        const Cell* row = picture.cells + from * kScreenColumns;
        if (!RowIsBlank(row)) below = r + 1;
        if (Present(cup)) out.cap(tiparm(cup, r, 0));
        for (int c = 0; c < cols; ++c) {
            if (last_cell_scrolls && r == screen_rows - 1 && c == screen_cols - 1) break;
            const Look look = LookOfAttribute(row[c].attr, plan);
            if (!have_look || !(look == current)) {
                SetLook(out, look, plan);
                current = look;
                have_look = true;
            }
            out.utf8(look.invisible ? U' ' : GlyphOf(row[c].ch, unicode));
        }
    }
    out.cap(Cap("sgr0"));
    // The shell goes on at column 1 of the line below the picture; when the picture fills the
    // terminal, the terminal scrolls up by one line to make that line.
    if (Present(cup)) {
        if (below < screen_rows) {
            out.cap(tiparm(cup, below, 0));
        } else {
            out.cap(tiparm(cup, screen_rows - 1, 0));
            out.put("\r\n");
        }
    }
    out.cap(Cap("cnorm"));
}

}  // namespace platform::terminal
