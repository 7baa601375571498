/*
 * Lets a test run code under another identity and set up files with ACLs, extended attributes and
 * inode flags. Identity changes happen only in a forked child, whose exit status carries the
 * answer back, so the test process keeps its own rights. AccessAcl builds only bytes; SetAttribute
 * puts such a value on a file. Failed system calls show as false, -1 or an empty string.
 */
#include "tests/support/host_users.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>  // IWYU pragma: keep (SYS_capget, as syscall(2) says)
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace host_users {

bool IsRoot() { return ::geteuid() == 0; }

namespace {

bool DropFowner() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // Only the effective bit is cleared; the other capabilities go back as capget read them.
    data[CAP_FOWNER / 32].effective &= ~(1U << (CAP_FOWNER % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

void PutLe16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutLe32(std::string& out, unsigned value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

bool ChangeFlag(const std::string& path, int flag, bool on) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // FS_IOC_SETFLAGS replaces the whole set, so the current flags are read first and one bit is
    // changed.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | flag) : (flags & ~flag);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

}  // namespace

// Only the low 8 bits of the body's result survive, so 256 arrives as 0. 254 is reserved for a
// failed identity change and comes back as -1, as does a child killed by a signal.
int RunAs(uid_t uid, gid_t gid, std::initializer_list<gid_t> groups,
          const std::function<int()>& body, bool drop_fowner) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const std::vector<gid_t> list(groups);
        // Groups and gid change first, because giving up uid 0 also gives up the right to change
        // them.
        const bool became = ::setgroups(list.size(), list.data()) == 0 &&
                            ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0 &&
                            (!drop_fowner || DropFowner());
        // No destructors of the parent's objects run here: they own the test's files.
        ::_exit(became ? body() & 0xFF : 254);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 254) return -1;
    return WEXITSTATUS(status);
}

std::string AccessAcl(int owner, uid_t user, int user_perms, int group, int mask, int other) {
    constexpr unsigned kUndefinedId = 0xFFFFFFFFU;
    struct Entry {
        unsigned tag, perms, id;
    };
    // The kernel expects the entries in this tag order. Only the named user carries a real id. The
    // value is 4 + 5 * 8 = 44 bytes long.
    const Entry entries[] = {{0x01, static_cast<unsigned>(owner), kUndefinedId},
                             {0x02, static_cast<unsigned>(user_perms), user},
                             {0x04, static_cast<unsigned>(group), kUndefinedId},
                             {0x10, static_cast<unsigned>(mask), kUndefinedId},
                             {0x20, static_cast<unsigned>(other), kUndefinedId}};
    std::string value;
    PutLe32(value, 2);  // the version of the format
    for (const Entry& e : entries) {
        PutLe16(value, e.tag);
        PutLe16(value, e.perms);
        PutLe32(value, e.id);
    }
    return value;
}

std::string Attribute(const std::string& path, const char* name) {
    char value[4096];
    // Reads a symbolic link's own attributes, not its target's. An absent, empty or over-long
    // value gives an empty string.
    const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
}

std::string AllAttributes(const std::string& path) {
    char names[4096];
    const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    std::string all;
    // The names lie end to end, each closed by a NUL, hence the extra 1; a failed call gives -1
    // and the loop never starts.
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::string(names + at).size()) + 1) {
        all += std::string(names + at) + "=" + Attribute(path, names + at) + "\n";
    }
    return all;
}

bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

bool SetAppendOnly(const std::string& path, bool on) { return ChangeFlag(path, FS_APPEND_FL, on); }
bool SetImmutable(const std::string& path, bool on) {
    return ChangeFlag(path, FS_IMMUTABLE_FL, on);
}

// The child is reaped before its pid is returned, so not even a zombie holds the number.
pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}  // namespace host_users
