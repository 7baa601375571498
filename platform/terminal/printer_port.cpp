// LPT1 of the host. The device is opened at the first write (or, for a FIFO, at the first status
// test), not at start-up: the program opens LST in every mode, and a machine without a printer
// must not carry a pending error into the next I/O check. It is always opened without blocking,
// and a write the printer does not take at once waits through OutputWait.
#include "platform/terminal/printer_port.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/terminal/wall_clock.h"

#ifdef __linux__
#include <linux/lp.h>
#endif

namespace platform::terminal {

namespace {

constexpr std::uint8_t kReady = 0x90;         // not busy, selected
constexpr std::uint8_t kNothingThere = 0x28;  // out of paper, I/O error
constexpr std::uint8_t kBusyTimedOut = 0x09;  // busy, I/O error, time-out
constexpr int kOutOfPaper = 159;
constexpr int kWriteFault = 160;
constexpr int kGeneralFailure = 162;

constexpr const char* kParallelPrinter = "/dev/lp0";
constexpr const char* kUsbPrinter = "/dev/usb/lp0";

struct Target {
    const char* path = nullptr;  // nullptr: no printer at all
    bool named = false;          // chosen by KESTRO1_LPT1
};

Target FindTarget() {
    const char* setting = std::getenv("KESTRO1_LPT1");
    if (setting != nullptr && *setting != '\0') return {setting, true};
    if (::access(kParallelPrinter, F_OK) == 0) return {kParallelPrinter, false};
    if (::access(kUsbPrinter, F_OK) == 0) return {kUsbPrinter, false};
    return {};
}

// How often a printer that takes nothing is asked again while the program waits for it.
constexpr int kRetryMs = 100;

// Opens the target for output without blocking: the descriptor, or -1 with errno (ENXIO for a
// FIFO without a reader). A file named by KESTRO1_LPT1 is created when missing and appended to.
int OpenTarget(const Target& target) {
    struct stat info {};
    const bool exists = ::stat(target.path, &info) == 0;
    const bool to_file = target.named && (!exists || S_ISREG(info.st_mode));
    const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | (to_file ? (O_APPEND | O_CREAT) : 0);
    int fd = -1;
    do {
        fd = ::open(target.path, flags, 0666);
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

std::uint8_t DeviceStatus(int fd) {
    int lines = 0;
    if (::ioctl(fd, LPGETSTATUS, &lines) != 0) return kNothingThere;
    return BiosStatusOf(lines);
}
#else
std::uint8_t DeviceStatus(int) { return kNothingThere; }  // no status query on this system
#endif

}  // namespace

PrinterPort::PrinterPort(OutputWait& wait, int timeout_ms) : wait_(wait), timeout_ms_(timeout_ms) {}

PrinterPort::~PrinterPort() { close_port(); }

void PrinterPort::close_port() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::uint8_t PrinterPort::status() {
    const Target target = FindTarget();
    if (target.path == nullptr) return kNothingThere;
    struct stat info {};
    if (::stat(target.path, &info) != 0) return kNothingThere;
    if (target.named && S_ISREG(info.st_mode)) return kReady;
    if (target.named && S_ISFIFO(info.st_mode)) {
        // A reader that has gone is no printer: the FIFO is opened afresh, which finds out
        // whether another reader is there. Without one the printer is not there.
        if (fd_ >= 0 && ReaderGone(fd_)) close_port();
        if (fd_ < 0) fd_ = OpenTarget(target);
        if (fd_ < 0) return kNothingThere;
        if (!wait_for_room()) return kBusyTimedOut;
        if (!ReaderGone(fd_)) return kReady;
        close_port();  // the reader left while the printer was waited for
        return kNothingThere;
    }
    if (!S_ISCHR(info.st_mode)) return kNothingThere;
    if (fd_ >= 0) return DeviceStatus(fd_);
    // A short-lived descriptor that never waits, only to ask the port.
    const int fd = ::open(target.path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kNothingThere;
    const std::uint8_t status = DeviceStatus(fd);
    ::close(fd);
    return status;
}

int PrinterPort::open() { return 0; }

int PrinterPort::end_job(std::string_view) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return 0;
}  // the device is opened by the first write

int PrinterPort::write(const char* bytes, std::size_t n) {
    if (n == 0) return 0;
    if (fd_ < 0) {
        const Target target = FindTarget();
        if (target.path == nullptr) return kGeneralFailure;
        fd_ = OpenTarget(target);
        if (fd_ < 0) return CriticalErrorOf(errno);
    }
    // The time-out runs from the last byte the printer took.
    std::int64_t deadline = MonotonicMilliseconds() + timeout_ms_;
    bool said_writable = false;
    while (n > 0) {
        const ssize_t written = ::write(fd_, bytes, n);
        if (written > 0) {
            bytes += written;
            n -= static_cast<std::size_t>(written);
            deadline = MonotonicMilliseconds() + timeout_ms_;
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const std::int64_t left = deadline - MonotonicMilliseconds();
            if (left <= 0) return kWriteFault;  // took nothing for the time-out
            // Asked again at least every kRetryMs: poll tells of room only once a whole page of a
            // pipe is free, and a device that cannot poll says it always has room; after such a
            // word the next wait is a plain pause.
            said_writable = wait_.wait_writable(
                said_writable ? -1 : fd_, static_cast<int>(std::min<std::int64_t>(left, kRetryMs)));
            continue;
        }
        return written == 0 ? kWriteFault : CriticalErrorOf(errno);
    }
    return 0;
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

int PrinterTimeoutFromEnvironment() {
    constexpr int kLongestSeconds = 3600;
    const char* text = std::getenv("KESTRO1_LPT1_TIMEOUT");
    if (text == nullptr || *text == '\0') return PrinterPort::kDefaultTimeoutMs;
    int seconds = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return PrinterPort::kDefaultTimeoutMs;
        seconds = seconds * 10 + (*p - '0');
        if (seconds > kLongestSeconds) return PrinterPort::kDefaultTimeoutMs;
    }
    return seconds == 0 ? PrinterPort::kDefaultTimeoutMs : seconds * 1000;
}

}  // namespace platform::terminal
