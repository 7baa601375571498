// The real program's machine: the kit's picture shown on the controlling terminal (/dev/tty, so
// standard output stays free for the year sheet) with the strings of its terminfo description
// and modes set by termios, keys read from it as BIOS key words, the host's clock, files and
// printer port (LPT1, host/lpt1/).
//
// - Terminals refused at start, with the terminal left untouched: none at all (no /dev/tty), TERM
//   unset or of a type terminfo does not know (no guessing of a type that could garble the
//   screen), and types that cannot address the cursor (dumb, hard copy).
// - Display type: a terminal without colours is a monochrome adapter (MONOHERC); with colours it
//   is a CGA below 43 rows, an EGA from 43 rows and a VGA from 50, so M gives the tall layout only
//   where it fits. The program always starts on 25 rows.
// - The picture stands at the top-left, the rest of the terminal in attribute 7. A terminal one
//   row short of it (80 x 24) leaves out its topmost blank row (row_fit.h); a smaller one, or one
//   row short of a picture without a blank row, shows what fits and the size needed on its last
//   row, and every cell the notice covered is drawn again when it goes. After a resize
//   (SIGWINCH) the last picture is shown again; a resize is no key.
// - Each frame is the changed cells of the rows the kit wrote, sent in one write()
//   (terminal_output.h, frame_writer.h).
// - NO_COLOR set and not empty: the monochrome looks of a terminal without colours.
// - On every way out the last picture stays on the terminal's normal screen, with the cursor at
//   column 1 of the line below it (terminal_output.h).
// - Glyphs go out as Unicode in a UTF-8 locale, as ASCII look-alikes otherwise (terminal_glyphs.h).
//   A terminal that draws ambiguous-width characters two cells wide, found out at start where it
//   answers a cursor position query (width_probe.h), gets glyphs one cell wide: its line-drawing
//   set where it shows that one cell wide too, else the ASCII look-alikes.
// - Keys: the terminal's bytes are read by the program itself, and decoded
//   as one stream (key_decoder.h) with the key sequences of this terminal's terminfo entry, into
//   a queue read no further ahead than a few thousand keys (terminal_input.h): no key is lost,
//   however many come at once, and a flood waits where it is, its writer held back. A lone ESC
//   is the ESC key after the ESC delay (100 ms, ESCDELAY overrides). Keypad transmit and, where
//   terminfo has it, bracketed paste are on while the program runs.
// - The key wait sleeps in poll() on the terminal and the signal pipe until input comes or the
//   wall clock's second changes: about one wake-up a second while the calendar waits.
// - Output that can block (the printer, a sheet written to a FIFO, a device or a pipe on standard
//   output) waits on the same poll (waiter.h), so the program answers signals and keeps the
//   keys typed meanwhile; a terminal that hangs up (end of input, POLLHUP) ends the program as
//   SIGHUP does, at any wait, whatever the signal mask. The terminal itself is written without
//   blocking, its full output side waited for on that poll, so a terminal that stops reading
//   holds off no signal.
// - Signals (signal_pipe.h): SIGINT is Ctrl-Break; the ending signals (SIGTERM, SIGHUP, SIGQUIT
//   ...) end the program at its next wait through the one ending path, exit code 128 + the
//   signal; SIGWINCH shows the picture again at the new size; SIGTSTP hands the terminal back
//   and stops, and SIGCONT (also after SIGSTOP) sets the program's modes again and repaints. A
//   crash signal restores the terminal before the process dies (crash_guard.h).
// - Too low a limit of open files to run (ulimit -n below kDescriptorsNeeded) is refused at start,
//   with the terminal untouched.
// - Ctrl-Z (the terminal's suspend character) suspends the program as SIGTSTP does, at every wait:
//   the terminal's signal characters are on with only the suspend character left (Ctrl-C and
//   Ctrl-\ stay keys, Ctrl-C is Ctrl-Break), so the terminal stops the whole job as a shell with
//   job control expects.
// - Scripts and cron: when standard input is no terminal, the keys come from it, decoded as from
//   a terminal, and the picture goes to the controlling terminal when there is one that can show
//   it and the program runs in its foreground; else nowhere (video memory only), and then TERM is
//   not needed. The terminal's Ctrl-C and Ctrl-Z then act through its signals. At the end of that
//   input every wait for a key takes Esc, and keys_ended() says so. The failure lines the program
//   showed go to standard error as well, one line each, once the program ends; with no terminal,
//   so does the final text (the run-time error report, "^C"). Nothing is written to standard
//   output but the sheet.
// - A sheet written to the terminal itself (/dev/tty, /dev/stdout, a printer that is the
//   terminal) scrolls under the picture: the next frame draws the whole picture again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>

#include "host/lpt1/printer_port.h"
#include "host/machine.h"
#include "terminal/crash_guard.h"
#include "terminal/key_sequences.h"
#include "terminal/signal_pipe.h"
#include "terminal/terminal_colors.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_modes.h"
#include "terminal/terminal_output.h"
#include "terminal/waiter.h"
#include "terminal/width_probe.h"

namespace platform::terminal {

class TerminalMachine : public Machine, private WaitListener {
public:
    // The descriptors a run needs: standard input, output and error, the start directory, the
    // terminal, the signal pipe's two ends, and five at a time for an export and the printer (the
    // directories the path is looked up in and searched, the sheet file, LPT1).
    static constexpr int kDescriptorsNeeded = 12;

    TerminalMachine() = default;
    TerminalMachine(const TerminalMachine&) = delete;
    TerminalMachine& operator=(const TerminalMachine&) = delete;
    ~TerminalMachine() override;  // restores the terminal if leave was never called

    // Takes over the controlling terminal. On failure returns false, leaves the terminal as it
    // was and puts a one-line reason into `why` (no terminal, TERM unset or unknown, a terminal
    // that cannot address the cursor, too few file descriptors allowed).
    bool open(char* why, std::size_t why_size);
    // The process ends once the machine is gone: the signal handlers are left in place rather
    // than the dispositions found put back one by one (they end with the process, and a signal
    // in between is only noted), and the terminal's description and the descriptors are left to
    // the process's end rather than freed and closed first.
    void process_ends() {
        signals_.leave_installed();
        crash_guard_.leave_installed();
        process_ending_ = true;
    }

    // --- Machine --------------------------------------------------------------------------------
    DisplayType display() const override { return display_; }
    bool starts_in_font8x8() const override { return false; }
    void present(const Picture& picture) override;
    void beep() override;
    bool read_host_key(HostKey& key, bool wait) override;
    bool keys_ended() const override { return waiter_.keys_ended(); }
    void note_failure(std::string_view text) override;
    ClockReading now() override;
    std::uint8_t printer_status() override;
    int printer_open() override { return printer_.open(); }
    int printer_write(const char* bytes, std::size_t n) override;
    int printer_end_job(std::string_view title) override;
    bool stdout_is_terminal() const override;
    ssize_t stdout_write(const char* bytes, std::size_t n) override;
    int start_directory_fd() const override { return start_directory_fd_; }
    const char* start_directory() const override { return start_directory_.c_str(); }
    ssize_t file_write(int fd, const void* bytes, std::size_t n) override;
    int file_sync(int fd) override;
    int file_close(int fd) override;
    int file_rename(int dir_fd, const char* from, const char* to, bool replace) override;
    int file_open_unnamed(int dir_fd, mode_t mode) override;
    int file_link(int held_fd, int dir_fd, const char* to) override;
    void leave(const Picture& last, const Ending& ending) override;
    // The exit status of a run whose program ended with `exit_code`: an ending signal that came
    // (also one that came during the way out, in the closing wait) ends it as that signal does.
    int exit_status(int exit_code) const;

private:
    // What a run needs of the host before the terminal is taken over: standard input looked at,
    // drive C: held open, enough descriptors, /dev/tty (unless a script's), the signal pipe.
    // False, with the reason in `why` and nothing of the terminal touched, when the start is
    // refused.
    bool claim_host(char* why, std::size_t why_size);
    // Takes over the terminal tty_fd_ for the picture: false, with the reason in `why` and the
    // terminal untouched, when it cannot show it (TERM unset or unknown, no cursor addressing; a
    // script's run in the terminal's background).
    bool take_terminal(char* why, std::size_t why_size);
    // The screen output on the terminal taken over, its size and the display type.
    void start_screen(GlyphChoice glyph_choice);
    // The key decoder, and the waits that read it.
    void start_keys();
    // The key modes, the crash guard, the alternate screen.
    void enter_program_modes();
    void read_size();  // the terminal's rows and columns now
    // Asks the terminal how wide it draws an ambiguous-width character, in front of the first
    // frame; the answer, whenever it comes, may give the narrow glyphs.
    void ask_ambiguous_width();
    // The answer not come yet: waited for (kWidthAnswerWaitMs after the question at most, an
    // ending signal ends the wait at once), so it does not reach the shell.
    void await_width_answer();
    // An answer to the questions asked with the first page is still expected.
    bool width_answer_awaited() const { return width_asked_ms_ >= 0; }
    // True when the answer gives other glyphs, from the next frame on.
    bool take_width_answer(const CursorReport& answer);
    void repaint();  // everything shown again
    Picture last_picture(RowSet changed_rows) const;
    // One write(2) to `fd` once it can take output, however long its reader takes.
    ssize_t write_when_ready(int fd, const void* bytes, std::size_t n);
    void restore_terminal();
    // What hands the terminal back, put in front of the next write: the width answer waited
    // for, the key modes off, the alternate screen left.
    void queue_leaving();
    void restore_modes();  // the modes as found; the terminal no longer the program's

    // --- WaitListener: what the waits hand over ---------------------------------------------------
    // SIGTSTP: the terminal handed back, the process stopped until SIGCONT.
    void stop() override;
    // SIGCONT: the program's modes set again, everything shown again.
    void continued() override;
    // The terminal's size asked again, the picture shown again.
    void resized() override;
    // A bell for a character code page 437 lacks, the answer of the width question.
    void keys_read() override;

    // True when `fd` is the terminal the picture is shown on, under whatever name it was opened.
    bool is_our_terminal(int fd) const;
    // Output that went to the terminal itself: the next frame draws everything again.
    void note_output_to(int fd);

    int tty_fd_ = -1;
    bool open_ = false;      // the machine runs: from a successful open to leave
    bool terminal_ = false;  // the picture is shown on the terminal tty_fd_
    pid_t tty_session_ = -1;
    // Keys: from the terminal, or from standard input when it is no terminal (a script).
    bool script_ = false;
    int keys_fd_ = -1;
    std::string notes_;        // the failure lines shown, for standard error at the end (scripts)
    termios saved_modes_{};    // as found, given back on every way out
    termios program_modes_{};  // while the program runs
    bool have_saved_modes_ = false;
    bool handed_back_ = false;     // stopped (SIGTSTP) with the terminal given back, not continued
    bool process_ending_ = false;  // process_ends: what the machine holds goes with the process

    DisplayType display_ = DisplayType::CGA;
    ColorPlan plan_{};
    bool unicode_ = true;  // a UTF-8 locale: keys decoded as UTF-8, the Unicode glyphs

    // The screen: the terminal's size, and the last picture presented (last_, below), kept so a
    // resize can show it again.
    TerminalOutput output_;
    int rows_ = 25, cols_ = 80;
    int last_rows_ = 0;
    int cursor_row_ = 1, cursor_col_ = 1;
    CursorShape cursor_ = CursorShape::Underline;
    // The width question, until the first frame takes it along; then the time it was asked
    // (steady clock) until its answer came or was waited for (-1: nothing to wait for).
    std::string width_question_;
    std::int64_t width_asked_ms_ = -1;
    // The questions in it, in the order their answers come, and how many were answered.
    enum class Question : std::uint8_t { AmbiguousWidth, LineDrawing };
    Question questions_[2] = {};
    int questions_asked_ = 0, questions_answered_ = 0;
    // Every glyph is to take one cell: the terminal draws ambiguous-width characters two cells
    // wide, or KESTRO1_GLYPHS says so.
    bool one_cell_glyphs_ = false;

    KeySequenceTable key_table_;          // this terminal's key sequences, from terminfo
    std::optional<TerminalInput> input_;  // the decoder and the host's key queue
    TerminalModes modes_;

    SignalPipe signals_;
    // Every wait of the program: for keys, for output that can block, and LPT1's.
    Waiter waiter_{signals_};
    CrashGuard crash_guard_;
    lpt1::PrinterPort printer_{waiter_, lpt1::PrinterTimeoutFromEnvironment()};
    std::string start_directory_ = ".";
    int start_directory_fd_ = -1;

    // The last picture's rows of cells, last_[row], in storage the start leaves as it comes: a
    // row is read only after a picture wrote it (the first picture writes all of its rows), so
    // a start touches the pages of its 25 rows and not of all 50 (last in the machine, so the
    // rows never shown lie at its end).
    class PictureCells {
    public:
        Cell* operator[](int row) { return cells() + row * kScreenColumns; }
        const Cell* operator[](int row) const { return cells() + row * kScreenColumns; }

    private:
        Cell* cells() { return std::launder(reinterpret_cast<Cell*>(bytes_)); }
        const Cell* cells() const { return std::launder(reinterpret_cast<const Cell*>(bytes_)); }
        alignas(Cell) unsigned char bytes_[sizeof(Cell) * kMaxScreenRows * kScreenColumns];
    };
    PictureCells last_;
};

}  // namespace platform::terminal
