#include "host/temporary_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos_errors.h"

namespace platform {
namespace {

constexpr std::string_view kMark = ".kestro1-tmp-";
constexpr std::size_t kMaxBaseInName = 200;  // leaves room for the rest within 255 bytes
constexpr std::time_t kStaleAfterSeconds = 60;
constexpr int kCreateAttempts = 100;
constexpr int kRandomDigits = 16;  // hexadecimal: 64 bits nobody can work out in advance

// Reads the decimal digits at the front of `text` into `value`; false when there are none.
bool TakeNumber(std::string_view& text, long& value) {
    std::size_t n = 0;
    value = 0;
    while (n < text.size() && n < 10 && text[n] >= '0' && text[n] <= '9') {
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    text.remove_prefix(n);
    return n > 0;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// 64 random bits from the system's source. Where it has none, the clock and the process make do:
// such a name is still one nobody sees before it exists.
std::uint64_t RandomBits() {
    std::uint64_t bits = 0;
    if (::getentropy(&bits, sizeof bits) == 0) return bits;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^
           static_cast<std::uint64_t>(now.tv_sec) ^ (static_cast<std::uint64_t>(::getpid()) << 44);
}

bool ProcessIsGone(long pid) {
    if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// True when `name` has the form of our temporary files; `pid` is then the run that made it. The
// part after the process id is random (hexadecimal digits; runs before had a count there).
bool IsTemporaryName(std::string_view name, long& pid) {
    if (name.size() < 2 || name.front() != '.') return false;
    const std::size_t mark = name.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    std::string_view rest = name.substr(mark + kMark.size());
    if (!TakeNumber(rest, pid) || rest.empty() || rest.front() != '-') return false;
    rest.remove_prefix(1);
    return !rest.empty() && rest.size() <= kRandomDigits &&
           std::all_of(rest.begin(), rest.end(), IsHexDigit);
}

// Draws a fresh temporary name for `target_name` into `name`; false when it cannot be made.
bool DrawName(std::string_view target_name, char (&name)[kMaxHostName]) {
    const std::string_view base = target_name.substr(0, kMaxBaseInName);
    const int len = std::snprintf(
        name, sizeof name, ".%.*s%.*s%ld-%0*llx", static_cast<int>(base.size()), base.data(),
        static_cast<int>(kMark.size()), kMark.data(), static_cast<long>(::getpid()), kRandomDigits,
        static_cast<unsigned long long>(RandomBits()));
    return len > 0 && static_cast<std::size_t>(len) < sizeof name;
}

constexpr std::size_t kProcPathSize = 32;

// The /proc link of descriptor `fd`, through which an unnamed file is reached.
bool ProcPathOf(int fd, char (&path)[kProcPathSize]) {
    const int len = std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return len > 0 && static_cast<std::size_t>(len) < sizeof path;
}

bool IsSmallDirectory(int dir_fd) {
    EntryFacts dir;
    return ReadFacts(dir_fd, "", dir) && dir.size <= kSmallDirectorySize;
}

}  // namespace

void NoteIfTemporary(StaleTemporaries& noted, std::string_view name) {
    long pid = 0;
    if (noted.count >= kMaxStaleNoted || name.size() >= kMaxHostName || !IsTemporaryName(name, pid))
        return;
    std::memcpy(noted.names[noted.count], name.data(), name.size());
    noted.names[noted.count][name.size()] = '\0';
    ++noted.count;
}

int CreateTemporary(int dir_fd, std::string_view target_name, mode_t mode,
                    char (&temp_name)[kMaxHostName], int& dos_code) {
    for (int attempt = 0; attempt < kCreateAttempts && DrawName(target_name, temp_name);
         ++attempt) {
        const int fd = ::openat(dir_fd, temp_name,
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            dos_code = DosErrorOf(errno);
            temp_name[0] = '\0';
            return -1;
        }
    }
    temp_name[0] = '\0';
    dos_code = kDosAccessDenied;
    return -1;
}

int OpenUnnamedFile(int dir_fd, mode_t mode) {
#ifdef O_TMPFILE
    return ::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)dir_fd;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int HoldUnnamed(int fd) {
#if defined(O_TMPFILE) && defined(O_PATH)
    char path[kProcPathSize];
    if (!ProcPathOf(fd, path)) return -1;
    return ::open(path, O_PATH | O_CLOEXEC);
#else
    (void)fd;
    return -1;
#endif
}

int LinkUnnamedFile(int held_fd, int dir_fd, const char* to) {
    // The documented way to name an unnamed file for any user: its /proc link, followed.
    char path[kProcPathSize];
    if (!ProcPathOf(held_fd, path)) {
        errno = EBADF;
        return -1;
    }
    return ::linkat(AT_FDCWD, path, dir_fd, to, AT_SYMLINK_FOLLOW);
}

int LinkUnderTemporaryName(Machine& machine, int held_fd, int dir_fd, std::string_view target_name,
                           char (&temp_name)[kMaxHostName]) {
    for (int attempt = 0; attempt < kCreateAttempts && DrawName(target_name, temp_name);
         ++attempt) {
        if (machine.file_link(held_fd, dir_fd, temp_name) == 0) return 0;
        if (errno != EEXIST) break;
    }
    const int saved = errno;
    temp_name[0] = '\0';
    errno = saved;
    return -1;
}

void RemoveStaleTemporaries(int dir_fd, StaleTemporaries& noted, bool named_temporary) {
    if (!noted.searched && (named_temporary || IsSmallDirectory(dir_fd))) {
        noted.count = 0;
        (void)ForEachEntry(dir_fd,
                           [&noted](std::string_view name) { NoteIfTemporary(noted, name); });
    }
    const std::time_t now = std::time(nullptr);
    for (int i = 0; i < noted.count; ++i) {
        const char* name = noted.names[i];
        long pid = 0;
        EntryFacts facts;
        if (!IsTemporaryName(name, pid) || !ReadFacts(dir_fd, name, facts)) continue;
        if (!S_ISREG(facts.mode) || facts.uid != ::geteuid() ||
            now - facts.mtime < kStaleAfterSeconds)
            continue;
        if (ProcessIsGone(pid)) (void)::unlinkat(dir_fd, name, 0);
    }
}

}  // namespace platform
