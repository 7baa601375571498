// The virtual machine of in-process tests.
#include "virtual_machine/virtual_machine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "host/file_replace.h"
#include "host/host_entry.h"
#include "host/scan_codes.h"
#include "host/temporary_file.h"

namespace platform {

namespace {

// The length of a month of the Gregorian calendar, from the C++ library's calendar.
int DaysInMonth(int month, int year) {
    using namespace std::chrono;
    // The year settles the leap day: February 1992 gives 29, February 1991 gives 28. The month
    // must be 1 to 12.
    const year_month_day_last last{
        std::chrono::year{year}, month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

}  // namespace

// The cast keeps a byte such as E9h at 233, where a signed char would pass on a negative number.
std::uint16_t VirtualMachine::key_of(char c) {
    return KeyWordOfChar(static_cast<unsigned char>(c));
}

VirtualMachine::VirtualMachine(DisplayType display) : display_(display) {
    // This flag is raised by type_ctrl_break_now() and lowered by read_host_key() when the break
    // is taken.
    watch_ctrl_break(break_waiting_);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/kestro1-vm-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so the path is copied to dir_ only
    // after it succeeds.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create the virtual machine's drive C:");
    dir_ = pattern;
    dir_fd_ = ::open(dir_.c_str(), DirectoryOpenFlags());
    if (dir_fd_ < 0) throw std::runtime_error("cannot hold the virtual machine's drive C: open");
}

VirtualMachine::~VirtualMachine() {
    // A failed removal lands in this code instead of being thrown; an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    ::close(dir_fd_);
}

VirtualMachine& VirtualMachine::set_clock(const ClockReading& now) {
    clock_ = now;
    return *this;
}
VirtualMachine& VirtualMachine::set_printer_status(std::uint8_t status) {
    printer_status_ = status;
    return *this;
}
VirtualMachine& VirtualMachine::set_starts_in_font8x8(bool on) {
    font8x8_ = on;
    return *this;
}
VirtualMachine& VirtualMachine::set_stdout_is_terminal(bool on) {
    stdout_tty_ = on;
    return *this;
}
VirtualMachine& VirtualMachine::keys(std::initializer_list<std::uint16_t> words) {
    for (std::uint16_t word : words) script_.push_back(Step{Step::Kind::KeyWord, word});
    return *this;
}
VirtualMachine& VirtualMachine::type(std::string_view text) {
    for (char c : text) script_.push_back(Step{Step::Kind::KeyWord, key_of(c)});
    return *this;
}
// Queued behind the steps already in the script and without raising break_waiting_, unlike
// type_ctrl_break_now().
VirtualMachine& VirtualMachine::ctrl_break() {
    script_.push_back(Step{Step::Kind::CtrlBreak, 0});
    return *this;
}
VirtualMachine& VirtualMachine::paste(std::string_view text) {
    // Only the first character carries First: "abc" is queued as First, More, More, and an empty
    // text queues nothing.
    HostKey::Paste mark = HostKey::Paste::First;
    for (char c : text) {
        script_.push_back(Step{Step::Kind::KeyWord, key_of(c), mark});
        mark = HostKey::Paste::More;
    }
    return *this;
}
VirtualMachine& VirtualMachine::ctrl_break_after_printer_bytes(std::size_t after_bytes) {
    printer_break_after_ = after_bytes;
    return *this;
}
// Calls count from 1, since file_write() raises its counter before comparing; program_starts()
// sets that counter back to 0.
VirtualMachine& VirtualMachine::ctrl_break_at_file_write(int nth_call) {
    file_break_nth_ = nth_call;
    return *this;
}
VirtualMachine& VirtualMachine::wait_seconds(int seconds) {
    // A step of zero seconds must not enter the script: read_host_key() counts down before it
    // tests for zero.
    if (seconds > 0)
        script_.push_back(Step{Step::Kind::Seconds, static_cast<std::uint16_t>(seconds)});
    return *this;
}
// An `err` of 0 makes the chosen call a short write instead of a failed one.
VirtualMachine& VirtualMachine::fail_file_write(int nth_call, int err) {
    fail_write_nth_ = nth_call;
    fail_write_err_ = err;
    return *this;
}
VirtualMachine& VirtualMachine::fail_file_sync(int err) {
    fail_sync_err_ = err;
    return *this;
}
VirtualMachine& VirtualMachine::fail_file_rename(int err) {
    fail_rename_err_ = err;
    return *this;
}
VirtualMachine& VirtualMachine::fail_file_link(int err) {
    fail_link_err_ = err;
    return *this;
}
VirtualMachine& VirtualMachine::set_unnamed_files(bool on) {
    unnamed_files_ = on;
    return *this;
}
VirtualMachine& VirtualMachine::fail_printer_after(std::size_t after_bytes, int code) {
    printer_fail_after_ = after_bytes;
    printer_fail_code_ = code;
    return *this;
}

VirtualMachine& VirtualMachine::fail_printer_end_job(int code) {
    end_job_fail_code_ = code;
    return *this;
}

// The hook runs at the start of each waiting read, before the script is looked at, so steps it
// adds can serve that same read.
VirtualMachine& VirtualMachine::on_wait(std::function<void(VirtualMachine&)> hook) {
    on_wait_ = std::move(hook);
    return *this;
}

// Clears what the previous run left behind. The script, the clock and the failures and breaks
// asked for are not touched, so they can be set up before the run.
void VirtualMachine::program_starts() {
    printer_.clear();
    jobs_.clear();
    job_start_ = 0;
    stdout_.clear();
    final_text_.clear();
    failure_notes_.clear();
    keys_ended_ = false;
    escs_at_end_ = 0;
    beeps_ = presents_ = file_writes_ = file_syncs_ = unmarked_row_changes_ = 0;
    left_ = false;
}

void VirtualMachine::present(const Picture& picture) {
    // A row that differs from the last picture while the kit says it was not written would stay
    // stale on a terminal that redraws only the rows said to have changed.
    for (int r = 0; r < picture.rows && presents_ > 0; ++r) {
        const bool written = picture.changed_rows.has(r);
        // The row test comes first: a row the last picture did not have counts as different, and
        // the comparison never reads past the saved cells.
        const bool differs = r >= picture_.rows ||
                             !std::equal(picture.cells + r * kScreenColumns,
                                         picture.cells + (r + 1) * kScreenColumns,
                                         picture_cells_.begin() + r * kScreenColumns);
        if (differs && !written) ++unmarked_row_changes_;
    }
    picture_cells_.assign(picture.cells, picture.cells + picture.rows * kScreenColumns);
    // The copied structure still points at the caller's cells, so the pointer is then turned to
    // the machine's own copy, which the next comparison reads.
    picture_ = picture;
    picture_.cells = picture_cells_.data();
    ++presents_;
}

// Returns true with `key` filled, or false when there is no key: a poll found none, or a scripted
// second passed. An exhausted script halts the program at a waiting read, unless it is set to end
// with Esc.
bool VirtualMachine::read_host_key(HostKey& key, bool wait) {
    if (wait && on_wait_) on_wait_(*this);
    if (script_.empty()) {
        if (!wait) return false;
        if (!keys_end_with_esc_) throw ProgramHalt{kScriptEnded};
        // As a script's input at its end: every wait takes Esc, and keys_ended() says so.
        keys_ended_ = true;
        if (++escs_at_end_ > kMostEscsAtEnd) throw ProgramHalt{kScriptEnded};  // it never ends
        key = HostKey{kEsc, false};
        return true;
    }
    // A reference, so that a Seconds step can be counted down in place; the key is built from it
    // before the pop destroys it.
    Step& step = script_.front();
    switch (step.kind) {
        case Step::Kind::KeyWord:
            key = HostKey{step.value, false, step.paste};
            script_.pop_front();
            return true;
        case Step::Kind::CtrlBreak:
            key = HostKey{0, true};
            script_.pop_front();
            break_waiting_ = false;
            return true;
        case Step::Kind::Seconds:
            // Polling passes no time. Each waiting read takes one second off the step and returns
            // without a key, so wait_seconds(3) lasts three waiting reads.
            if (!wait) return false;
            advance_clock(1);
            if (--step.value == 0) script_.pop_front();
            return false;
    }
    return false;
}

// Carries run from seconds upward. One second after 23:59:59 on 31 December 1991, the day becomes
// 32 with the time at 0:00:00; the loop takes off 31, and month 13 turns into January 1992.
void VirtualMachine::advance_clock(int seconds) {
    clock_.second += seconds;
    clock_.minute += clock_.second / 60;
    clock_.second %= 60;
    clock_.hour += clock_.minute / 60;
    clock_.minute %= 60;
    clock_.day += clock_.hour / 24;
    clock_.hour %= 24;
    while (clock_.day > DaysInMonth(clock_.month, clock_.year)) {
        // The month's length must be taken off before the month moves on, or the wrong month's
        // days would be subtracted.
        clock_.day -= DaysInMonth(clock_.month, clock_.year);
        if (++clock_.month > 12) {
            clock_.month = 1;
            ++clock_.year;
        }
    }
}

void VirtualMachine::type_ctrl_break_now() {
    // At the front, so the break is the next thing read, ahead of keys already queued.
    script_.push_front(Step{Step::Kind::CtrlBreak, 0});
    break_waiting_ = true;
}

int VirtualMachine::printer_write(const char* bytes, std::size_t n) {
    // The comparison guards the unsigned subtraction. With a limit of 10 and 8 bytes held, a write
    // of 5 has room for 2: those 2 are kept and the failure code is returned.
    const std::size_t room = printer_.size() < printer_fail_after_
                                 ? printer_fail_after_ - printer_.size()
                                 : 0;
    const std::size_t taken = n <= room ? n : room;
    printer_.append(bytes, taken);
    if (printer_.size() >= printer_break_after_) {
        // Disarmed before the break is typed; otherwise each later write would type another.
        printer_break_after_ = SIZE_MAX;
        type_ctrl_break_now();
    }
    return taken == n ? 0 : printer_fail_code_;
}

int VirtualMachine::printer_end_job(std::string_view title) {
    const std::size_t start = job_start_;
    // Moved on even when the job then fails, so its bytes stay in printer_ but do not turn up in
    // the next job.
    job_start_ = printer_.size();
    if (end_job_fail_code_ != 0) return end_job_fail_code_;
    jobs_.push_back({std::string(title), printer_.substr(start)});
    return 0;
}

ssize_t VirtualMachine::stdout_write(const char* bytes, std::size_t n) {
    stdout_.append(bytes, n);
    return static_cast<ssize_t>(n);
}

ssize_t VirtualMachine::file_write(int fd, const void* bytes, std::size_t n) {
    ++file_writes_;
    // Checked before the failure, so one call can both bring the break and fail.
    if (file_writes_ == file_break_nth_) type_ctrl_break_now();
    // Equality limits the failure to that one call; a retry gets through.
    if (file_writes_ == fail_write_nth_) {
        if (fail_write_err_ != 0) {
            errno = fail_write_err_;
            return -1;
        }
        return ::write(fd, bytes, n / 2);  // a short write: half the bytes reach the file
    }
    return ::write(fd, bytes, n);
}

int VirtualMachine::file_sync(int fd) {
    ++file_syncs_;
    if (fail_sync_err_ != 0) {
        errno = fail_sync_err_;
        return -1;
    }
    return ::fsync(fd);
}

int VirtualMachine::file_close(int fd) { return ::close(fd); }

int VirtualMachine::file_rename(int dir_fd, const char* from, const char* to, bool replace) {
    // Fails before the directory is touched, so both names stay as they were.
    if (fail_rename_err_ != 0) {
        errno = fail_rename_err_;
        return -1;
    }
    return RenameInDirectory(dir_fd, from, to, replace);
}

int VirtualMachine::file_open_unnamed(int dir_fd, mode_t mode) {
    if (!unnamed_files_) {
        // The error Linux gives where a file system has no unnamed files.
        errno = EOPNOTSUPP;
        return -1;
    }
    return OpenUnnamedFile(dir_fd, mode);
}

int VirtualMachine::file_link(int held_fd, int dir_fd, const char* to) {
    if (fail_link_err_ != 0) {
        errno = fail_link_err_;
        return -1;
    }
    return LinkUnnamedFile(held_fd, dir_fd, to);
}

void VirtualMachine::leave(const Picture& last, const Ending& ending) {
    // The last picture goes through the same row check and is saved like the others.
    present(last);
    --presents_;  // leaving is not a present of its own
    final_text_.assign(ending.final_text);
    left_ = true;
}

}  // namespace platform
