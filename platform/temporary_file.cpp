#include "platform/temporary_file.h"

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

#include "platform/dos_errors.h"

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
    const std::string_view base = target_name.substr(0, kMaxBaseInName);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const int len = std::snprintf(temp_name, sizeof temp_name, ".%.*s%.*s%ld-%0*llx",
                                      static_cast<int>(base.size()), base.data(),
                                      static_cast<int>(kMark.size()), kMark.data(),
                                      static_cast<long>(::getpid()), kRandomDigits,
                                      static_cast<unsigned long long>(RandomBits()));
        if (len < 0 || static_cast<std::size_t>(len) >= sizeof temp_name) break;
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

void RemoveStaleTemporaries(int dir_fd, const StaleTemporaries& noted) {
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
