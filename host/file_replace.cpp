#include "host/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include "host/dos_errors.h"

namespace platform {
namespace {

bool HasWriteBits(mode_t mode) { return (mode & 0222) != 0; }

#ifdef __linux__
constexpr const char* kAccessAcl = "system.posix_acl_access";

// The attribute calls take a path: the old file by way of its directory's descriptor.
bool ProcPathOf(int dir_fd, const char* name, char (&path)[kMaxHostName + 32]) {
    const int len = std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dir_fd, name);
    return len > 0 && static_cast<std::size_t>(len) < sizeof path;
}

int CopyExtendedAttributes(int fd, int dir_fd, const char* name) {
    char path[kMaxHostName + 32];
    if (!ProcPathOf(dir_fd, name, path)) return 0;
    const ssize_t list_size = ::llistxattr(path, nullptr, 0);
    if (list_size < 0) return 0;  // no attributes here, or no way to read them: nothing to keep
    std::vector<char> names(static_cast<std::size_t>(list_size) + 1);
    const ssize_t got = list_size == 0 ? 0 : ::llistxattr(path, names.data(), names.size());
    if (got < 0) return 0;
    bool had_acl = false;
    std::vector<char> value;
    for (const char* at = names.data(); at < names.data() + got; at += std::strlen(at) + 1) {
        const bool is_acl = std::strcmp(at, kAccessAcl) == 0;
        had_acl = had_acl || is_acl;
        const ssize_t size = ::lgetxattr(path, at, nullptr, 0);
        bool copied = false;
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size) + 1);
            const ssize_t n = ::lgetxattr(path, at, value.data(), value.size());
            copied = n >= 0 &&
                     ::fsetxattr(fd, at, value.data(), static_cast<std::size_t>(n), 0) == 0;
        }
        // Attributes of other namespaces may be the system's own (security.*) or need rights
        // the user lacks (trusted.*): they are kept where the system lets us. The ACL must be.
        if (is_acl && !copied) return kDosAccessDenied;
    }
    // A default ACL of the directory may have given the new file an ACL the old one lacked.
    if (!had_acl) (void)::fremovexattr(fd, kAccessAcl);
    return 0;
}
#endif

}  // namespace

int CheckReplaceable(int dir_fd, const char* name, const EntryFacts* old) {
    EntryFacts dir;
    if (!ReadFacts(dir_fd, "", dir)) return DosErrorOf(errno);
    if (!HasWriteBits(dir.mode) || dir.immutable_or_append_only) return kDosAccessDenied;
    if (::faccessat(dir_fd, ".", W_OK | X_OK, AT_EACCESS) != 0) return kDosAccessDenied;
    if (old == nullptr) return 0;
    if (!HasWriteBits(old->mode) || old->immutable_or_append_only) return kDosAccessDenied;
    if (::faccessat(dir_fd, name, W_OK, AT_EACCESS) != 0) return kDosAccessDenied;
    const uid_t user = ::geteuid();
    if ((dir.mode & S_ISVTX) != 0 && old->uid != user && dir.uid != user && !MayActAsAnyOwner()) {
        return kDosAccessDenied;
    }
    return 0;
}

bool SameEntry(const EntryFacts& a, const EntryFacts& b) {
    return a.dev == b.dev && a.ino == b.ino && (a.mode & S_IFMT) == (b.mode & S_IFMT);
}

int RenameInDirectory(int dir_fd, const char* from, const char* to, bool replace) {
    if (replace) return ::renameat(dir_fd, from, dir_fd, to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    if (::linkat(dir_fd, from, dir_fd, to, 0) == 0) {
        (void)::unlinkat(dir_fd, from, 0);
        return 0;
    }
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)) return -1;
    return RenameOverPlaceholder(dir_fd, from, to);
}

int RenameOverPlaceholder(int dir_fd, const char* from, const char* to) {
    // An exclusive create fails on whatever stands at the name, a link included.
    const int held = ::openat(dir_fd, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
    if (held < 0) return -1;
    EntryFacts mine;
    EntryFacts there;
    const bool have_mine = ReadFacts(held, "", mine);
    const auto still_mine = [&] {
        return have_mine && ReadFacts(dir_fd, to, there) && SameEntry(there, mine);
    };
    int renamed = -1;
    if (still_mine()) {
        renamed = ::renameat(dir_fd, from, dir_fd, to);
    } else {
        errno = EEXIST;  // someone put an entry of theirs in its place: it stays
    }
    const int saved = errno;
    if (renamed != 0 && still_mine()) (void)::unlinkat(dir_fd, to, 0);
    ::close(held);
    errno = saved;
    return renamed;
}

int CarryOverMetadata(int fd, int dir_fd, const char* name, const EntryFacts& old) {
    if (old.uid != ::geteuid() || old.gid != ::getegid()) {
        // The owner only root may give away; the group any member of it may choose.
        // Neither done: the new file keeps the writer's group, as any file the writer makes.
        if (::fchown(fd, old.uid, old.gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), old.gid) != 0) {
        }
    }
    // After the owner: a change of owner clears the set-id bits.
    (void)::fchmod(fd, old.mode & 07777);
#ifdef __linux__
    return CopyExtendedAttributes(fd, dir_fd, name);
#else
    (void)dir_fd;
    (void)name;
    return 0;
#endif
}

}  // namespace platform
