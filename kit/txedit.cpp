// SIMPLELINEEDITOR: edits one line of text in a field on the screen.
//
// Keys (BIOS key words; the character in the low byte, the scan code in the high byte):
//   a character 20h-FFh (7Fh aside)  typed into the text (insert or overwrite mode)
//   a control character 01h-1Ah      typed into the text too, as a DOS line editor takes it, unless
//                                    it is an editing key: 08h (Backspace, Ctrl-H) and 0Dh (Enter,
//                                    Ctrl-M); with SEMAPCTRLS it shows as its letter (code + 40h)
//                                    in the control-character attribute
//   1Bh (ESC)                        cancel: CCQUIT, the text keeps its entry value
//   0000h (Ctrl-Break)               cancel like ESC; the program does not stop here
//   0Dh (Enter)                      accept: CCSELECT, the text receives the edit
//   08h, 7Fh (Backspace)             delete the character left of the cursor
//   Left, Right, Home, End           move the cursor
//   Ctrl-Left, Ctrl-Right            to the start of the word before / after the cursor; words are
//                                    separated by blanks and the path characters \ / . :
//   Del                              delete the character at the cursor
//   Ins                              switch insert / overwrite (underline / block cursor)
//   anything else                    ignored (a beep only with SEBEEPONERROR)
// A typed character that would make the text longer than its maximum is refused the same way.
// A paste comes as its characters typed one after the other (the kit reads it as one key
// everywhere else); it holds no control keys, so it never accepts or cancels the edit.
#include "kit/txedit.h"

#include <algorithm>

#include "host/machine.h"
#include "host/scan_codes.h"
#include "kit/kit_state.h"
#include "kit/txcrt.h"
#include "kit/txstring.h"

namespace platform {
namespace {

constexpr std::size_t kMaxEditLength = 254;
static_assert(kMostKeysOfAPaste >= kMaxEditLength, "a paste holds as much as the editor takes");

constexpr std::uint8_t kFirstPrintable = 0x20;     // blank; below it the control characters
constexpr std::uint8_t kLastControlLetter = 0x1A;  // Ctrl-Z, the last control character typed
constexpr std::uint8_t kLetterOfControl = 0x40;    // added to a control character: its letter

bool IsWordSeparator(char c) { return c == ' ' || c == '\\' || c == '/' || c == '.' || c == ':'; }

PString Inserted(const PString& text, std::size_t at, char c) {
    PString result(text.view().substr(0, at));
    result += c;
    result += text.view().substr(at);
    return result;
}

PString Erased(const PString& text, std::size_t at) {
    PString result(text.view().substr(0, at));
    result += text.view().substr(at + 1);
    return result;
}

PString Trimmed(const PString& text) {
    std::string_view view = text.view();
    while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
    while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
    return PString(view);
}

// Restores what the edit changes in the kit: the Ctrl-Break setting, the reading of pastes and
// the cursor, also when the program ends while the editor waits for a key.
class KitGuard {
public:
    KitGuard() : check_break_(CHECKBREAK()) {
        const detail::KitState& kit = detail::Kit();
        paste_as_text_ = kit.paste_as_text;
        cursor_row_ = kit.cursor_row;
        cursor_col_ = kit.cursor_col;
        shape_ = kit.cursor_shape;
    }
    KitGuard(const KitGuard&) = delete;
    KitGuard& operator=(const KitGuard&) = delete;
    ~KitGuard() {
        CHECKBREAK() = check_break_;
        detail::KitState& kit = detail::Kit();
        kit.paste_as_text = paste_as_text_;
        kit.cursor_row = cursor_row_;
        kit.cursor_col = cursor_col_;
        kit.cursor_shape = shape_;
        kit.dirty = true;
    }

private:
    bool check_break_;
    bool paste_as_text_ = false;
    int cursor_row_ = 1, cursor_col_ = 1;
    CursorShape shape_ = CursorShape::Underline;
};

void PlaceCursor(int row, int col, bool insert_mode) {
    detail::KitState& kit = detail::Kit();
    kit.cursor_row = row;
    kit.cursor_col = col;
    kit.cursor_shape = insert_mode ? CursorShape::Underline : CursorShape::Block;
    kit.dirty = true;
}

// The text being edited, its cursor and the part of it the field shows.
struct EditLine {
    PString text;
    std::size_t max = 0;
    std::size_t cursor = 0;
    std::size_t scroll = 0;  // index of the first character in the field
    bool insert = true;
    bool house_cursor_at_end = true;

    std::size_t cursor_limit() const {
        const std::size_t len = text.length();
        return (house_cursor_at_end || max == 0) ? len : std::min(len, max - 1);
    }
    void clamp_cursor() { cursor = std::min(cursor, cursor_limit()); }

    // False when the character is refused (the text is full).
    bool type(char c) {
        if (!insert && cursor < text.length()) {
            text[cursor] = c;
        } else if (text.length() < max) {
            text = Inserted(text, cursor, c);
        } else {
            return false;
        }
        ++cursor;
        clamp_cursor();
        return true;
    }
    bool backspace() {
        if (cursor == 0) return false;
        text = Erased(text, --cursor);
        return true;
    }
    bool erase_at_cursor() {
        if (cursor >= text.length()) return false;
        text = Erased(text, cursor);
        clamp_cursor();
        return true;
    }
    void word_left() {
        while (cursor > 0 && IsWordSeparator(text[cursor - 1])) --cursor;
        while (cursor > 0 && !IsWordSeparator(text[cursor - 1])) --cursor;
    }
    void word_right() {
        const std::size_t len = text.length();
        while (cursor < len && !IsWordSeparator(text[cursor])) ++cursor;
        while (cursor < len && IsWordSeparator(text[cursor])) ++cursor;
        clamp_cursor();
    }
    void keep_cursor_visible(std::size_t width) {
        if (cursor < scroll) scroll = cursor;
        if (cursor >= scroll + width) scroll = cursor - width + 1;
    }
    void clear() {
        text = PString();
        cursor = 0;
        scroll = 0;
    }
    // An extended key (its scan code): false when it is refused.
    bool act_on(std::uint8_t scan) {
        switch (scan) {
            case kScanLeft:
                if (cursor == 0) return false;
                --cursor;
                return true;
            case kScanRight:
                if (cursor >= cursor_limit()) return false;
                ++cursor;
                return true;
            case kScanHome: cursor = 0; return true;
            case kScanEnd: cursor = cursor_limit(); return true;
            case kScanDel: return erase_at_cursor();
            case kScanIns: insert = !insert; return true;
            case kScanCtrlLeft: word_left(); return true;
            case kScanCtrlRight: word_right(); return true;
            default: return false;
        }
    }
};

// The attributes of the prompt, the field, and a control character shown as its letter.
struct EditorLook {
    std::uint8_t prompt, field, control;
};

EditorLook LookOf(const ColorSet& colors) {
    if (CURRENTDISPLAY() == DisplayType::MONOHERC)
        return {colors.prompt_mono, colors.field_mono, colors.ctrl_mono};
    return {colors.prompt_color, colors.field_color, colors.ctrl_color};
}

// Where the field stands: right after a prompt of `prompt_length` written at (row, col) (a prompt
// running past column 80 carries on in the next row, as a direct write does), within its row.
struct Field {
    int row = 1, col = 1;
    std::size_t width = 1;
};

Field FieldAfterPrompt(std::size_t prompt_length, int row, int col, int width) {
    const int start = (row - 1) * kScreenColumns + (col - 1) + static_cast<int>(prompt_length);
    Field field;
    field.row = start / kScreenColumns + 1;
    field.col = start % kScreenColumns + 1;
    field.width = static_cast<std::size_t>(std::clamp(width, 1, kScreenColumns + 1 - field.col));
    return field;
}

// Writes the part of the text the field shows, control characters as their letters with
// `map_controls`, and puts the cursor in place.
void ShowLine(const EditLine& line, const Field& field, const EditorLook& look, bool map_controls) {
    for (std::size_t i = 0; i < field.width; ++i) {
        const std::size_t at = line.scroll + i;
        char c = at < line.text.length() ? line.text[at] : ' ';
        std::uint8_t attr = look.field;
        if (map_controls && static_cast<unsigned char>(c) < kFirstPrintable) {
            c = static_cast<char>(c + kLetterOfControl);
            attr = look.control;
        }
        FASTWRITE(std::string_view(&c, 1), field.row, field.col + static_cast<int>(i), attr);
    }
    PlaceCursor(field.row, field.col + static_cast<int>(line.cursor - line.scroll), line.insert);
}

// The options that act on typed characters.
struct TypingOptions {
    bool clear_first_char = false;
    bool force_upper = false;
    bool force_lower = false;
};

// A typed character, the first key of the edit with SECLEARFIRSTCHAR replacing the text: false
// when it is refused (the text is full).
bool TypeCharacter(EditLine& line, char c, bool first_key, const TypingOptions& typing) {
    if (first_key && typing.clear_first_char) line.clear();
    if (typing.force_upper) c = UPCASE(c);
    if (typing.force_lower) c = LowerCase(c);
    return line.type(c);
}

// What a key did to the edit.
enum class KeyOutcome { Edited, Refused, Accepted, Cancelled };

KeyOutcome TakeKey(EditLine& line, std::uint16_t word, bool first_key,
                   const TypingOptions& typing) {
    const std::uint8_t ch = CharOf(word);
    const std::uint8_t scan = ScanOf(word);
    if (word == kCtrlBreakWord || ch == kCharEsc) return KeyOutcome::Cancelled;
    if (ch == kCharEnter) return KeyOutcome::Accepted;
    bool edited = false;
    if (ch == kCharBackspace || ch == kCharDelete) {
        edited = line.backspace();
    } else if (ch == kCharExtended || (ch == kCharGreyKey && scan != 0)) {
        edited = line.act_on(scan);
    } else if (ch >= kFirstPrintable || ch <= kLastControlLetter) {  // 1Ch-1Fh are refused
        edited = TypeCharacter(line, static_cast<char>(ch), first_key, typing);
    }
    return edited ? KeyOutcome::Edited : KeyOutcome::Refused;
}

}  // namespace

void SIMPLELINEEDITOR::INIT(const ColorSet& colors) {
    colors_ = colors;
    options_ = DEFSIMPEDITOPTIONS;
    last_command_ = 0;
}

void SIMPLELINEEDITOR::SEOPTIONSON(std::uint32_t options) { options_ |= options; }

std::uint8_t SIMPLELINEEDITOR::GETLASTCOMMAND() const { return last_command_; }

void SIMPLELINEEDITOR::DONE() {}

void SIMPLELINEEDITOR::READSTRING(std::string_view prompt, int row, int col, int max_length,
                                  int width, PString& text) {
    auto option = [this](std::uint32_t bit) { return (options_ & bit) != 0; };
    const EditorLook look = LookOf(colors_);
    if (option(SEWINDOWRELATIVE)) {
        const detail::KitState& kit = detail::Kit();
        row += kit.window_y1 - 1;
        col += kit.window_x1 - 1;
    }

    KitGuard guard;
    CHECKBREAK() = false;  // Ctrl-Break arrives as key word 0000h and cancels the edit
    detail::Kit().paste_as_text = true;  // a paste is typed text here

    if (!prompt.empty()) FASTWRITE(prompt, row, col, look.prompt);
    const Field field = FieldAfterPrompt(prompt.size(), row, col, width);

    EditLine line;
    line.max = static_cast<std::size_t>(
        std::clamp(max_length, 0, static_cast<int>(kMaxEditLength)));
    line.text = text;
    line.text.truncate(line.max);
    line.insert = option(SEINSERTBYDEFAULT);
    line.house_cursor_at_end = option(SEHOUSECURSORATEND);
    line.cursor = option(SECURSORTOEND) ? line.text.length() : 0;
    line.clamp_cursor();
    const TypingOptions typing{option(SECLEARFIRSTCHAR), option(SEFORCEUPPER),
                               option(SEFORCELOWER)};

    for (bool first_key = true;; first_key = false) {
        line.keep_cursor_visible(field.width);
        ShowLine(line, field, look, option(SEMAPCTRLS));
        switch (TakeKey(line, READKEYWORD(), first_key, typing)) {
            case KeyOutcome::Cancelled: last_command_ = CCQUIT; return;
            case KeyOutcome::Accepted:
                text = option(SETRIMBLANKS) ? Trimmed(line.text) : line.text;
                last_command_ = CCSELECT;
                return;
            case KeyOutcome::Refused:
                if (option(SEBEEPONERROR)) detail::Kit().machine->beep();
                break;
            case KeyOutcome::Edited: break;
        }
    }
}

}  // namespace platform
