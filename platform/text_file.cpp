// platform::TextFile: the kit's output text file over the DOS path mapping.
//
// A regular file is never written in place: REWRITE creates a temporary file beside the target
// (".<name>.kestro1-<pid>-<n>", created exclusively, with the replaced file's mode, or 0666 less
// the umask for a new file) and CLOSE renames it over the target once every byte is written,
// synced and closed. A symbolic link is followed, so the file it points to is replaced and the
// link itself stays. A failed write or close removes the temporary file at once and leaves the
// target as it was. Replacing a file this way gives it a new inode: other hard links to the old
// file keep the old content.
//
// An existing file that may not be written, or whose directory may not be written, fails REWRITE
// with 5: a file or directory without any write bit counts as read-only also for root.
// A FIFO is opened without blocking, so a FIFO without a reader fails REWRITE with 5 instead of
// hanging the program; it is then written blocking, like any other device.
#include "platform/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_errors.h"
#include "platform/dos_path.h"
#include "platform/host_io.h"
#include "platform/system.h"
#include "platform/txcrt.h"

namespace platform {
namespace {

constexpr int kMaxSymlinkHops = 40;

// Copies `text` into `out` (NUL-terminated); false when it does not fit.
bool copy_path(char (&out)[kMaxHostPath], std::string_view text) {
    if (text.size() >= kMaxHostPath) return false;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return true;
}

// The directory part of `path` ("." when it has none, "/" for the root).
std::string_view directory_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string_view base_name_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Follows `path` through symbolic links to the entry they finally name (which may not exist).
// Returns 0 or a DOS code.
int resolve_symlinks(char (&path)[kMaxHostPath]) {
    for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
        struct stat st {};
        if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        char link[kMaxHostPath];
        const ssize_t n = readlink(path, link, sizeof link - 1);
        if (n < 0) return DosErrorOf(errno);
        const std::string_view destination(link, static_cast<std::size_t>(n));
        if (destination.empty()) return kDosPathNotFound;
        if (destination.front() == '/') {
            if (!copy_path(path, destination)) return kDosPathNotFound;
            continue;
        }
        char joined[kMaxHostPath];
        const std::string_view dir = directory_of(path);
        const int len = std::snprintf(joined, sizeof joined, "%.*s/%.*s", static_cast<int>(dir.size()),
                                      dir.data(), static_cast<int>(destination.size()), destination.data());
        if (len < 0 || static_cast<std::size_t>(len) >= sizeof joined) return kDosPathNotFound;
        std::memcpy(path, joined, static_cast<std::size_t>(len) + 1);
    }
    return kDosPathNotFound;  // too many links, as ELOOP
}

bool has_write_bits(const struct stat& st) { return (st.st_mode & 0222) != 0; }

// 0 when a file may be created or replaced in directory `dir`, else the DOS code.
int check_directory_writable(std::string_view dir) {
    char path[kMaxHostPath];
    if (!copy_path(path, dir)) return kDosPathNotFound;
    struct stat st {};
    if (stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? kDosPathNotFound : DosErrorOf(errno);
    if (!S_ISDIR(st.st_mode)) return kDosPathNotFound;
    if (!has_write_bits(st) || access(path, W_OK | X_OK) != 0) return kDosAccessDenied;
    return 0;
}

// Creates the temporary file beside `target` exclusively. Returns the descriptor or -1 with
// `dos_code` set.
int create_temporary(const char* target, mode_t mode, bool keep_mode, char (&temp)[kMaxHostPath],
                     int& dos_code) {
    const std::string_view dir = directory_of(target);
    std::string_view base = base_name_of(target);
    base = base.substr(0, 200);  // leaves room for the suffix within a file name's 255 bytes
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int len = std::snprintf(temp, sizeof temp, "%.*s/.%.*s.kestro1-%ld-%u",
                                      static_cast<int>(dir.size()),
                                      dir.data(), static_cast<int>(base.size()), base.data(),
                                      static_cast<long>(getpid()), static_cast<unsigned>(attempt));
        if (len < 0 || static_cast<std::size_t>(len) >= sizeof temp) {
            dos_code = kDosPathNotFound;
            return -1;
        }
        const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, keep_mode ? (mode & 07777) : 0666);
        if (fd >= 0) {
            if (keep_mode) (void)fchmod(fd, mode & 07777);  // the umask must not narrow the old mode
            return fd;
        }
        if (errno != EEXIST) {
            dos_code = DosErrorOf(errno);
            temp[0] = '\0';
            return -1;
        }
    }
    temp[0] = '\0';
    dos_code = kDosAccessDenied;
    return -1;
}

}  // namespace

TextFile::~TextFile() {
    // Abandoned (the program ended before CLOSE): no machine is needed to clean up.
    if (fd_ >= 0) ::close(fd_);
    if (temp_path_[0] != '\0') ::unlink(temp_path_);
}

bool TextFile::is_open() const { return kind_ != Kind::Closed && kind_ != Kind::Failed; }

void TextFile::ASSIGN(std::string_view name) { name_ = name; }

void TextFile::REWRITE() {
    if (INOUTRES() != 0) return;
    if (kind_ == Kind::Failed) kind_ = Kind::Closed;  // its error was taken: start afresh
    if (kind_ != Kind::Closed) {
        CLOSE();  // a fresh create of an open file closes it first
        if (INOUTRES() != 0) return;
    }
    Machine& machine = CurrentMachine();
    const HostPath mapped = MapDosPath(name_.view(), machine.start_directory());
    if (mapped.dos_error != 0) {
        INOUTRES() = mapped.dos_error;
        return;
    }
    used_ = 0;
    failed_code_ = 0;
    switch (mapped.target) {
        case DosTarget::StandardOutput:
            kind_ = machine.stdout_is_terminal() ? Kind::ConsoleOutput : Kind::StreamOutput;
            return;
        case DosTarget::Printer:
            if (const int code = machine.printer_open(); code != 0) {
                INOUTRES() = code;
                return;
            }
            kind_ = Kind::Printer;
            return;
        case DosTarget::NullDevice:
        case DosTarget::HostEntry:
            open_host_entry(mapped.host);
            return;
    }
}

void TextFile::open_host_entry(const char* host_path) {
    if (!copy_path(target_path_, host_path)) {
        INOUTRES() = kDosPathNotFound;
        return;
    }
    if (const int code = resolve_symlinks(target_path_); code != 0) {
        INOUTRES() = code;
        return;
    }
    struct stat st {};
    const bool exists = stat(target_path_, &st) == 0;
    if (!exists && errno != ENOENT) {
        INOUTRES() = DosErrorOf(errno);
        return;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        INOUTRES() = kDosAccessDenied;
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        open_device(target_path_);
        return;
    }
    if (exists && (!has_write_bits(st) || access(target_path_, W_OK) != 0)) {
        INOUTRES() = kDosAccessDenied;  // a read-only file
        return;
    }
    if (const int code = check_directory_writable(directory_of(target_path_)); code != 0) {
        INOUTRES() = code;
        return;
    }
    int code = 0;
    fd_ = create_temporary(target_path_, st.st_mode, exists, temp_path_, code);
    if (fd_ < 0) {
        INOUTRES() = code;
        return;
    }
    if (exists && (st.st_uid != geteuid() || st.st_gid != getegid())) {
        // Keep the owner where we may; failing to is no failure of the export.
        if (fchown(fd_, st.st_uid, st.st_gid) != 0) errno = 0;
    }
    kind_ = Kind::DiskFile;
}

void TextFile::open_device(const char* path) {
    const int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A FIFO without a reader answers ENXIO: access denied rather than a hang.
        INOUTRES() = DosErrorOf(errno);
        return;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    target_path_[0] = '\0';
    kind_ = Kind::Device;
}

void TextFile::WRITE(std::string_view text) {
    if (INOUTRES() != 0) return;
    put(text);
    end_of_write();
}

void TextFile::WRITE(long value, int width) {
    if (INOUTRES() != 0) return;
    // Digits from the right into a field padded with blanks: one put per number, since the sheet
    // writes a few hundred of them.
    char field[64];
    char* at = field + sizeof field;
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--at = '-';
    const int max_width = static_cast<int>(sizeof field);
    for (int extra = width - max_width; extra > 0; --extra) put(" ");  // fields wider than the buffer
    while (field + sizeof field - at < std::min(width, max_width)) *--at = ' ';
    put(std::string_view(at, static_cast<std::size_t>(field + sizeof field - at)));
    end_of_write();
}

void TextFile::WRITELN(std::string_view text) {
    if (INOUTRES() != 0) return;
    put(text);
    put("\r\n");
    end_of_write();
}

void TextFile::CLOSE() {
    if (INOUTRES() != 0) return;
    switch (kind_) {
        case Kind::Closed:
            INOUTRES() = kDosFileNotOpen;
            return;
        case Kind::Failed:
            INOUTRES() = failed_code_;  // the file was not written: never report success
            kind_ = Kind::Closed;
            return;
        case Kind::ConsoleOutput:
        case Kind::StreamOutput:
        case Kind::Printer:
            if (flush()) kind_ = Kind::Closed;
            return;
        case Kind::Device:
            if (!flush()) return;
            if (CurrentMachine().file_close(fd_) != 0) {
                const int code = DosErrorOf(errno);
                fd_ = -1;
                abandon(code);
                return;
            }
            fd_ = -1;
            kind_ = Kind::Closed;
            return;
        case Kind::DiskFile:
            break;
    }
    if (!flush()) return;
    if (::fsync(fd_) != 0 && errno != EINVAL) {
        abandon(DosErrorOf(errno));
        return;
    }
    const int closed = CurrentMachine().file_close(fd_);
    const int close_errno = errno;
    fd_ = -1;  // a failed close(2) has released the descriptor too
    if (closed != 0) {
        abandon(DosErrorOf(close_errno));
        return;
    }
    if (::rename(temp_path_, target_path_) != 0) {
        abandon(DosErrorOf(errno));
        return;
    }
    temp_path_[0] = '\0';
    kind_ = Kind::Closed;
}

void TextFile::put(std::string_view bytes) {
    if (kind_ == Kind::Closed || kind_ == Kind::Failed) {
        INOUTRES() = kind_ == Kind::Failed ? failed_code_ : kDosNotOpenForOutput;
        return;
    }
    while (!bytes.empty() && INOUTRES() == 0) {
        const std::size_t n = std::min(bytes.size(), sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
        if (used_ == sizeof buffer_) flush();
    }
}

// Devices (the printer, the console, a FIFO) get every write at its end, as DOS hands writes to a
// character device. A disk file and redirected standard output, which nobody watches byte by byte,
// are written a full buffer at a time and at CLOSE.
void TextFile::end_of_write() {
    if (INOUTRES() == 0 && kind_ != Kind::DiskFile && kind_ != Kind::StreamOutput) flush();
}

bool TextFile::flush() {
    if (used_ == 0) return true;
    Machine& machine = CurrentMachine();
    const std::size_t n = used_;
    used_ = 0;
    switch (kind_) {
        case Kind::ConsoleOutput:
            CONSOLE_WRITE(std::string_view(buffer_, n));
            return true;
        case Kind::Printer:
            if (const int code = machine.printer_write(buffer_, n); code != 0) {
                INOUTRES() = code;  // the printer stays open; the caller's check reports it
                return false;
            }
            return true;
        case Kind::DiskFile: {
            ssize_t written;
            do {
                written = machine.file_write(fd_, buffer_, n);
            } while (written < 0 && errno == EINTR);
            if (written < 0) {
                abandon(DosErrorOf(errno));
                return false;
            }
            if (static_cast<std::size_t>(written) < n) {
                abandon(kDosDiskFull);  // a short write to a disk file: the disk is full
                return false;
            }
            return true;
        }
        case Kind::Device:
        case Kind::StreamOutput: {
            // A pipe or device may take part of the bytes: hand it the rest until it takes none.
            const WriteEnd end = WriteAllWith(
                [this, &machine](const char* from, std::size_t count) {
                    return kind_ == Kind::Device ? machine.file_write(fd_, from, count) : machine.stdout_write(from, count);
                },
                buffer_, n);
            if (end != WriteEnd::Done) {
                abandon(end == WriteEnd::Failed ? DosErrorOf(errno) : kDosDiskFull);
                return false;
            }
            return true;
        }
        case Kind::Closed:
        case Kind::Failed:
            break;
    }
    return true;
}

// Gives the file up after a failure: the descriptor is closed, a temporary file removed (the
// target keeps what it had), and the error stays with the file.
void TextFile::abandon(int dos_code) {
    if (fd_ >= 0) {
        (void)CurrentMachine().file_close(fd_);
        fd_ = -1;
    }
    if (temp_path_[0] != '\0') {
        ::unlink(temp_path_);
        temp_path_[0] = '\0';
    }
    used_ = 0;
    failed_code_ = dos_code;
    kind_ = Kind::Failed;
    INOUTRES() = dos_code;
}

}  // namespace platform
