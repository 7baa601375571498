// The machine interface: everything the kit needs from the computer it runs on. Two machines
// implement it: the terminal machine (the real program, on a terminal through its terminfo
// description) and the virtual machine (tests: scripted keys, a fixed clock, captured printer
// bytes and standard output).
//
// The kit keeps the video memory itself and hands the machine a finished picture to show; the
// machine never decides what a cell holds. Files are host files for both machines (the virtual
// machine works in a directory of its own), reached through the few system calls below so that
// tests can inject faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <sys/types.h>

#include "host/row_set.h"

namespace platform {

// Display adapters in the kit's order; `SELECTFONT8X8` acts on EGA and later.
enum class DisplayType : std::uint8_t { MONOHERC, CGA, MCGA, EGA, VGA, PGC };

// The sixteen PC text colours in the adapter's order. Every one is a foreground; only the first
// eight (kBlack .. kLightGray) can be a background.
enum PcColor : std::uint8_t {
    kBlack,
    kBlue,
    kGreen,
    kCyan,
    kRed,
    kMagenta,
    kBrown,
    kLightGray,
    kDarkGray,
    kLightBlue,
    kLightGreen,
    kLightCyan,
    kLightRed,
    kLightMagenta,
    kYellow,
    kWhite,
};

// A PC text attribute byte: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
// Attr(kYellow, kBlue) is 30 (1Eh), Attr(kLightRed, kBlack, true) is 140 (8Ch).
constexpr std::uint8_t Attr(PcColor foreground, PcColor background = kBlack, bool blink = false) {
    return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                     (blink ? 0x80 : 0));
}

// Light grey on black: the attribute of a screen nothing has written to yet.
inline constexpr std::uint8_t kNormalAttr = Attr(kLightGray, kBlack);

// One text cell: code page 437 character and PC attribute (see Attr).
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = kNormalAttr;
    friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr int kScreenColumns = 80;
inline constexpr int kMaxScreenRows = 50;
static_assert(kMaxScreenRows <= RowSet::kCapacity, "a row set holds every row of the screen");

enum class CursorShape : std::uint8_t { Hidden, Underline, Block };

// What the machine shows: the top `rows` rows of video memory (80 cells each, row-major) and the
// cursor (1-based row and column on the screen). `changed_rows` holds each row (0 the top one)
// that a kit operation wrote since the last picture presented: the others are as they were then,
// so a machine need not compare them.
struct Picture {
    const Cell* cells = nullptr;
    int rows = 25;
    int cursor_row = 1;
    int cursor_col = 1;
    CursorShape cursor = CursorShape::Underline;
    RowSet changed_rows = RowSet::all();
};

// Local date and time as DOS reports it.
struct ClockReading {
    int year = 1991, month = 1, day = 1;  // day of month 1-31
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// One key from the host: a BIOS key word (scan code high byte, character low byte), or Ctrl-Break.
// A key of a paste (the terminal's bracketed paste) says so: the first key of its paste is First,
// every key after it in the same paste More; the kit hands a paste to the line editor as typed
// characters and reads it as one key of no meaning everywhere else (txcrt.h).
struct HostKey {
    enum class Paste : std::uint8_t { None, First, More };
    std::uint16_t word = 0;
    bool ctrl_break = false;
    Paste paste = Paste::None;
};

// No key of a paste after this many can mean anything: the line editor's text is never longer
// (txedit.h), and everywhere else the whole paste is one key. The host keeps no more of a paste.
inline constexpr std::size_t kMostKeysOfAPaste = 254;

// How the program ended, handed to the machine so it can leave the terminal the way DOS would.
struct Ending {
    int exit_code = 0;
    // Written on a line of its own below the last picture once the terminal is restored
    // ("^C\r\n", the run-time error report), empty otherwise.
    std::string_view final_text;
};

// The kit's halt: ending the program at once with `exit_code` (HALT, RUNERROR, a Ctrl-Break, and a
// machine whose keys end it, read_host_key below). Only the kit's RunProgram catches it.
struct ProgramHalt {
    int exit_code;
};

class Machine {
public:
    virtual ~Machine() = default;

    // --- Screen -----------------------------------------------------------------------------
    virtual DisplayType display() const = 0;     // decided once, when the machine starts
    virtual bool starts_in_font8x8() const = 0;  // the screen shows 43/50 rows at start
    // Shows the picture (only the changes need go out).
    virtual void present(const Picture& picture) = 0;
    virtual void beep() = 0;  // the console bell

    // --- Keyboard ---------------------------------------------------------------------------
    // Takes the next key from the host into `key`. With `wait` false it answers at once; with
    // `wait` true it may block until a key arrives or the wall clock's second changes, whichever
    // comes first. Returns false when no key came.
    // May end the program instead of returning: it then throws the kit's halt (`ProgramHalt`)
    // with the exit code, which passes through the kit and the program up to
    // RunProgram, the one place that catches it. The terminal machine does so for a signal that
    // ends the program (exit code 128 + the signal's number), the virtual machine when the program
    // waits and its script is empty (kScriptEnded).
    virtual bool read_host_key(HostKey& key, bool wait) = 0;
    // True when a Ctrl-Break has come from the host and waits among its keys, not yet taken: the
    // kit notes it at once, as the PC's keyboard interrupt did, also while the program is busy
    // (a print) and reads no key. Answers at once, from what the machine has already read: the
    // kit asks at every console write, so the answer is a flag the machine keeps (below), read
    // without a call.
    bool ctrl_break_waiting() const { return *ctrl_break_flag_; }
    // True once the keys have ended for good: a script's input is all read, and every wait for a
    // key takes Esc from then on (a terminal's keys never end).
    virtual bool keys_ended() const { return false; }
    // A failure line the program shows on the message row ("Error creating ..."), without its
    // key prompt. A machine whose user may not see the screen (keys from a script) reports it
    // too, once the program ends; a terminal's user has seen it.
    virtual void note_failure(std::string_view text) { (void)text; }

    // --- Clock ------------------------------------------------------------------------------
    virtual ClockReading now() = 0;

    // --- Printer LPT1 -----------------------------------------------------------------------
    // A print job is what the program writes to LPT1 up to its next wait for a key: the kit ends
    // it with printer_end_job when the program next asks for a key (KEYPRESSED, and so READKEY
    // and READKEYWORD), clears the screen (CLRSCR: print mode's closing screen, so a job that
    // fails ends the program before that screen, as a write fault would) or ends with exit code
    // 0, under the title the program last gave
    // (NamePrintJob, kit/system.h). A job not ended when the program ends any other way (a
    // run-time error, Ctrl-Break, a signal) is abandoned: the machine's leave drops what it holds
    // of it, so a spooling destination gets nothing of a failed or cancelled sheet.
    virtual std::uint8_t printer_status() = 0;                        // BIOS int 17h fn 02h status
    virtual int printer_open() = 0;                                   // 0 or a DOS error code
    virtual int printer_write(const char* bytes, std::size_t n) = 0;  // 0 or 159, 160, 162
    // Ends the print job: the machine hands it on whole where it spools (a print server) and
    // closes what it opened for it. 0, or 160 (refused, a write fault) or 162 (failed).
    virtual int printer_end_job(std::string_view title) = 0;

    // --- Standard output (the empty file name) ----------------------------------------------
    virtual bool stdout_is_terminal() const = 0;
    virtual ssize_t stdout_write(const char* bytes, std::size_t n) = 0;  // like write(2)

    // --- Files ------------------------------------------------------------------------------
    // The directory the program was started in: drive C: of the DOS path mapping. It is held
    // open from the start, and C: paths are looked up from that descriptor (-1 when it could not
    // be opened), so moving the directory or putting a link in its place changes nothing; the
    // text is its host path as it was then, for messages.
    virtual int start_directory_fd() const = 0;
    virtual const char* start_directory() const = 0;
    // The system calls the file layer makes on a file it writes; tests inject faults here.
    virtual ssize_t file_write(int fd, const void* bytes, std::size_t n) = 0;  // write(2)
    virtual int file_sync(int fd) = 0;                                         // fsync(2)
    virtual int file_close(int fd) = 0;                                        // close(2)
    // renameat(2) of `from` to `to`, both in directory `dir_fd`: over what stands at `to` when
    // `replace`, else only where nothing does (RenameInDirectory, file_replace.h).
    virtual int file_rename(int dir_fd, const char* from, const char* to, bool replace) = 0;
    // An unnamed file (O_TMPFILE) for writing in directory `dir_fd`, with `mode` less the umask;
    // -1 with errno set where the file system has none (OpenUnnamedFile, temporary_file.h).
    virtual int file_open_unnamed(int dir_fd, mode_t mode) = 0;
    // linkat(2) that gives the unnamed file `held_fd` holds the name `to` in directory `dir_fd`,
    // never over an entry (LinkUnnamedFile, temporary_file.h).
    virtual int file_link(int held_fd, int dir_fd, const char* to) = 0;

    // --- Starting and ending -------------------------------------------------------------
    // Called once when a program starts on this machine (RunProgram), before its body runs: a
    // machine that records a run (the virtual machine's captures) begins its records anew.
    virtual void program_starts() {}

    // Called exactly once, on every way out: restores the terminal, leaves `last` on the normal
    // screen with the cursor at column 1 of the line below it, then writes the ending's final
    // text there. (On DOS the prompt came back at the cursor, over a screen nobody kept; a
    // terminal keeps the picture, so the shell goes on under it.)
    virtual void leave(const Picture& last, const Ending& ending) = 0;

protected:
    // From here on ctrl_break_waiting() answers `flag`, which the machine (or what holds its
    // keys) keeps true exactly while a Ctrl-Break waits among the host's keys; until then it
    // answers false. The flag must live as long as the machine.
    void watch_ctrl_break(const bool& flag) { ctrl_break_flag_ = &flag; }

private:
    static constexpr bool kNoCtrlBreak = false;
    const bool* ctrl_break_flag_ = &kNoCtrlBreak;
};

}  // namespace platform
