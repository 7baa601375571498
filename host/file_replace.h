// Replacing a file whole, by a rename of a complete temporary file over it: what is decided before
// the temporary file is written, and what the replacement keeps of the file it replaces.
#pragma once

#include "host/host_entry.h"

namespace platform {

// 0 when a rename in directory `dir_fd` can put a new file at `name` (`old` the entry there, or
// null for a new name), else access denied (5), checked as the rename itself would check it:
// - the directory may be written and searched (one without any write bit counts as read-only
//   also for root) and is neither immutable nor append-only;
// - the old file may be written (the same rule for its write bits) and is neither immutable nor
//   append-only;
// - in a sticky directory, the old file belongs to the user, or the directory does, or the user
//   has the right to act as any owner.
// So such a target gets "cannot be created" with the old file untouched.
int CheckReplaceable(int dir_fd, const char* name, const EntryFacts* old);

// Gives the new file `fd` what the old file `name` of `dir_fd` (`old`) had: its owner where the
// system allows it (root), else its group where the user belongs to it, its mode, and its
// extended attributes, ACLs included. Returns 0, or access denied (5) when the old file's ACL
// could not be carried over, since the new file would then grant other rights than the old one.
int CarryOverMetadata(int fd, int dir_fd, const char* name, const EntryFacts& old);

// True when `a` and `b` are the same entry: device, inode and type (a number held open, so that
// no other entry can be given it, is the entry itself).
bool SameEntry(const EntryFacts& a, const EntryFacts& b);

// Renames `from` of directory `dir_fd` to `to` in the same directory, as renameat(2) does when
// `replace`; else only where nothing stands at `to`: whatever stands there (a file, or a link
// planted since the name was found free) stays as it is and the rename fails with EEXIST. Where
// the system has no such rename, a hard link does it, and where the file system has neither
// (exFAT, FAT), RenameOverPlaceholder.
int RenameInDirectory(int dir_fd, const char* from, const char* to, bool replace);

// The rename to a free name where a file system can do nothing but a plain rename: the name is
// claimed first by an empty file of ours, created exclusively (so whatever stands there, a link
// too, stays and the rename fails with EEXIST), and the plain rename then replaces that file,
// once it is seen to be still ours. Left open: someone who may remove our file from the directory
// (the directory is not sticky, or is theirs) can put an entry of theirs at the name in the
// instant between that look and the rename, and it is replaced (never followed). A rename that
// fails removes the claim.
int RenameOverPlaceholder(int dir_fd, const char* from, const char* to);

}  // namespace platform
