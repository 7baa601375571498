#include "platform/terminal/terminal_machine.h"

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
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_entry.h"
#include "platform/host_io.h"
#include "platform/system.h"
#include "platform/terminal/normal_screen.h"
#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/terminal_strings.h"
#include "platform/terminal/wall_clock.h"

#include "platform/terminal/curses_api.h"

namespace platform::terminal {
namespace {

constexpr Cell kBlankCell{' ', 7};

SCREEN* AsScreen(void* p) { return static_cast<SCREEN*>(p); }
FILE* AsFile(void* p) { return static_cast<FILE*>(p); }

// The terminfo string capability `name`, nullptr when the terminal lacks it.
const char* CapString(const char* name) {
    const char* value = tigetstr(name);
    return value != reinterpret_cast<const char*>(-1) ? value : nullptr;
}

bool HasCap(const char* name) { return CapString(name) != nullptr; }

attr_t CursesAttrs(const Look& look) {
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.reverse) attrs |= A_REVERSE;
    if (look.underline) attrs |= A_UNDERLINE;
    return attrs;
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

bool TerminalMachine::open(char* why, std::size_t why_size) {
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
        } else {
            std::snprintf(why, why_size, "no terminal: %s", std::strerror(errno));
        }
        return false;
    }
    // The signal pipe and its handlers, before ncurses starts, so that it leaves the signals to
    // the program.
    if (!signals_.install()) {
        DescriptorFailure("the signal pipe", why, why_size);
        return GiveBackTerminal(tty_fd_);
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        std::snprintf(why, why_size, "no terminal: TERM is not set");
        return GiveBackTerminal(tty_fd_);
    }

    // Look at the terminal's description first, without touching the terminal: a type without
    // cursor addressing (dumb, hard copy) cannot show the screen.
    int setup_error = 0;
    if (setupterm(term, tty_fd_, &setup_error) != OK) {
        std::snprintf(why, why_size, "no terminal: unknown terminal type \"%s\"", term);
        return GiveBackTerminal(tty_fd_);
    }
    const bool addressable = HasCap("cup") && HasCap("clear") && tigetflag("hc") != 1 &&
                             tigetflag("gn") != 1;
    del_curterm(cur_term);
    if (!addressable) {
        std::snprintf(why, why_size, "no terminal: terminal type \"%s\" cannot address the cursor",
                      term);
        return GiveBackTerminal(tty_fd_);
    }

    have_saved_modes_ = tcgetattr(tty_fd_, &saved_modes_) == 0;

    FILE* tty = fdopen(tty_fd_, "r+");
    if (tty == nullptr) {
        std::snprintf(why, why_size, "no terminal: %s", std::strerror(errno));
        return GiveBackTerminal(tty_fd_);
    }
    tty_file_ = tty;
    SCREEN* screen = newterm(term, tty, tty);
    if (screen == nullptr) {
        std::snprintf(why, why_size, "no terminal: cannot start terminal type \"%s\"", term);
        std::fclose(tty);
        tty_file_ = nullptr;
        tty_fd_ = -1;
        return false;
    }
    screen_ = screen;
    set_term(screen);
    open_ = true;

    raw();
    noecho();
    nonl();
    typeahead(-1);  // curses must not look at the terminal's input: the program reads it itself

    ColorCapabilities caps;
    // NO_COLOR set and not empty (no-color.org): the looks of a terminal without colours.
    const char* no_color = std::getenv("NO_COLOR");
    caps.has_colors = has_colors() && (no_color == nullptr || *no_color == '\0');
    if (caps.has_colors) {
        start_color();
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        caps.colors = COLORS;
        caps.color_pairs = COLOR_PAIRS;
    }
    plan_ = PlanColors(caps);
    for (short pair = 1; pair <= plan_.pairs_used; ++pair) {
        const PairColors colors = ColorsOfPair(pair, plan_);
        init_pair(pair, colors.foreground, colors.background);
    }
    unicode_ = LocaleIsUtf8();

    if (plan_.monochrome) {
        display_ = DisplayType::MONOHERC;
    } else if (LINES >= 50) {
        display_ = DisplayType::VGA;
    } else if (LINES >= 43) {
        display_ = DisplayType::EGA;
    } else {
        display_ = DisplayType::CGA;
    }

    // The keys: this terminal's sequences, decoded with the ESC delay, in keypad transmit mode
    // and with bracketed paste where terminfo has it.
    AddTerminfoKeys(key_table_, CapString);
    input_.emplace(tty_fd_, key_table_, unicode_, EscDelayFromEnvironment());
    modes_.prepare(ReadTerminalStrings(plan_.monochrome ? 0 : COLORS), CapString);
    send(modes_.input_on());
    crash_guard_.install(tty_fd_, have_saved_modes_ ? &saved_modes_ : nullptr, modes_.crash_exit());

    // The whole terminal in the look of attribute 7, like the PC screen around the picture.
    const Look grey = LookOfAttribute(7, plan_);
    cchar_t background;
    const wchar_t blank[2] = {L' ', L'\0'};
    setcchar(&background, blank, CursesAttrs(grey), grey.pair, nullptr);
    wbkgrnd(stdscr, &background);
    werase(stdscr);
    for (auto& row : shown_) {
        for (auto& cell : row) cell = kBlankCell;
    }
    redraw_all_ = true;
    return true;
}

TerminalMachine::~TerminalMachine() {
    if (open_) restore_terminal();
    if (screen_ != nullptr) delscreen(AsScreen(screen_));
    if (tty_file_ != nullptr) std::fclose(AsFile(tty_file_));
    if (start_directory_fd_ >= 0) ::close(start_directory_fd_);
}

// --- Screen ----------------------------------------------------------------------------------------

void TerminalMachine::draw_cell(int row, int col, const Cell& cell) {
    if (row >= LINES || col >= COLS) return;
    const Look look = LookOfAttribute(cell.attr, plan_);
    const wchar_t glyph[2] = {
        look.invisible ? L' ' : static_cast<wchar_t>(GlyphOf(cell.ch, unicode_)), L'\0'};
    cchar_t cc;
    setcchar(&cc, glyph, CursesAttrs(look), look.pair, nullptr);
    mvwadd_wch(stdscr, row, col, &cc);  // ERR in the bottom-right cell, which is drawn all the same
}

void TerminalMachine::present(const Picture& picture) {
    if (!open_) return;
    for (int r = 0; r < kMaxScreenRows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
            last_[r][c] = r < picture.rows ? picture.cells[r * kScreenColumns + c] : kBlankCell;
        }
    }
    last_rows_ = picture.rows;
    cursor_row_ = picture.cursor_row;
    cursor_col_ = picture.cursor_col;
    cursor_ = picture.cursor;
    show_last_picture();
}

void TerminalMachine::repaint() {
    werase(stdscr);
    clearok(curscr, TRUE);
    redraw_all_ = true;
    show_last_picture();
}

// Draws the kept picture through the row fit; only cells that differ from what the terminal
// shows go out. The row under the size notice is drawn again in full once the notice goes.
void TerminalMachine::show_last_picture() {
    const Picture picture{&last_[0][0], last_rows_, cursor_row_, cursor_col_, cursor_};
    fit_ = FitRows(picture, LINES, COLS);
    const int notice_row = fit_.notice ? LINES - 1 : -1;
    for (int r = 0; r < kMaxScreenRows; ++r) {
        if (r == notice_row) {
            row_stale_[r] = true;
            continue;
        }
        const int from = fit_.picture_row(r);
        for (int c = 0; c < kScreenColumns; ++c) {
            const Cell want = from >= 0 ? last_[from][c] : kBlankCell;
            if (!redraw_all_ && !row_stale_[r] && want == shown_[r][c]) continue;
            shown_[r][c] = want;
            draw_cell(r, c, want);
        }
        row_stale_[r] = false;
    }
    redraw_all_ = false;
    if (notice_row >= 0) draw_size_notice(notice_row);
    place_cursor();
    wrefresh(stdscr);
}

void TerminalMachine::draw_size_notice(int row) {
    char notice[96];
    std::snprintf(notice, sizeof notice,
                  " kestro1 needs a terminal of %d x %d; this one is %d x %d ", kScreenColumns,
                  last_rows_, COLS, LINES);
    wattr_set(stdscr, A_REVERSE, 0, nullptr);
    mvwaddnstr(stdscr, row, 0, notice, COLS);
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    wclrtoeol(stdscr);
}

// A hidden cursor is left wherever the update ends (leaveok), so a clock tick sends only its digits;
// the visibility goes out only when it changes.
void TerminalMachine::place_cursor() {
    int visibility = 1;
    switch (cursor_) {
        case CursorShape::Hidden: visibility = 0; break;
        case CursorShape::Underline: visibility = 1; break;
        case CursorShape::Block: visibility = 2; break;
    }
    if (visibility != cursor_set_) {
        curs_set(visibility);
        cursor_set_ = visibility;
    }
    leaveok(stdscr, visibility == 0 ? TRUE : FALSE);
    if (visibility == 0) return;
    int row = fit_.terminal_row(cursor_row_ - 1);
    int col = cursor_col_ - 1;
    if (row >= LINES) row = LINES - 1;
    if (col >= COLS) col = COLS - 1;
    wmove(stdscr, row < 0 ? 0 : row, col < 0 ? 0 : col);
}

void TerminalMachine::beep() {
    if (open_) ::beep();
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

int TerminalMachine::printer_end_job(std::string_view title) {
    const int result = printer_.end_job(title);
    take_signals();
    return result;
}

void TerminalMachine::take_terminal_input() {
    // The terminal is gone (end of input, its other side closed): the program ends as SIGHUP
    // ends it, whatever the signal mask let through.
    if (!input_->take(MonotonicMilliseconds()) && halt_signal_ == 0) halt_signal_ = SIGHUP;
    if (input_->take_bells() > 0) beep();  // a character code page 437 does not have
}

bool TerminalMachine::read_host_key(HostKey& key, bool wait) {
    if (!open_) return false;
    note_signals();
    take_terminal_input();
    take_signals();
    if (input_->empty() && wait) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        wait_once(-1, MillisecondsToNextSecond(now));
    }
    return input_->pop(key);
}

void TerminalMachine::resize() {
    winsize size{};
    if (::ioctl(tty_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    repaint();
}

void TerminalMachine::suspend() {
    send(modes_.input_off());
    endwin();
    if (have_saved_modes_) tcsetattr(tty_fd_, TCSADRAIN, &saved_modes_);
    signals_.stop();
}

void TerminalMachine::resume() {
    // The shell may have set its own modes while the program was stopped (SIGSTOP gives the
    // program no word of it): raw and without echo again, the alternate screen, the key modes.
    reset_prog_mode();
    send(modes_.alternate_screen());
    send(modes_.input_on());
    cursor_set_ = -1;  // the cursor's visibility goes out again
    resize();
}

// --- Clock, standard output, files -----------------------------------------------------------------

ClockReading TerminalMachine::now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return ClockReadingOf(now);
}

bool TerminalMachine::stdout_is_terminal() const { return ::isatty(STDOUT_FILENO) == 1; }

ssize_t TerminalMachine::stdout_write(const char* bytes, std::size_t n) {
    return write_when_ready(STDOUT_FILENO, bytes, n);
}

ssize_t TerminalMachine::file_write(int fd, const void* bytes, std::size_t n) {
    return write_when_ready(fd, bytes, n);
}

int TerminalMachine::file_sync(int fd) { return ::fsync(fd); }

int TerminalMachine::file_close(int fd) { return ::close(fd); }

int TerminalMachine::file_rename(int dir_fd, const char* from, const char* to) {
    return ::renameat(dir_fd, from, dir_fd, to);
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
    const std::int64_t deadline = input_->deadline_ms();
    if (deadline >= 0) {
        const std::int64_t until = deadline - MonotonicMilliseconds();
        const int capped = until > 0 ? static_cast<int>(until) : 0;
        if (timeout_ms < 0 || capped < timeout_ms) timeout_ms = capped;
    }
    pollfd fds[3] = {{tty_fd_, POLLIN, 0}, {signals_.read_fd(), POLLIN, 0}, {out_fd, POLLOUT, 0}};
    if (::poll(fds, out_fd >= 0 ? 3 : 2, timeout_ms) < 0) {
        for (pollfd& fd : fds) fd.revents = 0;  // interrupted by a signal: the pipe tells which
    }
    note_signals();
    take_terminal_input();  // a hang-up is noted as SIGHUP
    // An error or hang-up on out_fd counts too: the write that follows reports it.
    return out_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) != 0;
}

bool TerminalMachine::wait_once(int out_fd, int timeout_ms) {
    const bool writable = poll_once(out_fd, timeout_ms);
    take_signals();
    return writable;
}

void TerminalMachine::send(std::string_view bytes) {
    (void)WriteAll(tty_fd_, bytes.data(), bytes.size());
}

// --- Ending ----------------------------------------------------------------------------------------

void TerminalMachine::restore_terminal() {
    send(modes_.input_off());
    curs_set(1);
    endwin();
    // The modes exactly as found, whatever ncurses thought the shell's modes were.
    if (have_saved_modes_) tcsetattr(tty_fd_, TCSADRAIN, &saved_modes_);
    open_ = false;
}

void TerminalMachine::leave(const Picture& last, const Ending& ending) {
    if (!open_) return;
    printer_.abandon_job();  // a job the program did not finish is not handed on
    const int rows = LINES;
    const int cols = COLS;
    restore_terminal();
    // ncurses' screen is gone with endwin: the last picture is written again on the normal screen,
    // so it stays there as DOS left it, and the final text follows at its cursor.
    WritePictureToNormalScreen(tty_fd_, last, ReadTerminalStrings(plan_.monochrome ? 0 : COLORS),
                               plan_, unicode_, rows, cols, ending.final_text);
}

}  // namespace platform::terminal
