// SIMPLELINEEDITOR as the file export uses it: options 26Fh, the prompt on row 24, a field of 40
// columns for at most 60 characters; key scripts in, the text, the command and the field out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/system.h"
#include "kit/txcrt.h"
#include "kit/txedit.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using VM = platform::VirtualMachine;

// Plays key scripts into the kit's line editor and checks the returned text, the last command, the
// cells of the field and the cursor. RunPrompt does the common work: it attaches the machine, runs
// one READSTRING and reports how it ended, so keys must be scripted on the machine before the
// call. A script without a closing key stops the editor in the middle of the edit, which leaves
// the screen and the last picture to be examined. Tests that need another cursor state or another
// field set up the editor themselves.
constexpr const char* kPrompt = " Enter Path/File Name: ";
// The prompt has 23 characters and starts in column 1, so the field begins in column 24 and covers
// columns 24 to 63. A change to the prompt moves kFieldCol with it.
constexpr int kRow = 24, kFieldCol = 24, kFieldWidth = 40;

// Lets the scripts name typed characters directly; keys without a character use the machine's
// constants.
std::uint16_t Key(char c) { return VM::key_of(c); }

// What one prompt left behind. When ended_program is set the edit was never finished, and the
// tests then look at the screen instead of the text.
struct Edit {
    platform::PString text;
    std::uint8_t command = 0;
    bool ended_program = false;
};

// Runs one prompt on `vm` with the keys already scripted.
Edit RunPrompt(VM& vm, const char* entry, int max_length = 60) {
    platform::AttachMachine(vm);
    Edit edit;
    edit.text = entry;
    platform::SIMPLELINEEDITOR editor;
    editor.INIT(platform::DEFAULTCOLORSET);
    editor.SEOPTIONSON(0x246);
    // An exhausted script leaves READSTRING as a ProgramHalt. Catching it here lets the command be
    // read and DONE still run, and the screen stays as the edit left it.
    try {
        editor.READSTRING(kPrompt, kRow, 1, max_length, kFieldWidth, edit.text);
    } catch (const platform::ProgramHalt&) {
        edit.ended_program = true;  // the script ran out while the editor waited
    }
    edit.command = editor.GETLASTCOMMAND();
    editor.DONE();
    return edit;
}

// Reads the 40 cells of the field from the screen, not the edited text, so scrolling and trailing
// blanks show up in the result.
std::string FieldText() {
    std::string text;
    for (int col = kFieldCol; col < kFieldCol + kFieldWidth; ++col)
        text += static_cast<char>(platform::ScreenCell(kRow, col).ch);
    return text;
}

// Fills up to the field width so that a short text can be compared with FieldText. A text of more
// than 40 characters would be cut.
std::string Padded(std::string text) {
    text.resize(kFieldWidth, ' ');
    return text;
}

// One row of the table: the keys to play and the text and command expected afterwards. The
// description goes into the failure trace.
struct Script {
    const char* what;
    std::vector<std::uint16_t> keys;
    const char* result;
    std::uint8_t command;
};

TEST(LineEditorTest, KeyScripts) {
    // The first key decides what happens to this entry: a typed character replaces it, while an
    // editing key such as End, Left or Ins keeps it. For the word keys, words start after the
    // punctuation, so Ctrl-Left from the end stops before TXT and then before RUVAVADU.
    const char* entry = "C:\\RUVAVADU.TXT";
    // clang-format off
    const std::vector<Script> scripts = {
        {"Enter at once keeps the path", {VM::kEnter}, "C:\\RUVAVADU.TXT", platform::CCSELECT},
        {"a typed first key replaces it", {Key('a'), VM::kEnter}, "A", platform::CCSELECT},
        {"End first keeps it for editing", {VM::kEnd, Key('x'), VM::kEnter}, "C:\\RUVAVADU.TXTX", platform::CCSELECT},
        {"Left first keeps it", {VM::kLeft, Key('1'), VM::kEnter}, "C:\\RUVAVADU.TX1T", platform::CCSELECT},
        {"Home and Del", {VM::kHome, VM::kDel, VM::kEnter}, ":\\RUVAVADU.TXT", platform::CCSELECT},
        {"Backspace", {VM::kBackspace, VM::kBackspace, VM::kEnter}, "C:\\RUVAVADU.T", platform::CCSELECT},
        {"Backspace at the start does nothing", {VM::kHome, VM::kBackspace, VM::kEnter}, "C:\\RUVAVADU.TXT",
         platform::CCSELECT},
        {"Ins switches to overwrite", {VM::kHome, VM::kIns, Key('d'), VM::kEnter}, "D:\\RUVAVADU.TXT",
         platform::CCSELECT},
        {"Ins twice is insert again", {VM::kHome, VM::kIns, VM::kIns, Key('d'), VM::kEnter}, "DC:\\RUVAVADU.TXT",
         platform::CCSELECT},
        {"overwrite past the end appends", {VM::kIns, Key('s'), VM::kEnter}, "C:\\RUVAVADU.TXTS", platform::CCSELECT},
        {"Ctrl-Left to the last word", {VM::kCtrlLeft, Key('x'), VM::kEnter}, "C:\\RUVAVADU.XTXT", platform::CCSELECT},
        {"Ctrl-Left twice", {VM::kCtrlLeft, VM::kCtrlLeft, Key('x'), VM::kEnter}, "C:\\XRUVAVADU.TXT",
         platform::CCSELECT},
        {"Ctrl-Right from Home", {VM::kHome, VM::kCtrlRight, Key('x'), VM::kEnter}, "C:\\XRUVAVADU.TXT",
         platform::CCSELECT},
        {"Ctrl-Right at the end stays", {VM::kCtrlRight, Key('x'), VM::kEnter}, "C:\\RUVAVADU.TXTX",
         platform::CCSELECT},
        {"letters become upper case", {VM::kEnd, Key('.'), Key('b'), Key('a'), Key('k'), VM::kEnter},
         "C:\\RUVAVADU.TXT.BAK", platform::CCSELECT},
        {"blanks around are trimmed", {Key(' '), Key(' '), Key('a'), Key(' '), Key('b'), Key(' '), VM::kEnter},
         "A B", platform::CCSELECT},
        {"only blanks become empty", {Key(' '), Key(' '), VM::kEnter}, "", platform::CCSELECT},
        {"ESC keeps the entry value", {Key('a'), Key('b'), VM::kEsc}, "C:\\RUVAVADU.TXT", platform::CCQUIT},
        {"Del of every character", {VM::kHome, VM::kDel, VM::kDel, VM::kDel, VM::kEnter}, "RUVAVADU.TXT",
         platform::CCSELECT},
        {"Ctrl-A is typed as a control character", {VM::kEnd, 0x1E01, VM::kEnter}, "C:\\RUVAVADU.TXT\x01",
         platform::CCSELECT},
        {"keys without meaning are ignored", {VM::kF1, VM::kUp, VM::kPgDn, VM::kEnter}, "C:\\RUVAVADU.TXT",
         platform::CCSELECT},
    };
    // clang-format on
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.what);
        // A new machine for each script, so that unread keys and counted beeps cannot carry over
        // into the next one.
        VM vm;
        for (const std::uint16_t w : s.keys) vm.keys({w});
        const Edit edit = RunPrompt(vm, entry);
        EXPECT_FALSE(edit.ended_program);
        EXPECT_EQ(edit.text.view(), std::string_view(s.result));
        EXPECT_EQ(edit.command, s.command);
        // Nothing may be left over: an editor that returned before the final Enter or Esc would
        // leave keys in the script.
        EXPECT_EQ(vm.keys_left(), 0u);
        EXPECT_EQ(vm.beeps(), 0) << "refused keys make no sound";
    }
}

TEST(LineEditorTest, PromptAndFieldCells) {
    VM vm;
    vm.keys({VM::kEnter});
    RunPrompt(vm, "C:\\RUVAVADU.TXT");
    std::string prompt;
    // Columns 1 to 23 hold the prompt, including its leading and trailing blank.
    for (int col = 1; col <= 23; ++col) {
        prompt += static_cast<char>(platform::ScreenCell(kRow, col).ch);
        EXPECT_EQ(platform::ScreenCell(kRow, col).attr, 7) << col;
    }
    EXPECT_EQ(prompt, kPrompt);
    EXPECT_EQ(FieldText(), Padded("C:\\RUVAVADU.TXT"));
    // The field colour covers all 40 cells, not just the 15 that hold the path.
    for (int col = kFieldCol; col < kFieldCol + kFieldWidth; ++col)
        EXPECT_EQ(platform::ScreenCell(kRow, col).attr, 112) << col;
    EXPECT_EQ(platform::ScreenCell(kRow, 64).attr, 7);  // nothing written after the field
    EXPECT_EQ(platform::ScreenCell(kRow, 64).ch, ' ');
}

TEST(LineEditorTest, AtMostSixtyCharactersAreKept) {
    VM vm;
    // The first 'a' replaces the entry and the next 59 fill the text up to 60. The 61st 'a' and
    // the 'b' are refused without a beep, and Enter still works on the full field.
    vm.type(std::string(61, 'a'));
    vm.keys({Key('b'), VM::kEnter});
    const Edit edit = RunPrompt(vm, "C:\\RUVAVADU.TXT");
    EXPECT_EQ(edit.text.view(), std::string(60, 'A'));
    EXPECT_EQ(vm.beeps(), 0);
}

TEST(LineEditorTest, MaximumAbove254CountsAs254) {
    VM vm;
    // One key more than the limit that counts. Although 300 is passed as the maximum, the last 'z'
    // must be dropped and the length stay at 254.
    vm.type(std::string(255, 'z'));
    vm.keys({VM::kEnter});
    const Edit edit = RunPrompt(vm, "", 300);
    EXPECT_EQ(edit.text.length(), 254u);
}

TEST(LineEditorTest, LongTextScrollsWithTheCursorVisible) {
    // 51 characters.
    const std::string text = "C:\\A\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD\\EEEEEEEEEE.TXT";
    VM vm;  // no Enter: the script ends while the editor waits, so the last picture is the edit's
    const Edit edit = RunPrompt(vm, text.c_str());
    ASSERT_TRUE(edit.ended_program);
    // The cursor stands after the text, in the last column of the field; the field shows the tail.
    EXPECT_EQ(FieldText(), text.substr(text.size() - 39) + " ");
    EXPECT_EQ(vm.last_picture().cursor_row, kRow);
    // 24 + 40 - 1 = 63, the last column of the field. The cursor needs a blank cell behind the
    // text, so only 39 characters fit beside it.
    EXPECT_EQ(vm.last_picture().cursor_col, kFieldCol + kFieldWidth - 1);
    EXPECT_EQ(vm.last_picture().cursor, platform::CursorShape::Underline);

    VM home;
    // Home has to scroll the text back: the cursor goes to column 24, and since it stands on a
    // character, all 40 cells can show text.
    home.keys({VM::kHome});
    RunPrompt(home, text.c_str());
    EXPECT_EQ(FieldText(), text.substr(0, 40));
    EXPECT_EQ(home.last_picture().cursor_col, kFieldCol);

    VM back;  // Home then End: back at the tail
    back.keys({VM::kHome, VM::kEnd, VM::kLeft});
    RunPrompt(back, text.c_str());
    // Left moves the cursor from column 63 to 62 and does not scroll, so the same 39 characters
    // and the blank stay in view.
    EXPECT_EQ(FieldText(), text.substr(text.size() - 39) + " ");
    EXPECT_EQ(back.last_picture().cursor_col, kFieldCol + kFieldWidth - 2);
}

TEST(LineEditorTest, OverwriteModeShowsTheBlockCursor) {
    VM vm;
    // With no key after Ins, the editor is still waiting in overwrite mode when the last picture
    // is taken.
    vm.keys({VM::kIns});
    RunPrompt(vm, "C:\\X");
    EXPECT_EQ(vm.last_picture().cursor, platform::CursorShape::Block);
    // Four characters from column 24 on put the cursor in column 28, right behind the text.
    EXPECT_EQ(vm.last_picture().cursor_col, kFieldCol + 4);
}

TEST(LineEditorTest, ControlCharactersShowAsLettersInTheirAttribute) {
    VM vm;
    // The 'x' comes first and replaces the path. Ctrl-A stays character 1 in the text but shows as
    // 'A', which is 1 + 64 = 65; attribute 7 instead of 112 tells it from a typed 'A'.
    vm.keys({Key('x'), 0x1E01, Key('y'), VM::kEnter});  // x, Ctrl-A, y
    const Edit edit = RunPrompt(vm, "C:\\RUVAVADU.TXT");
    EXPECT_EQ(edit.text.view(), std::string_view("X\x01Y"));
    EXPECT_EQ(FieldText(), Padded("XAY"));
    EXPECT_EQ(platform::ScreenCell(kRow, kFieldCol).attr, 112);
    EXPECT_EQ(platform::ScreenCell(kRow, kFieldCol + 1).attr, 7);
    EXPECT_EQ(platform::ScreenCell(kRow, kFieldCol + 2).attr, 112);
}

TEST(LineEditorTest, CtrlBreakCancelsAndDoesNotEndTheProgram) {
    VM vm;
    // The typed 'a' has already replaced the path on the screen, so the check of the text shows
    // that cancelling gives back the entry value.
    vm.keys({Key('a')});
    vm.ctrl_break();
    const Edit edit = RunPrompt(vm, "C:\\RUVAVADU.TXT");
    EXPECT_FALSE(edit.ended_program);
    EXPECT_EQ(edit.command, platform::CCQUIT);
    EXPECT_EQ(edit.text.view(), "C:\\RUVAVADU.TXT");
    EXPECT_TRUE(platform::CHECKBREAK());
    // A break still pending would end the program at this write, so the editor has to use it up as
    // well as switch the check on again.
    EXPECT_NO_THROW(platform::CONSOLE_WRITE("still running"));
}

TEST(LineEditorTest, RestoresCursorAndBreakSettingOfTheCaller) {
    VM vm;
    vm.keys({VM::kIns, Key('q'), VM::kEnter});
    platform::AttachMachine(vm);
    // Gives the caller a position and shape that differ from what the editor uses on row 24, so a
    // missing restore shows. GOTOXY takes the column first: column 5, row 3.
    platform::GOTOXY(5, 3);
    platform::HIDDENCURSOR();
    platform::PString text = "C:\\X";
    platform::SIMPLELINEEDITOR editor;
    editor.INIT(platform::DEFAULTCOLORSET);
    editor.SEOPTIONSON(0x246);
    editor.READSTRING(kPrompt, kRow, 1, 60, kFieldWidth, text);
    EXPECT_EQ(text.view(), "C:\\XQ");  // Ins came first, so the text was kept
    EXPECT_EQ(platform::WHEREX(), 5);
    EXPECT_EQ(platform::WHEREY(), 3);
    EXPECT_TRUE(platform::CHECKBREAK());
    EXPECT_THROW(platform::READKEYWORD(),
                 platform::ProgramHalt);  // the wait presents the restored screen
    EXPECT_EQ(vm.last_picture().cursor, platform::CursorShape::Hidden);
    EXPECT_EQ(vm.last_picture().cursor_row, 3);
    EXPECT_EQ(vm.last_picture().cursor_col, 5);
}

TEST(LineEditorTest, EmptyPromptPutsTheFieldAtTheColumn) {
    VM vm;
    vm.keys({VM::kEnter});
    platform::AttachMachine(vm);
    platform::PString text = "AB";
    platform::SIMPLELINEEDITOR editor;
    editor.INIT(platform::DEFAULTCOLORSET);
    // Without a prompt the field starts in the given column itself: width 4 from column 5 covers
    // columns 5 to 8. Columns 4 and 9 are checked to keep attribute 7, and column 8 has the field
    // colour although "AB" fills only two cells.
    editor.READSTRING("", 10, 5, 10, 4, text);
    EXPECT_EQ(platform::ScreenCell(10, 4).attr, 7);
    EXPECT_EQ(platform::ScreenCell(10, 5).ch, 'A');
    EXPECT_EQ(platform::ScreenCell(10, 8).attr, 112);
    EXPECT_EQ(platform::ScreenCell(10, 9).attr, 7);
    EXPECT_EQ(editor.GETLASTCOMMAND(), platform::CCSELECT);
}

}  // namespace
