// What the file layer reads about a host file system entry, and the descriptors it holds: the
// small pieces the lookup of a path and the replace of a file share.
#pragma once

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

inline constexpr std::size_t kMaxHostName = 256;  // a directory entry's name with its NUL

// A descriptor with one owner, closed when the owner goes.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }

    int get() const { return fd_; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// The flags a directory is opened with to look names up in it: a search-only descriptor where
// the system has one, so a directory that may be searched but not read can still be passed.
int DirectoryOpenFlags();

// One entry as stat reports it, with the two inode flags that stop a rename over it.
struct EntryFacts {
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    std::time_t mtime = 0;
    off_t size = 0;                         // in bytes; a directory's as its file system counts it
    bool immutable_or_append_only = false;  // chattr +i or +a (where the system reports them)
};

// Reads the entry `name` of directory `dir_fd` without following a link; an empty `name` reads
// the directory itself. False with errno set when it cannot be read.
bool ReadFacts(int dir_fd, const char* name, EntryFacts& facts);

// Calls `each` with the name of every entry of directory `dir_fd` (".." and "." among them),
// read through a descriptor of its own. False, with errno set, when it cannot be read.
template <typename Each>
bool ForEachEntry(int dir_fd, Each&& each) {
    const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* stream = ::fdopendir(fd);
    if (stream == nullptr) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(stream)) each(std::string_view(entry->d_name));
    ::closedir(stream);
    return true;
}

// A descriptor that only holds the entry `name` of `dir_fd` (a link itself, not followed), so
// that its inode stays in use; -1 with errno set when it cannot be opened, and with EOPNOTSUPP
// where the system has no such descriptor.
OwnedFd HoldEntry(int dir_fd, const char* name);

// How many descriptors numbered below `below` (the limit of open files) are open besides `own`
// (descriptors the caller counts as its own; -1 for none): the numbers a new descriptor cannot
// have, so that what is free under the limit can be told.
int OpenDescriptorsBesides(const int (&own)[4], int below);

// True when the program runs with the right to act on files it does not own as their owner
// (CAP_FOWNER, root's right that lets a rename replace another user's file in a sticky directory).
bool MayActAsAnyOwner();

}  // namespace platform
