// The run-time system under the program: the command line, the system date, ending the program,
// and the pending I/O result with its check. Its text files are in kit/text_file.h.
//
// Ending at once is one path: `HALT` and `RUNERROR` throw `ProgramHalt`, which only `RunProgram`
// catches; it then hands the machine the last screen and the final text (the run-time error
// report or "^C"). The program's own code never catches it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "host/machine.h"
#include "kit/pstring.h"

namespace platform {

// Where in the program's source a run-time error was raised: the file and line of the caller,
// filled in by the default argument `CodeAddress::here()` (a builtin that gcc and clang both know,
// unlike std::source_location, which clang 14 with libstdc++ lacks).
struct CodeAddress {
    const char* file;
    int line;
    static constexpr CodeAddress here(const char* file = __builtin_FILE(),
                                      int line = __builtin_LINE()) {
        return CodeAddress{file, line};
    }
};

// Runs one whole program on `machine`: binds the kit to it (fresh video memory, window, key
// buffer, break flag, I/O result), runs `body`, and ends through `Machine::leave` (exactly once)
// whichever way the body ends. Returns the exit code: 0 when the body returns, the code of a
// `ProgramHalt`, and 217 with the report "Runtime error 217 at 0000:0000." when any other
// exception escapes the body. A body that ends with 0 while a Ctrl-Break is still noted (the
// kit's, or one the machine holds) ends by the break instead: the last screen, "^C", 255. `argv`
// is read during the call only. Also used by tests, once per run.
int RunProgram(Machine& machine, int argc, const char* const argv[],
               const std::function<void()>& body);
// The same with the program name "KESTRO1.EXE" and the arguments `args` after it: a run of the
// tests, the tools and the benchmarks on the virtual machine.
int RunProgram(Machine& machine, const std::function<void()>& body,
               std::initializer_list<const char*> args = {});

// Binds the kit to `machine` and resets its state, as RunProgram does first: for tests that call
// single operations. A ProgramHalt thrown afterwards is the caller's to catch.
void AttachMachine(Machine& machine, int argc = 0, const char* const argv[] = nullptr);

// --- Command line ----------------------------------------------------------------------------
int PARAMCOUNT();             // number of arguments after the program name
PString PARAMSTR(int index);  // argument `index` (1-based); empty when there is none

// --- System date (DOS function 2Ah) ----------------------------------------------------------
void GETDATE(std::int16_t& year, std::int16_t& month, std::int16_t& day, std::int16_t& weekday);

// --- Ending ----------------------------------------------------------------------------------
[[noreturn]] void HALT(int exit_code);
// Ends the program with exit code `error_code` and the final text "Runtime error NNN at SSSS:OOOO."
// and CR LF: NNN the code in three decimal digits; SSSS the source file of `where` as four upper-case
// hex digits (FNV-1a of its base name folded to 16 bits); OOOO its line in upper-case hex. So the
// report identifies the failing write, as the old code address did.
[[noreturn]] void RUNERROR(int error_code, CodeAddress where = CodeAddress::here());

// --- Print jobs --------------------------------------------------------------------------------
// Names the print job that the program's printer output belongs to, as the host's print queue
// shows it. The job ends at the program's next wait for a key or clear of the screen, or when it ends
// (machine.h).
void NamePrintJob(std::string_view title);

// --- Keys from a script ----------------------------------------------------------------------
// True once the host's keys have ended for good (a script's input read to its end): every wait
// for a key takes Esc from then on, so a question Esc does not answer ends by itself.
bool KeysEnded();
// A failure line the program shows, without its key prompt, handed to the host as well: a run
// whose keys come from a script reports it on standard error (Machine::note_failure).
void NoteFailure(std::string_view text);

// --- I/O result --------------------------------------------------------------------------------
// The pending I/O error of the last file operation, 0 when none. While it is not 0, file
// operations do nothing.
int& INOUTRES();
// Returns the pending result and clears it (the program tests a create this way).
int IORESULT();
// The I/O check after a write: a pending error ends the program with the run-time error report.
// (Inline: the program checks after every console write, and mostly nothing is pending.)
inline void IOCHECK(CodeAddress where = CodeAddress::here()) {
    if (INOUTRES() != 0) RUNERROR(IORESULT(), where);
}

}  // namespace platform
