// The file export: the path prompt, the overwrite question, and the file variant of the year sheet.
#include "output/file_export.h"

#include "kit/system.h"
#include "kit/txcrt.h"
#include "kit/txdos.h"
#include "kit/txedit.h"
#include "kit/txstring.h"
#include "output/message_row.h"
#include "output/year_sheet.h"

namespace kestro {

namespace {

constexpr std::string_view kPathPrompt = " Enter Path/File Name: ";
constexpr std::uint8_t kMaxPathLength = 60;
constexpr std::uint8_t kPathFieldWidth = 40;
// On top of the editor's defaults: insert mode, upper case, trimmed blanks, cursor at the end.
constexpr std::uint32_t kPathEditOptions = platform::SEINSERTBYDEFAULT | platform::SEFORCEUPPER |
                                           platform::SETRIMBLANKS | platform::SECURSORTOEND;

// Asks " Overwrite <path> ?  (Y/N) " and reads keys until Y or N; the question goes with the
// first key. True for Y. An extended key (READKEY gives 0, then its scan code) is no answer: its
// scan code is read with it, so Alt-2 (scan code 79h, "y") cannot replace a file, nor can a paste.
// When a script's keys end before an answer, no Y will come: the answer is N.
bool ConfirmOverwrite(const platform::PString& path) {
    ShowQuestion(FitMessage(" Overwrite ", path, " ?  (Y/N) ", platform::SCREENWIDTH()));
    char answer = 0;
    do {
        const char key = platform::READKEY();
        if (key == 0) (void)platform::READKEY();  // the extended key's scan code
        answer = key == 0 ? '\0' : platform::UPCASE(key);
        ClearMessageRow();
        if (answer != 'Y' && answer != 'N' && platform::KeysEnded()) answer = 'N';
    } while (answer != 'Y' && answer != 'N');
    return answer == 'Y';
}

void ReportCannotCreate(const platform::PString& path) {
    ReportFailure(
        FitMessage(" Error creating ", path, " !    <press any key> ", platform::SCREENWIDTH()));
}

// Edits `path` on `prompt_row` after `prompt` with the kit's line editor; `accepted` tells whether
// the user accepted it (Enter) or cancelled (ESC, Ctrl-Break). The row is cleared afterwards.
void PromptForPath(std::string_view prompt, platform::PString& path, std::uint8_t prompt_row,
                   std::uint8_t prompt_column, std::uint8_t max_length, std::uint8_t field_width,
                   bool& accepted) {
    platform::SIMPLELINEEDITOR editor;
    editor.INIT(platform::DEFAULTCOLORSET);
    editor.SEOPTIONSON(kPathEditOptions);
    editor.READSTRING(prompt, prompt_row, prompt_column, max_length, field_width, path);
    accepted = editor.GETLASTCOMMAND() != platform::CCQUIT;
    editor.DONE();
    platform::FASTFILL(platform::SCREENWIDTH(), '\0', prompt_row, prompt_column, kClearedAttr);
}

}  // namespace

JobOutcome SaveYearToFile(RunState& state) {
    PromptForPath(kPathPrompt, state.OutputPath, static_cast<std::uint8_t>(MessageRow()), 1,
                  kMaxPathLength, kPathFieldWidth, state.DOFILE);
    if (!state.DOFILE) return JobOutcome::Cancelled;

    // A link is followed: the question names the file that would be replaced.
    if (platform::EXISTFILE(state.OutputPath) &&
        !ConfirmOverwrite(platform::ReplacedFileName(state.OutputPath))) {
        return JobOutcome::Cancelled;
    }

    state.SheetFile.ASSIGN(state.OutputPath);
    state.SheetFile.REWRITE();
    if (platform::IORESULT() != 0) {
        ReportCannotCreate(state.OutputPath);
        return JobOutcome::NotCreated;
    }

    WriteFileHeader(state);
    WriteBands(state, SheetTarget::File);
    state.SheetFile.CLOSE();
    platform::IOCHECK();
    return JobOutcome::Done;
}

}  // namespace kestro
