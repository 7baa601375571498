// LPT1 of the host. The device is opened at the first write, not at start-up: the program opens
// LST in every mode, and a machine without a printer must not carry a pending error into the next
// I/O check.
#include "platform/terminal/printer_port.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/lp.h>
#endif

namespace platform::terminal {

namespace {

constexpr std::uint8_t kReady = 0x90;          // not busy, selected
constexpr std::uint8_t kNothingThere = 0x28;   // out of paper, I/O error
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

PrinterPort::~PrinterPort() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint8_t PrinterPort::status() {
    const Target target = FindTarget();
    if (target.path == nullptr) return kNothingThere;
    struct stat info {};
    if (::stat(target.path, &info) != 0) return kNothingThere;
    if (target.named && (S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode))) return kReady;
    if (!S_ISCHR(info.st_mode)) return kNothingThere;
    if (fd_ >= 0) return DeviceStatus(fd_);
    // A short-lived descriptor that never waits, only to ask the port.
    const int fd = ::open(target.path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kNothingThere;
    const std::uint8_t status = DeviceStatus(fd);
    ::close(fd);
    return status;
}

int PrinterPort::open() { return 0; }  // the device is opened by the first write

int PrinterPort::write(const char* bytes, std::size_t n) {
    if (n == 0) return 0;
    if (fd_ < 0) {
        const Target target = FindTarget();
        if (target.path == nullptr) return kGeneralFailure;
        struct stat info {};
        const bool exists = ::stat(target.path, &info) == 0;
        const bool to_file = target.named && (!exists || S_ISREG(info.st_mode));
        const int flags = to_file ? (O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC) : (O_WRONLY | O_CLOEXEC);
        do {
            fd_ = ::open(target.path, flags, 0666);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) return CriticalErrorOf(errno);
    }
    while (n > 0) {
        const ssize_t written = ::write(fd_, bytes, n);
        if (written < 0) {
            if (errno == EINTR) continue;
            return CriticalErrorOf(errno);
        }
        if (written == 0) return kWriteFault;
        bytes += written;
        n -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace platform::terminal
