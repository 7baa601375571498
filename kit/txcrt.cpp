// TXCRT over the kit's own video memory.
#include "kit/txcrt.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/scan_codes.h"
#include "kit/kit_state.h"
#include "kit/txstring.h"

namespace platform {
namespace {

using detail::Kit;
using detail::KitState;

constexpr Cell kBlank7{' ', kNormalAttr};
// The bytes console output acts on instead of writing them.
constexpr std::uint8_t kConsoleBel = '\a', kConsoleBs = '\b', kConsoleLf = '\n', kConsoleCr = '\r';

// Writes `count` cells from a linear screen offset on, the character of cell i being
// `char_at(i)`; the cells outside the rows on screen are dropped. A run past column 80 carries on
// at column 1 of the next row.
template <class CharAt>
void PutLinear(KitState& kit, long offset, long count, CharAt char_at, std::uint8_t attr) {
    const long end = std::min(offset + count,
                              static_cast<long>(kit.screen_height) * kScreenColumns);
    long at = std::max(offset, 0L);
    if (at >= end) return;
    const auto first_row = static_cast<int>(at / kScreenColumns);
    while (at < end) {
        const auto row = static_cast<int>(at / kScreenColumns);
        const auto col = static_cast<int>(at % kScreenColumns);
        const long stop = std::min(end, static_cast<long>(row + 1) * kScreenColumns);
        Cell* cell = &kit.video[row][col];
        for (; at < stop; ++at) *cell++ = Cell{char_at(at - offset), attr};
    }
    detail::MarkRows(kit, first_row + 1, static_cast<int>((end - 1) / kScreenColumns) + 1);
}

// Fills `count` cells with `cell`, four at a time: the frames' lines and the fills of a row.
void FillCells(Cell* cells, int count, Cell cell) {
    const std::array<Cell, 4> four{cell, cell, cell, cell};
    int i = 0;
    for (; i + 4 <= count; i += 4) std::memcpy(cells + i, four.data(), sizeof four);
    for (; i < count; ++i) cells[i] = cell;
}

long Linear(int row, int col) { return static_cast<long>(row - 1) * kScreenColumns + (col - 1); }

void ClearRows(KitState& kit, int first_row, int last_row, int x1, int x2, Cell blank) {
    for (int r = first_row; r <= last_row; ++r)
        for (int c = x1; c <= x2; ++c) kit.video[r - 1][c - 1] = blank;
    detail::MarkRows(kit, first_row, last_row);
}

// Scrolls the window's rows up by one, a blank row in TEXTATTR coming in at the bottom.
void ScrollWindowUp(KitState& kit) {
    for (int r = kit.window_y1; r < kit.window_y2; ++r)
        for (int c = kit.window_x1; c <= kit.window_x2; ++c)
            kit.video[r - 1][c - 1] = kit.video[r][c - 1];
    detail::MarkRows(kit, kit.window_y1, kit.window_y2);
    ClearRows(kit, kit.window_y2, kit.window_y2, kit.window_x1, kit.window_x2,
              Cell{' ', kit.text_attr});
}

// Moves the cursor down one row inside the window, scrolling the window from its last row.
inline void LineFeed(KitState& kit) {
    if (kit.cursor_row < kit.window_y2) {
        ++kit.cursor_row;
    } else {
        ScrollWindowUp(kit);
    }
}

// Console output always lands inside the window, even after a direct cursor move left it elsewhere.
void KeepCursorInWindow(KitState& kit) {
    if (kit.cursor_row < kit.window_y1) kit.cursor_row = kit.window_y1;
    if (kit.cursor_row > kit.window_y2) kit.cursor_row = kit.window_y2;
    if (kit.cursor_col < kit.window_x1) kit.cursor_col = kit.window_x1;
    if (kit.cursor_col > kit.window_x2) kit.cursor_col = kit.window_x2;
}

bool IsConsoleControl(std::uint8_t ch) {
    // One test for the four, all below 32: their bits in one word.
    constexpr std::uint32_t kControls = 1U << kConsoleBel | 1U << kConsoleBs | 1U << kConsoleLf |
                                        1U << kConsoleCr;
    return ch < 32 && ((kControls >> ch) & 1U) != 0;
}

// A byte of console output that acts instead of being written: BEL, BS, LF or CR.
void ConsoleControl(KitState& kit, std::uint8_t ch) {
    switch (ch) {
        case kConsoleBel: kit.machine->beep(); return;
        case kConsoleBs:
            if (kit.cursor_col > kit.window_x1) --kit.cursor_col;
            return;
        case kConsoleLf: LineFeed(kit); return;
        default: kit.cursor_col = kit.window_x1; return;  // CR
    }
}

// Where the usual console write goes: a few characters that all fit on the cursor's row before
// the window's right edge, from a cursor inside the window, so that they need no wrap and no
// scroll. `cells` is the cursor's cell, nullptr for any other write.
struct RunAtCursor {
    Cell* cells = nullptr;
    int row = 0, col = 0;  // the cursor's
};
inline RunAtCursor FindRunAtCursor(KitState& kit, std::size_t count) {
    const int row = kit.cursor_row, col = kit.cursor_col;
    const long room = kit.window_x2 - col;  // the cells after the cursor's inside the window
    if (row < kit.window_y1 || row > kit.window_y2 || col < kit.window_x1 ||
        static_cast<long>(count) > room)
        return {};
    return {&kit.video[row - 1][col - 1], row, col};
}

inline bool HasConsoleControl(std::string_view text) {
    for (const char ch : text)
        if (IsConsoleControl(static_cast<std::uint8_t>(ch))) return true;
    return false;
}

// Writes `text`, which holds no control byte, at the cursor of `run` in `attr`. The three places
// of a day or of a blank day are written without a loop.
inline void PutRun(const RunAtCursor& run, std::string_view text, std::uint8_t attr) {
    const auto put = [&run, text, attr](std::size_t i) {
        run.cells[i].ch = static_cast<std::uint8_t>(text[i]);
        run.cells[i].attr = attr;
    };
    if (text.size() == 3) {
        put(0);
        put(1);
        put(2);
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) put(i);
}

// `count` cells of `run` written: the cursor moves past them and their row is marked. (From the
// run's own coordinates: the cells written may alias the kit's other fields, for all the compiler
// knows, and would have them read again.)
void EndRun(KitState& kit, const RunAtCursor& run, std::size_t count) {
    kit.cursor_col = run.col + static_cast<int>(count);
    detail::MarkRow(kit, run.row);
}

// Console output: BEL, BS, LF and CR act, every other byte is written at the cursor in TEXTATTR.
// The characters between them are written as runs, each as far as the window's right edge
// allows, one row marked for each.
void ConsoleText(KitState& kit, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        if (IsConsoleControl(static_cast<std::uint8_t>(*p))) {
            ConsoleControl(kit, static_cast<std::uint8_t>(*p++));
            continue;
        }
        KeepCursorInWindow(kit);
        // TEXTATTR read once: the compiler cannot tell that writing the cells leaves it alone.
        const std::uint8_t attr = kit.text_attr;
        const int row = kit.cursor_row, col = kit.cursor_col;
        const auto room = static_cast<std::size_t>(kit.window_x2 - col + 1);
        const char* const stop = static_cast<std::size_t>(end - p) > room ? p + room : end;
        Cell* cell = &kit.video[row - 1][col - 1];
        const char* const from = p;
        do {
            *cell++ = Cell{static_cast<std::uint8_t>(*p++), attr};
        } while (p != stop && !IsConsoleControl(static_cast<std::uint8_t>(*p)));
        detail::MarkRow(kit, row);
        kit.cursor_col = col + static_cast<int>(p - from);
        if (kit.cursor_col > kit.window_x2) {
            kit.cursor_col = kit.window_x1;
            LineFeed(kit);
        }
    }
}

// Text without a control byte in TEXTATTR at the cursor: at once where it fits on the cursor's row
// before the window's right edge, else as console output goes (wrapping and scrolling).
void WritePlainText(KitState& kit, std::string_view text) {
    if (const RunAtCursor run = FindRunAtCursor(kit, text.size()); run.cells != nullptr) {
        PutRun(run, text, kit.text_attr);
        EndRun(kit, run, text.size());
        return;
    }
    ConsoleText(kit, text);
    kit.dirty = true;
}

}  // namespace

int SCREENWIDTH() { return kScreenColumns; }
int SCREENHEIGHT() { return Kit().screen_height; }
DisplayType CURRENTDISPLAY() { return Kit().display; }
std::uint8_t& TEXTATTR() { return Kit().text_attr; }

const Cell& ScreenCell(int row, int col) {
    static constexpr Cell kOutside{};
    if (row < 1 || row > kMaxScreenRows || col < 1 || col > kScreenColumns) return kOutside;
    return Kit().video[row - 1][col - 1];
}

void WINDOW(int x1, int y1, int x2, int y2) {
    KitState& kit = Kit();
    if (x1 < 1 || x2 > kScreenColumns || x1 > x2 || y1 < 1 || y2 > kit.screen_height || y1 > y2)
        return;
    kit.window_x1 = x1;
    kit.window_y1 = y1;
    kit.window_x2 = x2;
    kit.window_y2 = y2;
    kit.cursor_col = x1;
    kit.cursor_row = y1;
    kit.dirty = true;
}

void CLRSCR() {
    detail::EndPrintJob();  // a program that clears the screen has moved on from its print
    KitState& kit = Kit();
    ClearRows(kit, kit.window_y1, kit.window_y2, kit.window_x1, kit.window_x2,
              Cell{' ', kit.text_attr});
    kit.cursor_col = kit.window_x1;
    kit.cursor_row = kit.window_y1;
    kit.dirty = true;
}

void CLEARPAGE(int page) {
    if (page != 0) return;
    KitState& kit = Kit();
    ClearRows(kit, 1, kit.screen_height, 1, kScreenColumns, Cell{' ', kit.text_attr});
    kit.dirty = true;
}

void FASTWRITE(std::string_view text, int row, int col, std::uint8_t attr) {
    KitState& kit = Kit();
    // Most texts stay on their row of the screen: written there without offsets.
    if (row >= 1 && row <= kit.screen_height && col >= 1 && col <= kScreenColumns &&
        text.size() <= static_cast<std::size_t>(kScreenColumns - col + 1)) {
        Cell* cell = &kit.video[row - 1][col - 1];
        for (const char ch : text) *cell++ = Cell{static_cast<std::uint8_t>(ch), attr};
        detail::MarkRow(kit, row);
        return;
    }
    PutLinear(
        kit, Linear(row, col), static_cast<long>(text.size()),
        [text](long i) { return static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]); },
        attr);
    kit.dirty = true;
}

void FASTFILL(int count, char ch, int row, int col, std::uint8_t attr) {
    KitState& kit = Kit();
    const auto byte = static_cast<std::uint8_t>(ch);
    // Most fills stay on their row of the screen, as FASTWRITE's texts do.
    if (row >= 1 && row <= kit.screen_height && col >= 1 && count > 0 &&
        count <= kScreenColumns - col + 1) {
        FillCells(&kit.video[row - 1][col - 1], count, Cell{byte, attr});
        detail::MarkRow(kit, row);
        return;
    }
    PutLinear(
        kit, Linear(row, col), count, [byte](long) { return byte; }, attr);
    kit.dirty = true;
}

void FASTCENTER(std::string_view text, int row, std::uint8_t attr) {
    const KitState& kit = Kit();
    const int n = static_cast<int>(text.size());
    const int col = ((kit.window_x1 + kit.window_x2 - 1) / 2) - (n / 2) + 1;
    FASTWRITE(text, kit.window_y1 + row - 1, col, attr);
}

void FRAMEWINDOW(int left, int top, int right, int bottom, std::uint8_t fattr, std::uint8_t hattr,
                 std::string_view header) {
    // FRAMECHARS in code page 437: top-left, horizontal, top-right, vertical, bottom-left, bottom-right.
    constexpr char kTopLeft = '\xD5', kHorizontal = '\xCD', kTopRight = '\xB8', kVertical = '\xB3',
                   kBottomLeft = '\xD4', kBottomRight = '\xBE';
    const int inner = right - left - 1;
    const std::string_view cut = header.substr(0, static_cast<std::size_t>(std::max(inner, 0)));
    const int header_col = left + 1 + (inner - static_cast<int>(cut.size())) / 2;
    KitState& kit = Kit();
    if (left >= 1 && inner >= 0 && right <= kScreenColumns && top >= 1 && top < bottom &&
        bottom <= kit.screen_height) {
        // A frame on screen, its top and bottom rows apart (the usual one): the same cells as
        // below, written straight into video memory.
        const auto put = [&kit](int row, int col, char ch, std::uint8_t attr) {
            kit.video[row - 1][col - 1] = Cell{static_cast<std::uint8_t>(ch), attr};
        };
        const auto line = [&](int row, char first, char last) {
            put(row, left, first, fattr);
            FillCells(&kit.video[row - 1][left], inner,
                      Cell{static_cast<std::uint8_t>(kHorizontal), fattr});
            put(row, right, last, fattr);
        };
        line(top, kTopLeft, kTopRight);
        for (std::size_t i = 0; i < cut.size(); ++i)
            put(top, header_col + static_cast<int>(i), cut[i], hattr);
        for (int row = top + 1; row <= bottom - 1; ++row) {
            put(row, left, kVertical, fattr);
            put(row, right, kVertical, fattr);
        }
        line(bottom, kBottomLeft, kBottomRight);
        detail::MarkRows(kit, top, bottom);
        return;
    }
    FASTWRITE(std::string_view(&kTopLeft, 1), top, left, fattr);
    FASTFILL(inner, kHorizontal, top, left + 1, fattr);
    FASTWRITE(std::string_view(&kTopRight, 1), top, right, fattr);
    if (!cut.empty()) FASTWRITE(cut, top, header_col, hattr);
    for (int row = top + 1; row <= bottom - 1; ++row) {
        FASTWRITE(std::string_view(&kVertical, 1), row, left, fattr);
        FASTWRITE(std::string_view(&kVertical, 1), row, right, fattr);
    }
    FASTWRITE(std::string_view(&kBottomLeft, 1), bottom, left, fattr);
    FASTFILL(inner, kHorizontal, bottom, left + 1, fattr);
    FASTWRITE(std::string_view(&kBottomRight, 1), bottom, right, fattr);
}

void TEXTCOLOR(std::uint8_t color) {
    std::uint8_t& attr = Kit().text_attr;
    attr = static_cast<std::uint8_t>((attr & 0x70) | (color & 0x8F));
}

void TEXTBACKGROUND(std::uint8_t color) {
    std::uint8_t& attr = Kit().text_attr;
    attr = static_cast<std::uint8_t>((attr & 0x8F) | ((color & 7) << 4));
}

void HIDDENCURSOR() {
    Kit().cursor_shape = CursorShape::Hidden;
    Kit().dirty = true;
}
void NORMALCURSOR() {
    Kit().cursor_shape = CursorShape::Underline;
    Kit().dirty = true;
}
void BLOCKCURSOR() {
    Kit().cursor_shape = CursorShape::Block;
    Kit().dirty = true;
}

void GOTOXY(int col, int row) {
    KitState& kit = Kit();
    const int x = kit.window_x1 + col - 1, y = kit.window_y1 + row - 1;
    if (col < 1 || row < 1 || x > kit.window_x2 || y > kit.window_y2) return;
    kit.cursor_col = x;
    kit.cursor_row = y;
    kit.dirty = true;
}
int WHEREX() { return Kit().cursor_col - Kit().window_x1 + 1; }
int WHEREY() { return Kit().cursor_row - Kit().window_y1 + 1; }

bool FONT8X8SELECTED() { return Kit().font8x8; }

void SELECTFONT8X8(bool on) {
    KitState& kit = Kit();
    if (kit.display < DisplayType::EGA) return;
    const int rows = detail::ScreenRows(kit.display, on);
    // Rows that come into view show blanks, as a freshly loaded character set leaves them.
    if (rows > kit.screen_height)
        ClearRows(kit, kit.screen_height + 1, rows, 1, kScreenColumns, kBlank7);
    kit.screen_height = rows;
    kit.font8x8 = on;
    detail::MarkRows(kit, 1, kMaxScreenRows);  // the picture changes height
    kit.window_x1 = 1;
    kit.window_y1 = 1;
    kit.window_x2 = kScreenColumns;
    kit.window_y2 = rows;
    kit.cursor_row = 1;
    kit.cursor_col = 1;
    kit.dirty = true;
}

void CONSOLE_WRITE(std::string_view text) {
    detail::HonourNotedBreak();
    KitState& kit = Kit();
    // Text with no control byte is written at once where it fits before the right edge; any
    // other as console output goes.
    if (!text.empty() && !HasConsoleControl(text)) {
        WritePlainText(kit, text);
        return;
    }
    ConsoleText(kit, text);
    kit.dirty = true;
}

void CONSOLE_WRITE(long value, int width) {
    detail::HonourNotedBreak();
    KitState& kit = Kit();
    DecimalField field;
    WritePlainText(kit, field.of(value, width));  // digits, "-" and blanks: no control byte
}

void CONSOLE_WRITELN() {
    detail::HonourNotedBreak();
    KitState& kit = Kit();
    kit.cursor_col = kit.window_x1;  // CR
    LineFeed(kit);
    kit.dirty = true;
}

// --- Keyboard ------------------------------------------------------------------------------------

namespace {

void PushKey(KitState& kit, std::uint16_t word, HostKey::Paste paste) {
    if (kit.key_count == detail::kKeyBufferSize)
        return;  // a full buffer drops the key, as the BIOS does
    kit.keys[(kit.key_head + kit.key_count) % detail::kKeyBufferSize] = {word, paste};
    ++kit.key_count;
}

KitState::BufferedKey PopEntry(KitState& kit) {
    const KitState::BufferedKey entry = kit.keys[kit.key_head];
    kit.key_head = (kit.key_head + 1) % detail::kKeyBufferSize;
    --kit.key_count;
    return entry;
}

void TakeHostKey(KitState& kit, const HostKey& key) {
    if (key.ctrl_break) {
        if (kit.check_break) kit.break_noted = true;
        PushKey(kit, kCtrlBreakWord, HostKey::Paste::None);
    } else {
        PushKey(kit, key.word, key.paste);
    }
}

// Outside the line editor a paste is one key, its first: the keys after it in the same paste
// mean nothing and are dropped on the way.
void DropRestOfPaste(KitState& kit) {
    if (kit.paste_as_text) return;
    while (kit.key_count > 0 && kit.keys[kit.key_head].paste == HostKey::Paste::More)
        (void)PopEntry(kit);
}

// Takes what the host has, but no more than fits: the rest stays with the host, in order.
void TakeWaitingKeys(KitState& kit) {
    HostKey key;
    for (;;) {
        while (kit.key_count < detail::kKeyBufferSize && kit.machine->read_host_key(key, false))
            TakeHostKey(kit, key);
        const int taken = kit.key_count;
        DropRestOfPaste(kit);
        if (kit.key_count > 0 || kit.key_count == taken)
            return;  // a key waits, or the host has none
    }
}

std::uint16_t PopKey(KitState& kit) {
    const KitState::BufferedKey entry = PopEntry(kit);
    return entry.paste == HostKey::Paste::First && !kit.paste_as_text ? kPasteKey : entry.word;
}

}  // namespace

bool KEYPRESSED() {
    KitState& kit = Kit();
    detail::EndPrintJob();  // a program that waits for a key has sent its print job
    DropRestOfPaste(kit);
    if (kit.key_count > 0) return true;
    TakeWaitingKeys(kit);
    if (kit.key_count > 0) return true;
    detail::PresentIfDirty();
    HostKey key;
    if (kit.machine->read_host_key(key, true)) TakeHostKey(kit, key);
    DropRestOfPaste(kit);
    return kit.key_count > 0;
}

std::uint16_t READKEYWORD() {
    while (!KEYPRESSED()) {
    }
    return PopKey(Kit());
}

char READKEY() {
    detail::HonourNotedBreak();
    KitState& kit = Kit();
    if (kit.scan_pending) {
        kit.scan_pending = false;
        return static_cast<char>(kit.pending_scan);
    }
    while (!KEYPRESSED()) {
    }
    const std::uint16_t word = PopKey(kit);
    if (word == kCtrlBreakWord && kit.check_break) detail::EndByBreak();
    const std::uint8_t ch = CharOf(word);
    if (ch == kCharExtended) {
        kit.scan_pending = true;
        kit.pending_scan = ScanOf(word);
    }
    return static_cast<char>(ch);
}

bool& CHECKBREAK() { return Kit().check_break; }

}  // namespace platform
