// The run-time system: binding the kit to a machine, running a program, ending it, the command line,
// the system date and the pending I/O result. Text files are in text_file.cpp.
#include "kit/system.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "kit/kit_state.h"
#include "kit/txdate.h"

namespace platform {

namespace detail {

constinit KitState g_kit;  // the kit's one instance

void ResetKit(Machine& machine, int argc, const char* const argv[]) {
    KitState& kit = Kit();
    // Made again in place: no fresh state as large as the kit's is built beside it.
    std::destroy_at(&kit);
    std::construct_at(&kit);
    kit.machine = &machine;
    kit.argc = argv != nullptr ? argc : 0;
    kit.argv = argv;
    kit.display = machine.display();
    kit.font8x8 = machine.starts_in_font8x8() && kit.display >= DisplayType::EGA;
    kit.screen_height = ScreenRows(kit.display, kit.font8x8);
    kit.window_y2 = kit.screen_height;
}

Picture CurrentPicture() {
    const KitState& kit = Kit();
    return Picture{&kit.video[0][0], kit.screen_height, kit.cursor_row,
                   kit.cursor_col,   kit.cursor_shape,  kit.changed_rows};
}

void PresentIfDirty() {
    KitState& kit = Kit();
    if (!kit.dirty) return;
    kit.machine->present(CurrentPicture());
    kit.dirty = false;
    kit.changed_rows = RowSet();
}

void EndByBreak() {
    KitState& kit = Kit();
    kit.key_count = 0;
    kit.key_head = 0;
    kit.scan_pending = false;
    kit.break_noted = false;
    kit.final_text = "^C\r\n";
    throw ProgramHalt{255};
}

}  // namespace detail

namespace {

// A 16-bit name for a source file: FNV-1a over its base name, folded to 16 bits. It stands where
// the old report gave the code segment, so the report says which file failed.
std::uint16_t SourceFileId(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    std::uint32_t hash = 2166136261u;
    for (const char* p = base; *p != '\0'; ++p) {
        hash ^= static_cast<unsigned char>(*p);
        hash *= 16777619u;
    }
    return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

void SetRuntimeErrorText(int error_code, std::uint16_t segment, std::uint16_t offset) {
    char text[48];
    const int n = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n",
                                error_code % 1000, segment, offset);
    detail::Kit().final_text = std::string_view(text, static_cast<std::size_t>(n));
}

constexpr int kUnhandledException = 217;

}  // namespace

void AttachMachine(Machine& machine, int argc, const char* const argv[]) {
    detail::ResetKit(machine, argc, argv);
}

int RunProgram(Machine& machine, int argc, const char* const argv[],
               const std::function<void()>& body) {
    AttachMachine(machine, argc, argv);
    machine.program_starts();
    int exit_code = 0;
    try {
        try {
            body();
        } catch (const ProgramHalt& halt) {
            if (halt.exit_code != 0) throw;
        }
        detail::EndPrintJob();  // a program that ends well ends its print job too
        // A Ctrl-Break noted after the program last read a key or wrote to the console (typed
        // during a print of mode P, which reads and writes neither before it ends) is honoured
        // here: the closing screen stays, "^C" follows below it, and the status is 255, so the
        // run does not pass for one the user let finish.
        detail::HonourNotedBreak();
    } catch (const ProgramHalt& halt) {
        exit_code = halt.exit_code;
    } catch (...) {
        // A fault the program did not foresee still ends the way DOS ended a run: with a report.
        SetRuntimeErrorText(kUnhandledException, 0, 0);
        exit_code = kUnhandledException;
    }
    detail::KitState& kit = detail::Kit();
    kit.machine->leave(detail::CurrentPicture(), Ending{exit_code, kit.final_text.view()});
    kit.dirty = false;
    // The argument vector is the caller's, valid for this call only.
    kit.argc = 0;
    kit.argv = nullptr;
    return exit_code;
}

int RunProgram(Machine& machine, const std::function<void()>& body,
               std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"KESTRO1.EXE"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(machine, static_cast<int>(argv.size()), argv.data(), body);
}

int PARAMCOUNT() {
    const detail::KitState& kit = detail::Kit();
    return kit.argc > 1 ? kit.argc - 1 : 0;
}

PString PARAMSTR(int index) {
    const detail::KitState& kit = detail::Kit();
    if (index < 0 || index >= kit.argc || kit.argv == nullptr || kit.argv[index] == nullptr)
        return {};
    return PString(kit.argv[index]);
}

void GETDATE(std::int16_t& year, std::int16_t& month, std::int16_t& day, std::int16_t& weekday) {
    const ClockReading now = ReadClock();
    year = static_cast<std::int16_t>(now.year);
    month = static_cast<std::int16_t>(now.month);
    day = static_cast<std::int16_t>(now.day);
    weekday = static_cast<std::int16_t>(DAYOFWEEK(TODAY(now)));
}

void HALT(int exit_code) { throw ProgramHalt{exit_code}; }

void NamePrintJob(std::string_view title) { detail::Kit().print_job_title = title; }

bool KeysEnded() { return detail::Kit().machine->keys_ended(); }

void NoteFailure(std::string_view text) { detail::Kit().machine->note_failure(text); }

void detail::EndPrintJob() {
    KitState& kit = Kit();
    if (!kit.print_job_open) return;
    kit.print_job_open = false;
    if (const int code = kit.machine->printer_end_job(kit.print_job_title.view()); code != 0)
        RUNERROR(code);
}

void RUNERROR(int error_code, CodeAddress where) {
    SetRuntimeErrorText(error_code, SourceFileId(where.file),
                        static_cast<std::uint16_t>(where.line));
    throw ProgramHalt{error_code};
}

int& INOUTRES() { return detail::Kit().inoutres; }

int IORESULT() {
    const int result = detail::Kit().inoutres;
    detail::Kit().inoutres = 0;
    return result;
}

}  // namespace platform
