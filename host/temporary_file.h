// The temporary file a sheet is written to before it replaces its target, beside the target.
//
// Where the file system has them (O_TMPFILE: ext4, XFS, Btrfs, tmpfs and others on Linux), it is
// an unnamed file in the target's directory, so a run killed while writing leaves nothing behind.
// Once complete, a new file gets its name by a hard link, which never replaces an entry; a file
// that replaces another is linked under a temporary name and renamed over it, so it has a name of
// its own only for the instant between the two.
//
// Elsewhere it is a named file for the whole export. The temporary name is
// ".<target>.kestro1-tmp-<pid>-<random>", so that `ls -a` tells what it is and which run made it;
// <random> is 16 hexadecimal digits drawn afresh for each try, so that another user who may write
// in the directory cannot make the names in advance and so block the export.
//
// A run that ends normally or by a failure removes its own; one that is killed while its
// temporary has a name leaves it behind. An export removes those left beside its target by runs
// of the same user whose process is gone, once they are older than a minute (a run in another PID
// namespace that shares the directory may still be writing one); every other file is left alone.
// It finds them by reading the directory, and reads a large one only when the lookup read it
// anyway (for a name not there as typed) or when this export itself writes a named temporary,
// which a killed run would leave: an export that replaces its file by its exact name through an
// unnamed temporary reads no more than a small directory.
#pragma once

#include <string_view>
#include <sys/types.h>

#include "host/host_entry.h"
#include "host/machine.h"

namespace platform {

inline constexpr int kMaxStaleNoted = 8;  // more wait for the next export
// A directory no larger than this (as its file system counts it: one block of ext4, about a
// hundred entries) is read for our temporaries by every export into it.
inline constexpr off_t kSmallDirectorySize = 4096;

// Temporaries seen while a directory was read, to be checked and removed later.
struct StaleTemporaries {
    bool searched = false;  // the directory was read whole for them
    int count = 0;
    char names[kMaxStaleNoted][kMaxHostName] = {};
};

// Notes `name` when it has the form of our temporary files and there is room.
void NoteIfTemporary(StaleTemporaries& noted, std::string_view name);

// Removes the temporaries of directory `dir_fd` that are still ours, stale and of a process that
// is gone: those `noted` holds, after reading the directory for them unless it was read already
// or is large and the export writes no `named_temporary`.
void RemoveStaleTemporaries(int dir_fd, StaleTemporaries& noted, bool named_temporary);

// Creates the named temporary file for `target_name` in directory `dir_fd`, exclusively, with
// `mode` (less the umask). Returns the descriptor, or -1 with `dos_code` set.
int CreateTemporary(int dir_fd, std::string_view target_name, mode_t mode,
                    char (&temp_name)[kMaxHostName], int& dos_code);

// What the machine's calls for an unnamed temporary do (Machine::file_open_unnamed and
// file_link): opens an unnamed file for writing in directory `dir_fd` with `mode` (less the
// umask), or -1 with errno set where the file system has none; and gives the unnamed file that
// `held_fd` holds the name `to` in directory `dir_fd`, never over an entry (EEXIST).
int OpenUnnamedFile(int dir_fd, mode_t mode);
int LinkUnnamedFile(int held_fd, int dir_fd, const char* to);

// A descriptor that holds the unnamed file open as `fd` for its link after `fd` is closed; -1
// where the system offers no way to link it (no /proc).
int HoldUnnamed(int fd);

// Gives the unnamed file `held_fd` holds a temporary name beside `target_name` in directory
// `dir_fd`, through the machine's file_link; 0, or -1 with errno set and `temp_name` empty.
int LinkUnderTemporaryName(Machine& machine, int held_fd, int dir_fd, std::string_view target_name,
                           char (&temp_name)[kMaxHostName]);

}  // namespace platform
