#include "platform/terminal/terminal_machine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <new>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_replace.h"
#include "platform/host_entry.h"
#include "platform/host_io.h"
#include "platform/scan_codes.h"
#include "platform/system.h"
#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_strings.h"
#include "platform/terminal/wall_clock.h"
#include "platform/terminal/width_probe.h"

#include "platform/terminal/curses_api.h"

namespace platform::terminal {
namespace {

// The terminfo string capability `name`, nullptr when the terminal lacks it.
const char* CapString(const char* name) {
    const char* value = tigetstr(name);
    return value != reinterpret_cast<const char*>(-1) ? value : nullptr;
}

bool HasCap(const char* name) { return CapString(name) != nullptr; }

// The program's terminal modes, made from the modes found: each byte as typed (no line editing,
// no echo, no flow control, carriage return kept), as curses' raw, noecho and nonl set them, but
// with the terminal's suspend character (Ctrl-Z) still stopping the job, as in a shell. Ctrl-C
// and Ctrl-\ come as bytes, Ctrl-C being Ctrl-Break in its place among the keys; when the keys
// come from a script instead, the terminal's Ctrl-C and Ctrl-\ keep their signals, the only way
// they reach the program then. Nothing typed or shown is dropped when the signal comes.
termios ProgramModes(const termios& found, bool keys_from_terminal) {
    termios modes = found;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_lflag |= static_cast<tcflag_t>(ISIG | NOFLSH);
    if (keys_from_terminal) {
        modes.c_cc[VINTR] = _POSIX_VDISABLE;
        modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    }
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

constexpr std::uint16_t kEscKeyWord = KeyWordOf(kScanEsc, kCharEsc);

// Standard input is no terminal: the keys come from it. A closed standard input gives none.
bool KeysFromStandardInput(bool& open) {
    open = ::fcntl(STDIN_FILENO, F_GETFD) != -1;
    return !open || ::isatty(STDIN_FILENO) != 1;
}

// `text` on standard error, its CR LF line ends as LF.
void WriteToStandardError(std::string_view text) {
    std::string line;
    for (const char c : text) {
        if (c != '\r') line += c;
    }
    (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

// A refusal at start: the terminal is given back untouched. Returns false for open's result.
bool GiveBackTerminal(int& tty_fd) {
    ::close(tty_fd);
    tty_fd = -1;
    return false;
}

// Too few descriptors to run: the one line that says so. True when the limit is enough.
bool EnoughDescriptors(char* why, std::size_t why_size) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= static_cast<rlim_t>(TerminalMachine::kDescriptorsNeeded)) {
        return true;
    }
    std::snprintf(why, why_size, "too few file descriptors (ulimit -n is %llu; kestro1 needs %d)",
                  static_cast<unsigned long long>(limit.rlim_cur),
                  TerminalMachine::kDescriptorsNeeded);
    return false;
}

// The reason for a descriptor that could not be had: the limit when it is the cause.
void DescriptorFailure(const char* what, char* why, std::size_t why_size) {
    if (errno == EMFILE || errno == ENFILE) {
        std::snprintf(why, why_size, "too few file descriptors: %s: %s", what,
                      std::strerror(errno));
    } else {
        std::snprintf(why, why_size, "no terminal: %s: %s", what, std::strerror(errno));
    }
}

bool LocaleIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

bool TerminalMachine::take_terminal(char* why, std::size_t why_size) {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        std::snprintf(why, why_size, "no terminal: TERM is not set");
        return false;
    }
    // A script run in the background of the terminal leaves the terminal to the foreground.
    if (script_ && ::tcgetpgrp(tty_fd_) != ::getpgrp()) {
        std::snprintf(why, why_size, "no terminal: in the background");
        return false;
    }

    // Look at the terminal's description first, without touching the terminal: a type without
    // cursor addressing (dumb, hard copy) cannot show the screen.
    int setup_error = 0;
    if (setupterm(term, tty_fd_, &setup_error) != OK) {
        std::snprintf(why, why_size, "no terminal: unknown terminal type \"%s\"", term);
        return false;
    }
    const bool addressable = HasCap("cup") && HasCap("clear") && tigetflag("hc") != 1 &&
                             tigetflag("gn") != 1;
    if (!addressable) {
        del_curterm(cur_term);
        std::snprintf(why, why_size, "no terminal: terminal type \"%s\" cannot address the cursor",
                      term);
        return false;
    }
    // The description stays loaded: every string the program sends is taken from it once, here.
    have_saved_modes_ = tcgetattr(tty_fd_, &saved_modes_) == 0;
    if (have_saved_modes_) {
        program_modes_ = ProgramModes(saved_modes_, !script_);
        tcsetattr(tty_fd_, TCSADRAIN, &program_modes_);
    }
    tty_session_ = ::tcgetsid(tty_fd_);
    terminal_ = true;
    return true;
}

bool TerminalMachine::open(char* why, std::size_t why_size) {
    // Before anything is opened, so that a closed standard input is not taken for one of ours.
    bool stdin_open = true;
    script_ = KeysFromStandardInput(stdin_open);
    keys_fd_ = stdin_open ? STDIN_FILENO : -1;
    if (::getcwd(start_directory_, sizeof start_directory_) == nullptr) {
        std::snprintf(start_directory_, sizeof start_directory_, ".");
    }
    // Drive C: is this directory as it is now, whatever is put at its path later.
    start_directory_fd_ = ::open(".", DirectoryOpenFlags());

    // Too few descriptors to run is refused before anything is opened: a run that cannot make
    // its signal pipe or open its files would only half work.
    if (!EnoughDescriptors(why, why_size)) return false;
    tty_fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_fd_ < 0) {
        if (errno == EMFILE || errno == ENFILE) {
            DescriptorFailure("/dev/tty", why, why_size);
            return false;
        }
        if (!script_) {
            std::snprintf(why, why_size, "no terminal: %s", std::strerror(errno));
            return false;
        }
    }
    // The signal pipe and its handlers, before the terminal is taken over.
    if (!signals_.install()) {
        DescriptorFailure("the signal pipe", why, why_size);
        return tty_fd_ >= 0 ? GiveBackTerminal(tty_fd_) : false;
    }
    if (tty_fd_ >= 0 && !take_terminal(why, why_size)) {
        if (!script_) return GiveBackTerminal(tty_fd_);
        // A script's picture needs no terminal: with none that can show it, it stays in video
        // memory.
        (void)GiveBackTerminal(tty_fd_);
    }
    if (!script_) keys_fd_ = tty_fd_;
    open_ = true;
    unicode_ = LocaleIsUtf8();
    if (!terminal_) {
        input_.emplace(keys_fd_, key_table_, unicode_, EscDelayFromEnvironment());
        if (keys_fd_ < 0) end_of_keys();
        return true;
    }

    // NO_COLOR set and not empty (no-color.org): the looks of a terminal without colours.
    const char* no_color = std::getenv("NO_COLOR");
    const bool use_colors = no_color == nullptr || *no_color == '\0';
    const GlyphChoice glyph_choice = GlyphChoiceFromEnvironment();
    GlyphSet glyphs = GlyphSet::Ascii;
    if (unicode_)
        glyphs = glyph_choice == GlyphChoice::Narrow ? GlyphSet::Narrow : GlyphSet::Unicode;
    output_.start(tty_fd_, ReadTerminalStrings(use_colors), glyphs);
    plan_ = output_.plan();
    read_size();

    if (plan_.monochrome) {
        display_ = DisplayType::MONOHERC;
    } else if (rows_ >= 50) {
        display_ = DisplayType::VGA;
    } else if (rows_ >= 43) {
        display_ = DisplayType::EGA;
    } else {
        display_ = DisplayType::CGA;
    }

    // The keys: this terminal's sequences, decoded with the ESC delay, in keypad transmit mode
    // and with bracketed paste where terminfo has it.
    AddTerminfoKeys(key_table_, CapString);
    input_.emplace(keys_fd_, key_table_, unicode_, EscDelayFromEnvironment());
    if (keys_fd_ < 0) end_of_keys();
    modes_.prepare(output_.strings(), CapString);
    send(modes_.input_on());
    crash_guard_.install(tty_fd_, have_saved_modes_ ? &saved_modes_ : nullptr, modes_.crash_exit());

    // The alternate screen; the first frame clears all of it in the look of attribute 7, like
    // the PC screen around the picture.
    output_.enter();
    // Asked only where the terminal's answer comes back as the keys do: a script's keys come
    // from standard input, and the terminal's input is not read.
    if (unicode_ && !script_ && glyph_choice == GlyphChoice::FindOut) find_ambiguous_width();
    return true;
}

void TerminalMachine::find_ambiguous_width() {
    const std::string question = WidthQuestion(output_.strings());
    if (question.empty()) return;  // a terminal that cannot say
    output_.flush();               // the alternate screen first: the character is drawn there
    const auto answer = AskCursorAfterFrameCharacter(tty_fd_, *input_, question,
                                                     kWidthAnswerWaitMs);
    if (answer) take_width_answer(*answer);
}

void TerminalMachine::take_width_answer(const CursorReport& answer) {
    if (AmbiguousWidthOf(answer) != AmbiguousWidth::Wide) return;
    if (output_.glyphs() != GlyphSet::Unicode) return;
    output_.set_glyphs(GlyphSet::Narrow);
    if (last_rows_ > 0) repaint();  // an answer that came late: the picture again, narrow
}

TerminalMachine::~TerminalMachine() {
    if (terminal_) restore_terminal();
    if (cur_term != nullptr) del_curterm(cur_term);
    if (tty_fd_ >= 0) ::close(tty_fd_);
    if (start_directory_fd_ >= 0) ::close(start_directory_fd_);
}

// --- Screen ----------------------------------------------------------------------------------------

void TerminalMachine::read_size() {
    winsize size{};
    if (::ioctl(tty_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        cols_ = size.ws_col;
        return;
    }
    // No size from the terminal driver: the terminal's description says it.
    const int described_rows = tigetnum("lines"), described_cols = tigetnum("cols");
    rows_ = described_rows > 0 ? described_rows : 24;
    cols_ = described_cols > 0 ? described_cols : 80;
}

void TerminalMachine::present(const Picture& picture) {
    if (!open_) return;
    // Kept also with no terminal: the picture is video memory only then.
    // Only the rows written since the last picture are copied; the copy is what a resize shows.
    const bool same_height = picture.rows == last_rows_;
    for (int r = 0; r < picture.rows; ++r) {
        if (same_height && !picture.changed_rows.has(r)) continue;
        std::copy_n(picture.cells + r * kScreenColumns, kScreenColumns, last_[r]);
    }
    last_rows_ = picture.rows;
    cursor_row_ = picture.cursor_row;
    cursor_col_ = picture.cursor_col;
    cursor_ = picture.cursor;
    if (!terminal_) return;
    output_.present(last_picture(same_height ? picture.changed_rows : RowSet::all()), rows_, cols_);
}

Picture TerminalMachine::last_picture(RowSet changed_rows) const {
    return Picture{&last_[0][0], last_rows_, cursor_row_, cursor_col_, cursor_, changed_rows};
}

void TerminalMachine::repaint() {
    if (!terminal_) return;
    output_.repaint_all();
    output_.present(last_picture(RowSet::all()), rows_, cols_);
}

void TerminalMachine::beep() {
    if (terminal_) output_.ring_bell();
}

void TerminalMachine::note_failure(std::string_view text) {
    // At the terminal the user saw the line; a script's run leaves it on standard error.
    if (!script_) return;
    notes_ += "kestro1: ";
    notes_ += text;
    notes_ += '\n';
}

// --- Keyboard --------------------------------------------------------------------------------------

void TerminalMachine::note_signals() {
    bool resized = false, continued = false;
    while (const int signal_number = signals_.take()) {
        if (signal_number == SIGINT) {
            input_->push(HostKey{0, true});
        } else if (signal_number == SIGWINCH) {
            resized = true;
        } else if (signal_number == SIGCONT) {
            continued = true;
        } else if (signal_number == SIGTSTP) {
            suspend();
            continued = true;
        } else if (SignalPipe::ends_program(signal_number) && halt_signal_ == 0) {
            halt_signal_ = signal_number;
        }
    }
    if (halt_signal_ != 0) return;  // the program ends: nothing more to show
    if (continued) {
        resume();
    } else if (resized) {
        resize();
    }
}

void TerminalMachine::take_signals() {
    note_signals();
    if (halt_signal_ != 0) throw ProgramHalt{128 + halt_signal_};
}

bool TerminalMachine::keep_waiting() {
    if (!open_) return true;
    (void)poll_once(-1, 0);
    return halt_signal_ == 0;
}

std::uint8_t TerminalMachine::printer_status() {
    const std::uint8_t status = printer_.status();
    take_signals();  // a signal that came while the printer was asked ends the program now
    return status;
}

int TerminalMachine::printer_write(const char* bytes, std::size_t n) {
    const int result = printer_.write(bytes, n);
    note_output_to(printer_.device_fd());  // a printer that is the terminal
    return result;
}

int TerminalMachine::printer_end_job(std::string_view title) {
    const int result = printer_.end_job(title);
    take_signals();
    return result;
}

void TerminalMachine::take_terminal_input() {
    if (keys_ended_) return;
    if (!input_->take(MonotonicMilliseconds())) {
        if (script_) {
            end_of_keys();
        } else if (halt_signal_ == 0) {
            // The terminal is gone (end of input, its other side closed): the program ends as
            // SIGHUP ends it, whatever the signal mask let through.
            halt_signal_ = SIGHUP;
        }
    }
    if (input_->take_bells() > 0) beep();  // a character code page 437 does not have
    if (const auto answer = input_->take_cursor_report()) take_width_answer(*answer);
}

void TerminalMachine::end_of_keys() {
    input_->finish();  // what waited for more bytes is decided now: none will come
    keys_ended_ = true;
}

bool TerminalMachine::read_host_key(HostKey& key, bool wait) {
    if (!open_) return false;
    // After a wait that nothing ended but its time-out there is nothing to take: whatever comes
    // now ends the next wait at once.
    if (!quiet_) {
        note_signals();
        take_terminal_input();
        take_signals();
    }
    if (input_->empty() && wait) {
        if (keys_ended_) {
            // The script's keys are all taken: the wait takes Esc (the prompt cancels, the
            // error line goes, the calendar leaves), and never a key more than it asks for.
            key = HostKey{kEscKeyWord, false};
            return true;
        }
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        wait_once(-1, MillisecondsToNextSecond(now));
    }
    return input_->pop(key);
}

void TerminalMachine::resize() {
    if (!terminal_) return;
    read_size();
    repaint();
}

void TerminalMachine::suspend() {
    if (terminal_) {
        send(modes_.input_off());
        output_.leave();
        if (have_saved_modes_) tcsetattr(tty_fd_, TCSADRAIN, &saved_modes_);
    }
    signals_.stop();
}

void TerminalMachine::resume() {
    if (!terminal_) return;
    // The shell may have set its own modes while the program was stopped (SIGSTOP gives the
    // program no word of it): raw and without echo again, the alternate screen, the key modes.
    if (have_saved_modes_) tcsetattr(tty_fd_, TCSADRAIN, &program_modes_);
    send(modes_.input_on());
    output_.enter();  // the alternate screen again, the next frame drawn in full
    resize();
}

// --- Clock, standard output, files -----------------------------------------------------------------

ClockReading TerminalMachine::now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return ClockReadingOf(now);
}

// With no terminal showing the picture, standard output is a stream like any other: the sheet
// goes there byte for byte, never into a picture nobody sees.
bool TerminalMachine::stdout_is_terminal() const {
    return terminal_ && ::isatty(STDOUT_FILENO) == 1;
}

bool TerminalMachine::is_our_terminal(int fd) const {
    // The session a terminal belongs to names it, whichever device file it was opened by.
    return terminal_ && fd >= 0 && ::isatty(fd) == 1 && ::tcgetsid(fd) == tty_session_;
}

void TerminalMachine::note_output_to(int fd) {
    const int write_errno = errno;  // the write's error stays the caller's to read
    if (is_our_terminal(fd)) output_.repaint_all();
    errno = write_errno;
}

ssize_t TerminalMachine::stdout_write(const char* bytes, std::size_t n) {
    return write_when_ready(STDOUT_FILENO, bytes, n);
}

ssize_t TerminalMachine::file_write(int fd, const void* bytes, std::size_t n) {
    return write_when_ready(fd, bytes, n);
}

int TerminalMachine::file_sync(int fd) { return ::fsync(fd); }

int TerminalMachine::file_close(int fd) { return ::close(fd); }

int TerminalMachine::file_rename(int dir_fd, const char* from, const char* to, bool replace) {
    return RenameInDirectory(dir_fd, from, to, replace);
}

// A descriptor that may block (a pipe, a FIFO, a device) is given at most PIPE_BUF bytes once
// poll says it has room: a pipe with room takes that many without blocking. A regular file takes
// the whole write, as the file layer expects of a disk.
ssize_t TerminalMachine::write_when_ready(int fd, const void* bytes, std::size_t n) {
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const std::size_t size = regular || n <= PIPE_BUF ? n : PIPE_BUF;
    for (;;) {
        if (!regular) (void)wait_writable(fd, -1);
        const ssize_t written = ::write(fd, bytes, size);
        // Standard output may have come non-blocking from the shell: wait again, never fail.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (!regular) note_output_to(fd);  // the sheet on the terminal itself
        return written;
    }
}

// --- Waiting for output ----------------------------------------------------------------------------

bool TerminalMachine::wait_writable(int fd, int timeout_ms) {
    const std::int64_t start = MonotonicMilliseconds();
    for (;;) {
        int wait_ms = -1;
        if (timeout_ms >= 0) {
            const std::int64_t left = timeout_ms - (MonotonicMilliseconds() - start);
            wait_ms = left > 0 ? static_cast<int>(left) : 0;
        }
        if (wait_once(fd, wait_ms)) return true;
        if (timeout_ms >= 0 && MonotonicMilliseconds() - start >= timeout_ms) return false;
    }
}

bool TerminalMachine::poll_once(int out_fd, int timeout_ms) {
    // A lone ESC waiting for its delay wakes the wait when the delay is over.
    const std::optional<std::int64_t> deadline = keys_ended_ ? std::nullopt : input_->deadline_ms();
    if (deadline) {
        const std::int64_t until = *deadline - MonotonicMilliseconds();
        const int capped = until > 0 ? static_cast<int>(until) : 0;
        if (timeout_ms < 0 || capped < timeout_ms) timeout_ms = capped;
    }
    // The keys (none once a script's have ended), the signals, room on out_fd, and for a script
    // shown on the terminal the terminal's hang-up alone (events 0: it is not read).
    const int hangup_fd = script_ && terminal_ ? tty_fd_ : -1;
    pollfd fds[4] = {{keys_ended_ ? -1 : keys_fd_, POLLIN, 0},
                     {signals_.read_fd(), POLLIN, 0},
                     {out_fd, POLLOUT, 0},
                     {hangup_fd, 0, 0}};
    const int ready = ::poll(fds, 4, timeout_ms);
    if (ready < 0) {
        for (pollfd& fd : fds) fd.revents = 0;  // interrupted by a signal: the pipe tells which
    }
    // Only the time-out ended it (no key, signal or hang-up, no ESC waiting for its delay).
    quiet_ = ready == 0 && !deadline;
    if (quiet_) return false;
    if ((fds[3].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && halt_signal_ == 0)
        halt_signal_ = SIGHUP;  // the terminal the picture was on is gone
    note_signals();
    take_terminal_input();  // a terminal's hang-up is noted as SIGHUP, a script's end as such
    // An error or hang-up on out_fd counts too: the write that follows reports it.
    return out_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) != 0;
}

bool TerminalMachine::wait_once(int out_fd, int timeout_ms) {
    const bool writable = poll_once(out_fd, timeout_ms);
    take_signals();
    return writable;
}

void TerminalMachine::send(std::string_view bytes) {
    if (terminal_) (void)WriteAll(tty_fd_, bytes.data(), bytes.size());
}

// --- Ending ----------------------------------------------------------------------------------------

void TerminalMachine::restore_terminal() {
    if (!terminal_) return;
    send(modes_.input_off());
    output_.leave();
    // The modes exactly as found.
    if (have_saved_modes_) tcsetattr(tty_fd_, TCSADRAIN, &saved_modes_);
    terminal_ = false;
}

void TerminalMachine::leave(const Picture& last, const Ending& ending) {
    if (!open_) return;
    open_ = false;
    // Nothing here asks for memory: the program may end because there is none left. The keys
    // not read are let go first, which gives back what a flood of them took.
    if (input_) input_->drop_keys();
    printer_.abandon_job();  // a job the program did not finish is not handed on
    if (terminal_) {
        restore_terminal();
        // The alternate screen is gone: the last picture is written again on the normal screen,
        // so it stays there as DOS left it, and the final text follows below it.
        try {
            output_.leave_picture(last, rows_, cols_, ending.final_text);
        } catch (const std::bad_alloc&) {
            // The room set aside for it did not do (a terminal whose strings the program expands
            // through terminfo): the final text alone, on a line of its own.
            (void)WriteAll(tty_fd_, "\r\n", 2);
            (void)WriteAll(tty_fd_, ending.final_text.data(), ending.final_text.size());
        }
    } else {
        // No picture to leave it under: the report or "^C" is standard error's, never standard
        // output's, which may carry the sheet.
        WriteToStandardError(ending.final_text);
    }
    WriteToStandardError(notes_);
}

}  // namespace platform::terminal
