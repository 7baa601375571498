#include "host/sheet_replace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "host/dos_errors.h"
#include "host/file_replace.h"
#include "host/temporary_file.h"

namespace platform {
namespace {

constexpr mode_t kNewFileMode = 0666;      // less the umask, as any new file
constexpr mode_t kPrivateFileMode = 0600;  // until the old file's rights are carried over

}  // namespace

int SheetReplace::begin(Machine& machine, FoundEntry& entry, const EntryFacts* old) {
    abandon(&machine);
    const int dir_fd = entry.dir.get();
    if (const int code = CheckReplaceable(dir_fd, entry.name, old); code != 0) return code;
    const mode_t mode = old != nullptr ? kPrivateFileMode : kNewFileMode;
    // An unnamed temporary where the file system has them and it can be linked later; else a
    // named one, whose own failure then says why none can be made.
    int fd = machine.file_open_unnamed(dir_fd, mode);
    if (fd >= 0) {
        unnamed_.reset(HoldUnnamed(fd));
        if (unnamed_.get() < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    RemoveStaleTemporaries(dir_fd, entry.stale, fd < 0);
    if (fd < 0) {
        int code = 0;
        fd = CreateTemporary(dir_fd, entry.name, mode, temp_name_, code);
        if (fd < 0) return code;
    }
    fd_ = fd;
    dir_ = std::move(entry.dir);
    std::memcpy(target_name_, entry.name, sizeof target_name_);
    if (old != nullptr) {
        if (const int kept = CarryOverMetadata(fd_, dir_.get(), target_name_, *old); kept != 0) {
            abandon(&machine);
            return kept;
        }
        replaced_ = *old;
        asked_ = std::move(entry.held);
    }
    replaces_ = old != nullptr;
    return 0;
}

int SheetReplace::finish(Machine& machine) {
    // A file that replaces another is on the disk before the rename, so a crash leaves the old
    // file or the new one; a new file has no old content to lose and is not synced.
    if (replaces_ && machine.file_sync(fd_) != 0 && errno != EINVAL) {
        const int code = DosErrorOf(errno);
        abandon(&machine);
        return code;
    }
    const int closed = machine.file_close(fd_);
    const int close_errno = errno;
    fd_ = -1;  // a failed close(2) has released the descriptor too
    if (closed != 0) {
        abandon(&machine);
        return DosErrorOf(close_errno);
    }
    // The rename replaces the file the user was asked about and nothing else: right before it,
    // the name must still be that file; a new name stays new (nothing that appeared there since,
    // a link planted, say, is replaced or followed).
    EntryFacts there;
    const bool taken = ReadFacts(dir_.get(), target_name_, there);
    if (taken && (!replaces_ || !SameEntry(there, replaced_))) {
        abandon(&machine);
        return kDosAccessDenied;
    }
    if (put_in_place(machine, taken) != 0) {
        const int code = DosErrorOf(errno);
        abandon(&machine);
        return code;
    }
    temp_name_[0] = '\0';
    abandon(&machine);  // nothing left to remove: the descriptors go
    return 0;
}

// Puts the complete temporary at the target's name: over the file there when `replace`, else only
// where nothing stands. An unnamed one is linked there, or, to replace, linked under a temporary
// name and renamed over the file, since a link never replaces.
int SheetReplace::put_in_place(Machine& machine, bool replace) {
    if (unnamed_.get() >= 0) {
        if (!replace) return machine.file_link(unnamed_.get(), dir_.get(), target_name_);
        const int linked = LinkUnderTemporaryName(machine, unnamed_.get(), dir_.get(), target_name_,
                                                  temp_name_);
        if (linked != 0) return linked;
    }
    return machine.file_rename(dir_.get(), temp_name_, target_name_, replace);
}

void SheetReplace::abandon(Machine* machine) {
    if (fd_ >= 0) {
        if (machine != nullptr) (void)machine->file_close(fd_);
        else ::close(fd_);
        fd_ = -1;
    }
    remove_temporary();
    replaces_ = false;
    asked_.reset();
}

// Removes the temporary file, if there is one (an unnamed one goes with the last descriptor that
// holds it).
void SheetReplace::remove_temporary() {
    if (temp_name_[0] != '\0') (void)::unlinkat(dir_.get(), temp_name_, 0);
    temp_name_[0] = '\0';
    unnamed_.reset();
    dir_.reset();
}

}  // namespace platform
