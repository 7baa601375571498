#include "terminal/terminal_machine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <new>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/file_replace.h"
#include "host/host_entry.h"
#include "host/host_io.h"
#include "host/scan_codes.h"
#include "host/steady_clock.h"
#include "host/temporary_file.h"
#include "terminal/terminal_glyphs.h"
#include "terminal/terminal_output.h"
#include "terminal/terminal_strings.h"
#include "terminal/wall_clock.h"
#include "terminal/width_probe.h"

#include "terminal/terminfo_api.h"

namespace platform::terminal {
namespace {

// A capability of the loaded description, read in place (see ReadTerminalStrings).
bool Has(const char* capability) { return !TerminfoAbsent(capability); }

// The program's terminal modes, made from the modes found: each byte as typed (no line editing,
// no echo, no flow control, carriage return kept), as curses' raw, noecho and nonl set them, and
// each byte shown as written: no output processing, so the frames stay exact whatever capitals,
// carriage return or tab settings the user left on (and the line discipline need not look at each
// byte of a frame). The terminal's suspend character (Ctrl-Z) still stops the job, as in a shell.
// Ctrl-C and Ctrl-\ come as bytes, Ctrl-C being Ctrl-Break in its place among the keys; when the
// keys come from a script instead, the terminal's Ctrl-C and Ctrl-\ keep their signals, the only
// way they reach the program then. Nothing typed or shown is dropped when the signal comes.
termios ProgramModes(const termios& found, bool keys_from_terminal) {
    termios modes = found;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_lflag |= static_cast<tcflag_t>(ISIG | NOFLSH);
    if (keys_from_terminal) {
        modes.c_cc[VINTR] = _POSIX_VDISABLE;
        modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    }
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

constexpr std::uint16_t kEscKeyWord = KeyWordOf(kScanEsc, kCharEsc);

// Standard input is no terminal: the keys come from it. A closed standard input gives none.
bool KeysFromStandardInput(bool& open) {
    open = true;
    if (::isatty(STDIN_FILENO) == 1) return false;
    open = errno != EBADF;  // isatty's one question also tells a closed descriptor
    return true;
}

// `text` on standard error, its CR LF line ends as LF.
void WriteToStandardError(std::string_view text) {
    std::string line;
    for (const char c : text) {
        if (c != '\r') line += c;
    }
    (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

// The terminal's modes set at once. The bytes written before them were processed in the modes of
// their write (the line discipline does so as it takes them): waiting for the terminal to read
// them (TCSADRAIN) would change nothing but the time a start or an end takes.
void SetModes(int fd, const termios& modes) { (void)tcsetattr(fd, TCSANOW, &modes); }

// SIGTTOU held while the terminal is given back: a process in the background (killed while
// stopped, or after `bg`) sets the modes and writes without being stopped for it.
class HeldTerminalStops {
public:
    HeldTerminalStops() {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGTTOU);
        held_ = pthread_sigmask(SIG_BLOCK, &stops, &before_) == 0;
    }
    ~HeldTerminalStops() {
        if (held_) (void)pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    HeldTerminalStops(const HeldTerminalStops&) = delete;
    HeldTerminalStops& operator=(const HeldTerminalStops&) = delete;

private:
    sigset_t before_{};
    bool held_ = false;
};

// A refusal at start: the terminal is given back untouched. Returns false for open's result.
bool GiveBackTerminal(int& tty_fd) {
    ::close(tty_fd);
    tty_fd = -1;
    return false;
}

// The descriptor numbers below `below` (the limit) a quick look at the first of them covers.
constexpr int kFirstNumbersLooked = 64;

// True when the first numbers under the limit alone leave kDescriptorsNeeded free besides those
// held there, so the limit leaves at least as many: one poll with no events asks of each number
// whether it is open (POLLNVAL where it is not), without reading the list of them the system
// keeps (a directory of /proc, some 50 microseconds). False where they may not, or it cannot
// tell.
bool FirstNumbersLeaveEnough(const int (&own)[4], int below) {
    const int looked = std::min(below, kFirstNumbersLooked);
    pollfd numbers[kFirstNumbersLooked];
    for (int fd = 0; fd < looked; ++fd) numbers[fd] = pollfd{fd, 0, 0};
    if (::poll(numbers, static_cast<nfds_t>(looked), 0) < 0) return false;
    int held = 0;
    for (int fd = 0; fd < looked; ++fd) {
        const bool open = (numbers[fd].revents & POLLNVAL) == 0;
        if (open && std::find(std::begin(own), std::end(own), fd) == std::end(own)) ++held;
    }
    return looked - held >= TerminalMachine::kDescriptorsNeeded;
}

// Too few descriptors to run: the one line that says so. True when the limit leaves enough free
// besides those the process was started with holding (`start_dir_fd` is the run's own).
bool EnoughDescriptors(int start_dir_fd, char* why, std::size_t why_size) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    const int below = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
    const int own[4] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, start_dir_fd};
    if (FirstNumbersLeaveEnough(own, below)) return true;
    const int held = OpenDescriptorsBesides(own, below);
    const auto needed = static_cast<rlim_t>(TerminalMachine::kDescriptorsNeeded + held);
    if (limit.rlim_cur >= needed) return true;
    if (limit.rlim_cur < static_cast<rlim_t>(TerminalMachine::kDescriptorsNeeded)) {  // alone
        std::snprintf(
            why, why_size, "too few file descriptors (ulimit -n is %llu; kestro1 needs %d)",
            static_cast<unsigned long long>(limit.rlim_cur), TerminalMachine::kDescriptorsNeeded);
    } else {
        std::snprintf(why, why_size,
                      "too few file descriptors (ulimit -n %llu less %d held; kestro1 needs %d)",
                      static_cast<unsigned long long>(limit.rlim_cur), held,
                      TerminalMachine::kDescriptorsNeeded);
    }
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

// A terminal without colours is a monochrome adapter; with colours a CGA below 43 rows, an EGA
// from 43 rows and a VGA from 50.
DisplayType DisplayOf(const ColorPlan& plan, int rows) {
    if (plan.monochrome) return DisplayType::MONOHERC;
    if (rows >= 50) return DisplayType::VGA;
    if (rows >= 43) return DisplayType::EGA;
    return DisplayType::CGA;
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
    if (setupterm(term, tty_fd_, &setup_error) != kTerminfoOk) {
        std::snprintf(why, why_size, "no terminal: unknown terminal type \"%s\"", term);
        return false;
    }
    const bool addressable = Has(cursor_address) && Has(clear_screen) && hard_copy != 1 &&
                             generic_type != 1;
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
        SetModes(tty_fd_, program_modes_);
    }
    tty_session_ = ::tcgetsid(tty_fd_);
    terminal_ = true;
    return true;
}

bool TerminalMachine::claim_host(char* why, std::size_t why_size) {
    // Before anything is opened, so that a closed standard input is not taken for one of ours.
    bool stdin_open = true;
    script_ = KeysFromStandardInput(stdin_open);
    keys_fd_ = stdin_open ? STDIN_FILENO : -1;
    char start_directory[PATH_MAX];
    if (::getcwd(start_directory, sizeof start_directory) != nullptr) {
        start_directory_ = start_directory;
    }
    // Drive C: is this directory as it is now, whatever is put at its path later.
    start_directory_fd_ = ::open(".", DirectoryOpenFlags());

    // Too few descriptors to run is refused before anything is opened: a run that cannot make
    // its signal pipe or open its files would only half work.
    if (!EnoughDescriptors(start_directory_fd_, why, why_size)) return false;
    tty_fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_fd_ < 0 && (errno == EMFILE || errno == ENFILE)) {
        DescriptorFailure("/dev/tty", why, why_size);
        return false;
    }
    // A script's run needs no terminal.
    if (tty_fd_ < 0 && !script_) {
        std::snprintf(why, why_size, "no terminal: %s", std::strerror(errno));
        return false;
    }
    // The signal pipe and its handlers, before the terminal is taken over.
    if (!signals_.install()) {
        DescriptorFailure("the signal pipe", why, why_size);
        return tty_fd_ >= 0 ? GiveBackTerminal(tty_fd_) : false;
    }
    return true;
}

bool TerminalMachine::open(char* why, std::size_t why_size) {
    if (!claim_host(why, why_size)) return false;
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
        start_keys();
        return true;
    }
    const GlyphChoice glyph_choice = GlyphChoiceFromEnvironment();
    start_screen(glyph_choice);
    start_keys();
    enter_program_modes();
    // Asked only where the terminal's answer comes back as the keys do: a script's keys come
    // from standard input, and the terminal's input is not read. It goes out with the first
    // frame.
    if (unicode_ && !script_ && glyph_choice != GlyphChoice::Ordinary) {
        // Empty questions: a terminal that cannot say.
        auto ask = [this](const std::string& question, Question kind) {
            if (question.empty()) return;
            width_question_ += question;
            questions_[questions_asked_++] = kind;
        };
        if (glyph_choice == GlyphChoice::FindOut) {
            ask(WidthQuestion(output_.strings()), Question::AmbiguousWidth);
        }
        // Asked only where a wide answer to the other can come, or the glyphs are narrow already.
        if (!width_question_.empty() || glyph_choice == GlyphChoice::Narrow) {
            ask(LineDrawingQuestion(output_.strings()), Question::LineDrawing);
        }
    }
    return true;
}

void TerminalMachine::start_screen(GlyphChoice glyph_choice) {
    // NO_COLOR set and not empty (no-color.org): the looks of a terminal without colours.
    const char* no_color = std::getenv("NO_COLOR");
    const bool use_colors = no_color == nullptr || *no_color == '\0';
    // Glyphs one cell wide asked for: the look-alikes, until the terminal shows its line-drawing
    // set to be one cell wide.
    one_cell_glyphs_ = glyph_choice == GlyphChoice::Narrow;
    const GlyphSet glyphs = unicode_ && !one_cell_glyphs_ ? GlyphSet::Unicode : GlyphSet::Ascii;
    output_.start(tty_fd_, ReadTerminalStrings(use_colors), glyphs);
    // Every write to the terminal waits through the one wait, so a terminal that stops reading
    // (a stalled link) never holds off a signal: the writes do not block.
    const int flags = ::fcntl(tty_fd_, F_GETFL);
    if (flags >= 0) (void)::fcntl(tty_fd_, F_SETFL, flags | O_NONBLOCK);
    output_.wait_through(waiter_);
    plan_ = output_.plan();
    read_size();
    display_ = DisplayOf(plan_, rows_);
}

void TerminalMachine::start_keys() {
    // The keys: the sequences of the terminal the picture is on, decoded with the ESC delay.
    if (terminal_) key_table_.add_terminfo_keys_when_used(TerminfoString);
    input_.emplace(keys_fd_, key_table_, unicode_, EscDelayFromEnvironment());
    watch_ctrl_break(input_->ctrl_break_flag());
    // A script shown on the terminal does not read it, but its hang-up still ends the program.
    waiter_.start(*input_, keys_fd_, script_, script_ && terminal_ ? tty_fd_ : -1, *this);
}

void TerminalMachine::enter_program_modes() {
    // Keypad transmit mode, and bracketed paste where terminfo has it: sent with the first frame,
    // as is all the start writes, in one write.
    modes_.prepare(output_.strings(), TerminfoExtendedString);  // BE and BD
    output_.set_aside(modes_.input_off().size());  // the way out sends them with its picture
    output_.queue(modes_.input_on());
    crash_guard_.install(tty_fd_, have_saved_modes_ ? &saved_modes_ : nullptr, modes_.crash_exit());
    // The alternate screen; the first frame clears all of it in the look of attribute 7, like
    // the PC screen around the picture.
    output_.enter();
}

void TerminalMachine::ask_ambiguous_width() {
    // In front of the frame: the character is drawn on the alternate screen, where the frame's
    // clearing covers it at once.
    output_.queue(width_question_);
    width_question_.clear();
    width_asked_ms_ = MonotonicMilliseconds();
    input_->expect_cursor_report(width_asked_ms_ + kLateAnswerMs, questions_asked_);
}

void TerminalMachine::await_width_answer() {
    if (width_asked_ms_ < 0) return;
    const std::int64_t until = width_asked_ms_ + kWidthAnswerWaitMs;
    try {
        // The keys typed meanwhile are the program's. What is drawn next (the picture left on
        // the normal screen, or shown again after a stop) has the glyphs the answers ask for.
        // The turns are counted too, so a clock that stands still cannot hold the program up.
        // An ending signal that comes meanwhile (a second one, when one began the ending) ends
        // the wait at once.
        const int endings = waiter_.endings_taken();
        for (int turn = 0; turn < 64 && width_answer_awaited(); ++turn) {
            if (const auto answer = input_->take_cursor_report()) {
                (void)take_width_answer(*answer);
            } else if (!waiter_.wait_for_input_until(until) || waiter_.endings_taken() != endings) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // No room for the keys read with it: the terminal is handed back without waiting more.
    }
    width_asked_ms_ = -1;  // waited for once
}

bool TerminalMachine::take_width_answer(const CursorReport& answer) {
    if (questions_answered_ >= questions_asked_) return false;
    const Question question = questions_[questions_answered_++];
    // All answered: nothing to wait for at the end.
    if (questions_answered_ == questions_asked_) width_asked_ms_ = -1;
    if (question == Question::AmbiguousWidth) {
        if (AmbiguousWidthOf(answer) != AmbiguousWidth::Wide) return false;
        if (output_.glyphs() != GlyphSet::Unicode) return false;
        one_cell_glyphs_ = true;
        output_.set_glyphs(GlyphSet::Ascii);  // until the line-drawing set shows one cell wide
        return true;
    }
    if (!one_cell_glyphs_ || output_.glyphs() != GlyphSet::Ascii) return false;
    if (!LineDrawingIsNarrow(answer, output_.strings())) return false;
    output_.set_glyphs(GlyphSet::Narrow);
    return true;
}

TerminalMachine::~TerminalMachine() {
    if (terminal_) restore_terminal();
    if (process_ending_) return;  // the description and the descriptors go with the process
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
    // Only the rows written since the last picture are copied, each run of them at once; the
    // copy is what a resize shows.
    const bool same_height = picture.rows == last_rows_;
    const auto copied = [&](int r) { return !same_height || picture.changed_rows.has(r); };
    for (int r = 0; r < picture.rows;) {
        if (!copied(r)) {
            ++r;
            continue;
        }
        int end = r + 1;
        while (end < picture.rows && copied(end)) ++end;
        std::copy_n(picture.cells + r * kScreenColumns, (end - r) * kScreenColumns, last_[r]);
        r = end;
    }
    last_rows_ = picture.rows;
    cursor_row_ = picture.cursor_row;
    cursor_col_ = picture.cursor_col;
    cursor_ = picture.cursor;
    if (!terminal_) return;
    if (!width_question_.empty()) ask_ambiguous_width();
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

// --- Printer LPT1 ----------------------------------------------------------------------------------

std::uint8_t TerminalMachine::printer_status() {
    const std::uint8_t status = printer_.status();
    // A signal that came while the printer was asked ends the program now.
    waiter_.take_signals();
    return status;
}

int TerminalMachine::printer_write(const char* bytes, std::size_t n) {
    const int result = printer_.write(bytes, n);
    note_output_to(printer_.device_fd());  // a printer that is the terminal
    return result;
}

int TerminalMachine::printer_end_job(std::string_view title) {
    const int result = printer_.end_job(title);
    waiter_.take_signals();
    return result;
}

// --- Keyboard --------------------------------------------------------------------------------------

bool TerminalMachine::read_host_key(HostKey& key, bool wait) {
    if (!open_) return false;
    // After a wait that nothing ended but its time-out there is nothing to take: whatever comes
    // now ends the next wait at once. An ending signal taken meanwhile (while a write waited
    // for room) ends the program before another queued key is taken.
    if (waiter_.last_wait_timed_out()) {
        waiter_.take_signals();
    } else {
        waiter_.take_what_came();
    }
    if (input_->empty() && wait) {
        if (waiter_.keys_ended()) {
            // The script's keys are all taken: the wait takes Esc (the prompt cancels, the
            // error line goes, the calendar leaves), and never a key more than it asks for.
            key = HostKey{kEscKeyWord, false};
            return true;
        }
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        waiter_.wait_for_keys(MillisecondsToNextSecond(now));
    }
    return input_->pop(key);
}

void TerminalMachine::resized() {
    if (!terminal_) return;
    read_size();
    repaint();
}

void TerminalMachine::keys_read() {
    // A character code page 437 does not have.
    if (input_->take_bells() > 0) beep();
    // The first frame went out with the questions: on a terminal that drew its frame characters
    // two cells wide, the picture again in glyphs one cell wide.
    bool other_glyphs = false;
    while (const auto answer = input_->take_cursor_report()) {
        other_glyphs = take_width_answer(*answer) || other_glyphs;
    }
    if (other_glyphs && last_rows_ > 0) repaint();
}

void TerminalMachine::stop() {
    if (terminal_) {
        queue_leaving();  // in one write
        output_.flush();
        if (have_saved_modes_) SetModes(tty_fd_, saved_modes_);
        handed_back_ = true;
    }
    signals_.stop();
}

void TerminalMachine::continued() {
    if (!terminal_) return;
    handed_back_ = false;
    // The shell may have set its own modes while the program was stopped (SIGSTOP gives the
    // program no word of it): raw and without echo again, the alternate screen, the key modes.
    if (have_saved_modes_) SetModes(tty_fd_, program_modes_);
    output_.queue(modes_.input_on());  // sent with the frame
    // The alternate screen again, the next frame drawn in full.
    output_.enter();
    resized();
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

int TerminalMachine::file_open_unnamed(int dir_fd, mode_t mode) {
    return OpenUnnamedFile(dir_fd, mode);
}

int TerminalMachine::file_link(int held_fd, int dir_fd, const char* to) {
    return LinkUnnamedFile(held_fd, dir_fd, to);
}

// A descriptor that may block (a pipe, a FIFO, a device) is given at most PIPE_BUF bytes once
// poll says it has room: a pipe with room takes that many without blocking. A regular file takes
// the whole write, as the file layer expects of a disk.
ssize_t TerminalMachine::write_when_ready(int fd, const void* bytes, std::size_t n) {
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const std::size_t size = regular || n <= PIPE_BUF ? n : PIPE_BUF;
    for (;;) {
        if (!regular) (void)waiter_.wait_writable(fd, -1);
        const ssize_t written = ::write(fd, bytes, size);
        // Standard output may have come non-blocking from the shell: wait again, never fail.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (!regular) note_output_to(fd);  // the sheet on the terminal itself
        return written;
    }
}

// --- Ending ----------------------------------------------------------------------------------------

void TerminalMachine::restore_terminal() {
    if (!terminal_) return;
    const HeldTerminalStops held;
    if (!handed_back_) {
        queue_leaving();
        output_.flush();
    }
    restore_modes();
}

void TerminalMachine::queue_leaving() {
    await_width_answer();  // the shell gets the terminal without it
    output_.queue(modes_.input_off());
    output_.queue_leave();
}

void TerminalMachine::restore_modes() {
    // The modes exactly as found; a terminal handed back at a stop is the shell's already (the
    // program ends from the background, killed while stopped).
    if (have_saved_modes_ && !handed_back_) SetModes(tty_fd_, saved_modes_);
    terminal_ = false;
}

int TerminalMachine::exit_status(int exit_code) const {
    const int signal_number = waiter_.ending_signal();
    return signal_number != 0 ? 128 + signal_number : exit_code;
}

void TerminalMachine::leave(const Picture& last, const Ending& ending) {
    if (!open_) return;
    open_ = false;
    // Nothing here asks for memory: the program may end because there is none left. The keys
    // not read are let go first, which gives back what a flood of them took.
    if (input_) input_->drop_keys();
    printer_.abandon_job();  // a job the program did not finish is not handed on
    if (terminal_ && handed_back_) {
        // Ended while stopped (TERM and CONT, as the shell's kill sends them): the terminal was
        // handed back at the stop and is the shell's; nothing more goes to it.
        restore_modes();
    } else if (terminal_) {
        // From the background too (a run killed after SIGSTOP) the modes are put back, and the
        // picture left, without the stop that SIGTTOU would bring.
        const HeldTerminalStops held;
        // The alternate screen left, then the last picture written again on the normal screen,
        // so it stays there as DOS left it, and the final text below it: one write. The shell's
        // modes come back after it.
        queue_leaving();
        try {
            output_.leave_picture(last, rows_, cols_, ending.final_text);
        } catch (const std::bad_alloc&) {
            // The room set aside for it did not do (a terminal whose strings the program expands
            // through terminfo): the final text alone, on a line of its own.
            output_.flush();
            (void)WriteAll(tty_fd_, "\r\n", 2);
            (void)WriteAll(tty_fd_, ending.final_text.data(), ending.final_text.size());
        }
        restore_modes();
    } else {
        // No picture to leave it under: the report or "^C" is standard error's, never standard
        // output's, which may carry the sheet.
        WriteToStandardError(ending.final_text);
    }
    WriteToStandardError(notes_);
}

}  // namespace platform::terminal
