#include "host/lpt1/printer_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/environment_number.h"
#include "host/host_io.h"
#include "host/host_lookup.h"
#include "host/lpt1/lpt1_choice.h"
#include "host/steady_clock.h"

#ifdef __linux__
#include <linux/lp.h>
#endif

namespace platform::lpt1 {

namespace {

constexpr std::uint8_t kReady = 0x90;         // not busy, selected
constexpr std::uint8_t kNothingThere = 0x28;  // out of paper, I/O error
constexpr std::uint8_t kBusyTimedOut = 0x09;  // busy, I/O error, time-out
constexpr int kOutOfPaper = 159;
constexpr int kWriteFault = 160;
constexpr int kGeneralFailure = 162;

// How often a printer that takes nothing is asked again while the program waits for it.
constexpr int kRetryMs = 100;

// Opens entry `name` of directory `dir_fd` for output without blocking: the descriptor, or -1
// with errno (ENXIO for a FIFO without a reader). A printer file is created when missing and
// appended to. The name is the entry the lookup found: a link put there since is not followed.
int OpenTarget(int dir_fd, const char* name, bool printer_file) {
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW |
                      (printer_file ? (O_APPEND | O_CREAT) : 0);
    int fd = -1;
    do {
        fd = ::openat(dir_fd, name, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// True when the reader of a FIFO has gone (poll reports an error on the writing end).
bool ReaderGone(int fd) {
    pollfd state{fd, POLLOUT, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

// True when a FIFO's pipe holds less than it can (a write then takes at least a byte); false for
// a full pipe, and where the pipe's size cannot be asked.
bool PipeHasRoom(int fd) {
#ifdef F_GETPIPE_SZ
    int queued = 0;
    const int size = fcntl(fd, F_GETPIPE_SZ);
    return size > 0 && ::ioctl(fd, FIONREAD, &queued) == 0 && queued < size;
#else
    (void)fd;
    return false;
#endif
}

int CriticalErrorOf(int error) {
    switch (error) {
        case ENOSPC: return kOutOfPaper;
        case EIO: return kWriteFault;
        default: return kGeneralFailure;
    }
}

#ifdef __linux__
// The port's status lines as the BIOS reports them: error and acknowledge are active low on the
// port, busy is inverted by the hardware, so the register bit already means "not busy".
std::uint8_t BiosStatusOf(int lines) {
    std::uint8_t status = 0;
    if (!(lines & LP_PERRORP)) status |= 0x08;
    if (lines & LP_PSELECD) status |= 0x10;
    if (lines & LP_POUTPA) status |= 0x20;
    if (!(lines & LP_PACK)) status |= 0x40;
    if (lines & LP_PBUSY) status |= 0x80;
    return status;
}

// The device's printer lines; a device that has none (ENOTTY, EINVAL) answers `without_lines`.
std::uint8_t DeviceStatus(int fd, std::uint8_t without_lines) {
    int lines = 0;
    if (::ioctl(fd, LPGETSTATUS, &lines) == 0) return BiosStatusOf(lines);
    return errno == ENOTTY || errno == EINVAL ? without_lines : kNothingThere;
}
#else
std::uint8_t DeviceStatus(int, std::uint8_t without_lines) {
    return without_lines;
}  // no printer lines here
#endif

}  // namespace

PrinterPort::PrinterPort(PortWait& wait, int timeout_ms)
    : wait_(wait), timeout_ms_(timeout_ms), cups_(wait) {}

PrinterPort::~PrinterPort() { close_job(); }

int PrinterPort::open() { return 0; }

void PrinterPort::close_port() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void PrinterPort::close_job() {
    close_port();
    dir_.reset();
    job_.clear();
    chosen_ = false;
    in_job_ = false;
}

void PrinterPort::choose() {
    close_job();
    chosen_ = true;
    kind_ = Kind::None;
    named_ = false;
    path_.clear();
    dir_.reset();
    const Lpt1Setting setting = ReadLpt1Setting();
    switch (setting.kind) {
        case Lpt1Setting::Kind::CupsName:
            kind_ = Kind::Cups;
            (void)cups_.look_up(setting.value);  // a destination not found is a printer not there
            return;
        case Lpt1Setting::Kind::Path:
            named_ = true;
            path_ = setting.value;
            break;
        case Lpt1Setting::Kind::Unset:
            if (cups_.look_up("")) {
                kind_ = Kind::Cups;
                return;
            }
            if (const char* device = FirstPrinterDevice()) path_ = device;
            break;
    }
    if (path_.empty()) return;
    // Links are followed as an export follows them: in a sticky world-writable directory (/tmp)
    // only the user's own and the directory owner's, so a link another user planted there never
    // sends the sheet to a file or device of the user's.
    FoundEntry found = FindHostPath(path_);
    if (found.dos_error != 0) return;  // not there
    dir_ = std::move(found.dir);
    std::memcpy(name_, found.name, sizeof name_);
    const mode_t mode = found.facts.mode;
    if (!found.exists) {
        if (named_) kind_ = Kind::File;  // a printer file, created when it is opened
    } else if (S_ISCHR(mode)) {
        kind_ = Kind::Device;
    } else if (S_ISFIFO(mode) && named_) {
        kind_ = Kind::Fifo;
    } else if (S_ISREG(mode) && named_) {
        kind_ = Kind::File;
    }
}

std::uint8_t PrinterPort::status() {
    if (!in_job_) choose();
    if (kind_ == Kind::Cups) return cups_.status();
    return path_status();
}

std::uint8_t PrinterPort::path_status() {
    switch (kind_) {
        case Kind::None:
        case Kind::Cups: return kNothingThere;
        case Kind::Device: {
            if (fd_ >= 0) return DeviceStatus(fd_, named_ ? kReady : kNothingThere);
            // A short-lived descriptor that never waits, only to ask the port.
            const int fd = OpenTarget(dir_.get(), name_, false);
            if (fd < 0) return kNothingThere;
            const std::uint8_t status = DeviceStatus(fd, named_ ? kReady : kNothingThere);
            ::close(fd);
            return status;
        }
        case Kind::Fifo: return fifo_status();
        case Kind::File:
            // Opened now and kept for the job: the file can be written, and exists from here on.
            if (fd_ < 0) fd_ = OpenTarget(dir_.get(), name_, true);
            return fd_ >= 0 ? kReady : kNothingThere;
    }
    return kNothingThere;
}

// A reader that has gone is no printer: the FIFO is opened afresh, which finds out whether another
// reader is there. Without one the printer is not there.
std::uint8_t PrinterPort::fifo_status() {
    if (fd_ >= 0 && ReaderGone(fd_)) close_port();
    if (fd_ < 0) fd_ = OpenTarget(dir_.get(), name_, false);
    if (fd_ < 0) return kNothingThere;
    if (!wait_for_room()) return kBusyTimedOut;
    if (!ReaderGone(fd_)) return kReady;
    close_port();  // the reader left while the printer was waited for
    return kNothingThere;
}

int PrinterPort::write(const char* bytes, std::size_t n) {
    if (n == 0) return 0;
    if (!chosen_) choose();
    in_job_ = true;
    if (kind_ == Kind::Cups) {
        job_.append(bytes, n);  // sent whole when the job ends
        return 0;
    }
    if (kind_ == Kind::None) return kGeneralFailure;
    if (fd_ < 0) {
        fd_ = OpenTarget(dir_.get(), name_, kind_ == Kind::File);
        if (fd_ < 0) return CriticalErrorOf(errno);
    }
    // The time-out runs from the last byte the printer took. A write the printer does not take
    // at once waits, asked again at least every kRetryMs: poll tells of room only once a whole
    // page of a pipe is free, and a device that cannot poll says it always has room (after such
    // a word the next wait is a plain pause).
    std::int64_t deadline = MonotonicMilliseconds() + timeout_ms_;
    bool said_writable = false;
    const auto write_some = [&](const char* from, std::size_t count) -> ssize_t {
        for (;;) {
            const ssize_t written = ::write(fd_, from, count);
            if (written > 0) deadline = MonotonicMilliseconds() + timeout_ms_;
            if (written >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return written;
            const std::int64_t left = deadline - MonotonicMilliseconds();
            if (left <= 0) {
                errno = ETIMEDOUT;  // took nothing for the time-out
                return -1;
            }
            said_writable = wait_.wait_writable(
                said_writable ? -1 : fd_, static_cast<int>(std::min<std::int64_t>(left, kRetryMs)));
        }
    };
    switch (WriteAllWith(write_some, bytes, n)) {
        case WriteEnd::Done: return 0;
        case WriteEnd::Stalled: return kWriteFault;
        case WriteEnd::Failed: break;
    }
    return errno == ETIMEDOUT ? kWriteFault : CriticalErrorOf(errno);
}

bool PrinterPort::wait_for_room() {
    const std::int64_t deadline = MonotonicMilliseconds() + timeout_ms_;
    while (!PipeHasRoom(fd_)) {
        const std::int64_t left = deadline - MonotonicMilliseconds();
        if (left <= 0) return false;
        if (wait_.wait_writable(fd_, static_cast<int>(std::min<std::int64_t>(left, kRetryMs))))
            return true;
    }
    return true;
}

int PrinterPort::end_job(std::string_view title) {
    const int result = kind_ == Kind::Cups && chosen_ ? cups_.submit(title, job_) : 0;
    close_job();
    return result;
}

void PrinterPort::abandon_job() { close_job(); }

int PrinterTimeoutFromEnvironment() {
    constexpr int kLongestSeconds = 3600;
    const std::optional<int> seconds = NumberFromEnvironment("KESTRO1_LPT1_TIMEOUT",
                                                             kLongestSeconds);
    return seconds && *seconds > 0 ? *seconds * 1000 : PrinterPort::kDefaultTimeoutMs;
}

}  // namespace platform::lpt1
