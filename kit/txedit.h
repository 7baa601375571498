// TXEDIT, the kit's single-line editor.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/machine.h"
#include "kit/pstring.h"

namespace platform {

// Editor options (a 32-bit set).
inline constexpr std::uint32_t SEMAPCTRLS = 0x0001;          // control characters shown as letters
inline constexpr std::uint32_t SECURSORTOEND = 0x0002;       // start with the cursor after the text
inline constexpr std::uint32_t SETRIMBLANKS = 0x0004;        // trim trailing, then leading blanks
inline constexpr std::uint32_t SECLEARFIRSTCHAR = 0x0008;    // a typed first key replaces the text
inline constexpr std::uint32_t SEBEEPONERROR = 0x0010;       // refused keys beep
inline constexpr std::uint32_t SEHOUSECURSORATEND = 0x0020;  // cursor may stand after a full text
inline constexpr std::uint32_t SEFORCEUPPER = 0x0040;        // typed letters become upper case
inline constexpr std::uint32_t SEFORCELOWER = 0x0080;
inline constexpr std::uint32_t SEWINDOWRELATIVE = 0x0100;   // row and column relative to window
inline constexpr std::uint32_t SEINSERTBYDEFAULT = 0x0200;  // start in insert mode
inline constexpr std::uint32_t DEFSIMPEDITOPTIONS = 0x022F;

// Commands that end an edit.
inline constexpr std::uint8_t CCSELECT = 3;  // Enter
inline constexpr std::uint8_t CCQUIT = 4;    // ESC or Ctrl-Break

struct ColorSet {
    std::uint8_t prompt_color, prompt_mono;  // SEPROMPTCOLOR, SEPROMPTMONO
    std::uint8_t field_color, field_mono;    // SEFIELDCOLOR, SEFIELDMONO
    std::uint8_t ctrl_color, ctrl_mono;      // SECTRLCOLOR, SECTRLMONO
};
// Prompt and control characters light grey on black, the field black on light grey.
inline constexpr ColorSet DEFAULTCOLORSET = {
    kNormalAttr, kNormalAttr, Attr(kBlack, kLightGray), Attr(kBlack, kLightGray),
    kNormalAttr, kNormalAttr};

class SIMPLELINEEDITOR {
public:
    void INIT(const ColorSet& colors);  // default options DEFSIMPEDITOPTIONS
    void SEOPTIONSON(std::uint32_t options);
    // Writes `prompt` at (row, col) in the prompt attribute, then edits `text` in a field of
    // `width` columns right after it (the text scrolls sideways within the field), at most
    // `max_length` characters (254 at most). Returns when Enter, ESC or Ctrl-Break ends the edit:
    // on Enter `text` receives the edited text, otherwise it keeps its value. Restores the cursor
    // and the Ctrl-Break setting in force before it; Ctrl-Break does not stop the program here.
    // Keys: printable characters, Left, Right, Home, End, Backspace, Del, Ins, Ctrl-Left,
    // Ctrl-Right, Enter, ESC, Ctrl-Break. A paste is typed text here (txcrt.h).
    void READSTRING(std::string_view prompt, int row, int col, int max_length, int width,
                    PString& text);
    std::uint8_t GETLASTCOMMAND() const;
    void DONE();

private:
    ColorSet colors_{};
    std::uint32_t options_ = DEFSIMPEDITOPTIONS;
    std::uint8_t last_command_ = 0;
};

}  // namespace platform
