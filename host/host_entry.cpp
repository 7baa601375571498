/*
 * Reads the facts of host entries, owns and holds descriptors, and tells which descriptor numbers
 * are taken and whether the process may act as any owner. What the system offers is chosen at
 * compile time, with a plainer way where it is lacking. Failures are told through errno, so
 * OwnedFd leaves errno as it was when it closes. The lookup reads an entry by name, holds it, then
 * reads the held descriptor with an empty name to see that both are the same entry.
 */
#include "host/host_entry.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>  // IWYU pragma: keep (SYS_capget, as syscall(2) says)
#include <sys/sysmacros.h>
#endif

namespace platform {

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
    // `other` gives its descriptor up before the old one here is closed, so no number ever has two
    // owners.
    if (this != &other) reset(other.release());
    return *this;
}

int OwnedFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void OwnedFd::reset(int fd) {
    if (fd_ >= 0) {
        const int saved = errno;  // closing a descriptor we only read through changes no outcome
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

int DirectoryOpenFlags() {
#if defined(O_PATH)
    return O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
    return O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
    return O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
}

bool ReadFacts(int dir_fd, const char* name, EntryFacts& facts) {
#if defined(STATX_BASIC_STATS) && defined(STATX_ATTR_IMMUTABLE)
    // statx reports the inode flags with the rest, without opening the entry.
    const int flags = AT_SYMLINK_NOFOLLOW | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    struct statx sx {};
    if (::statx(dir_fd, name, flags, STATX_BASIC_STATS, &sx) != 0) return false;
    facts.mode = sx.stx_mode;
    facts.uid = sx.stx_uid;
    facts.gid = sx.stx_gid;
    // Joined into one dev_t, since SameEntry compares device numbers as well as inodes.
    facts.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    facts.ino = sx.stx_ino;
    facts.mtime = static_cast<std::time_t>(sx.stx_mtime.tv_sec);
    facts.size = static_cast<off_t>(sx.stx_size);
    // A file system that does not report these flags leaves the bits clear, so false does not
    // prove that a rename is allowed.
    facts.immutable_or_append_only = (sx.stx_attributes &
                                      (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0;
#else
    struct stat st {};
    const int read = name[0] == '\0' ? ::fstat(dir_fd, &st)
                                     : ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW);
    if (read != 0) return false;
    facts.mode = st.st_mode;
    facts.uid = st.st_uid;
    facts.gid = st.st_gid;
    facts.dev = st.st_dev;
    facts.ino = st.st_ino;
    facts.mtime = st.st_mtime;
    facts.size = st.st_size;
    facts.immutable_or_append_only = false;
#endif
    return true;
}

OwnedFd HoldEntry(int dir_fd, const char* name) {
#ifdef O_PATH
    // O_PATH needs no read permission on the entry and does not wait for a FIFO's other end; with
    // O_NOFOLLOW a link is held itself.
    return OwnedFd(::openat(dir_fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
#else
    (void)dir_fd;
    (void)name;
    // The lookup goes on without a held entry on this errno alone; another one ends it with an
    // error.
    errno = EOPNOTSUPP;
    return OwnedFd();
#endif
}

namespace {

bool IsOpen(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

bool IsOwn(int fd, const int (&own)[4]) {
    for (const int o : own)
        if (o == fd) return true;
    return false;
}

}  // namespace

int OpenDescriptorsBesides(const int (&own)[4], int below) {
    int open = 0;
    // Where the system lists them, the list says; its own descriptor is not counted.
    if (DIR* list = ::opendir("/proc/self/fd")) {
        const int list_fd = ::dirfd(list);
        while (const dirent* entry = ::readdir(list)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            // "." and ".." have no digits, so strtol stops at their start and they are skipped.
            if (end == entry->d_name || *end != '\0' || fd == list_fd || fd >= below) continue;
            if (!IsOwn(static_cast<int>(fd), own)) ++open;
        }
        ::closedir(list);
        return open;
    }
    // Else each descriptor below a bound is asked; beyond it, nothing is held at start.
    constexpr int kMostAsked = 1024;
    // With `below` 4096, only 0 to 1023 are asked.
    for (int fd = 0; fd < below && fd < kMostAsked; ++fd)
        if (!IsOwn(fd, own) && IsOpen(fd)) ++open;
    return open;
}

bool MayActAsAnyOwner() {
#ifdef __linux__
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
    // The rights lie in 32-bit words: CAP_FOWNER is 3, so word 0 is tested with mask 8.
    return (data[CAP_FOWNER / 32].effective & (1U << (CAP_FOWNER % 32))) != 0;
#else
    return ::geteuid() == 0;
#endif
}

}  // namespace platform
