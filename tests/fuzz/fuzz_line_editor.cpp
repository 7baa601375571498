// libFuzzer target: the line editor (SIMPLELINEEDITOR.READSTRING) run on the virtual machine with
// key scripts from the fuzzer's bytes.
//
// Input: byte 0 the row, 1 the column, 2 the maximum length, 3 the field width, 4-5 the options
// added to the default ones, 6 the length of the offered text, then that text, then the keys as
// 16-bit little-endian words (FFFFh stands for Ctrl-Break). An ESC after the last key ends every
// edit.
//
// Checked after each edit: it ended with Enter or ESC/Ctrl-Break; a cancelled edit left the text
// as offered; an accepted one is no longer than the maximum (254 at most) and, with blanks
// trimmed, has none at either end; the cursor shape and the Ctrl-Break setting are as before; no
// row above the prompt changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kit/pstring.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "kit/txedit.h"
#include "virtual_machine/virtual_machine.h"

namespace {

struct EditCase {
    int row = 1, col = 1, max_length = 0, width = 1;
    std::uint32_t options = 0;
    platform::PString offered;
    platform::PString result;
    std::uint8_t command = 0;
    bool returned = false;
    bool break_setting_kept = false;
};

void Require(bool condition) {
    if (!condition) std::abort();
}

void EditBody(EditCase& edit_case) {
    platform::NORMALCURSOR();
    platform::SIMPLELINEEDITOR editor;
    editor.INIT(platform::DEFAULTCOLORSET);
    editor.SEOPTIONSON(edit_case.options);
    platform::PString text = edit_case.offered;
    editor.READSTRING(" Path: ", edit_case.row, edit_case.col, edit_case.max_length,
                      edit_case.width, text);
    edit_case.result = text;
    edit_case.command = editor.GETLASTCOMMAND();
    editor.DONE();
    edit_case.break_setting_kept = platform::CHECKBREAK();
    edit_case.returned = true;
}

bool IsBlank(char c) { return c == ' '; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    EditCase edit_case;
    edit_case.row = 1 + data[0] % 25;
    edit_case.col = 1 + data[1] % 80;
    edit_case.max_length = data[2];
    edit_case.width = data[3];
    edit_case.options = static_cast<std::uint32_t>(data[4] | (data[5] << 8)) & 0x03FF;
    std::size_t at = 7;
    const std::size_t offered = data[6] < size - at ? data[6] : size - at;
    edit_case.offered = platform::PString(
        std::string_view(reinterpret_cast<const char*>(data + at), offered));
    at += offered;

    platform::VirtualMachine vm;
    for (; at + 1 < size; at += 2) {
        const auto word = static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
        if (word == 0xFFFF) {
            vm.ctrl_break();
        } else {
            vm.keys({word});
        }
    }
    vm.keys({platform::VirtualMachine::kEsc});

    const int code = RunProgram(vm, [&edit_case] { EditBody(edit_case); });
    Require(code == 0 && edit_case.returned && vm.left());
    Require(edit_case.command == platform::CCSELECT || edit_case.command == platform::CCQUIT);
    Require(edit_case.break_setting_kept);
    Require(vm.last_picture().cursor == platform::CursorShape::Underline);
    if (edit_case.command == platform::CCQUIT) {
        Require(edit_case.result.view() == edit_case.offered.view());
    } else {
        const int limit = edit_case.max_length < 254 ? edit_case.max_length : 254;
        Require(static_cast<int>(edit_case.result.length()) <= limit);
        if ((edit_case.options | platform::DEFSIMPEDITOPTIONS) & platform::SETRIMBLANKS) {
            const std::string_view text = edit_case.result.view();
            Require(text.empty() || (!IsBlank(text.front()) && !IsBlank(text.back())));
        }
    }
    for (int r = 1; r < edit_case.row; ++r)
        for (int c = 1; c <= platform::kScreenColumns; ++c)
            Require(platform::ScreenCell(r, c) == platform::Cell{});
    return 0;
}
