// The temporary file a sheet is written to before it replaces its target, beside the target:
// ".<target>.kestro1-tmp-<pid>-<random>", so that `ls -a` tells what it is and which run made it;
// <random> is 16 hexadecimal digits drawn afresh for each try, so that another user who may write
// in the directory cannot make the names in advance and so block the export. A run that ends
// normally or by a failure removes its own; one that is killed leaves it behind. A later export
// that reads the same directory removes those left by runs of the same user whose process is
// gone, once they are older than a minute (a run in another PID namespace that shares the
// directory may still be writing one); every other file is left alone.
#pragma once

#include <string_view>
#include <sys/types.h>

#include "platform/host_entry.h"

namespace platform {

inline constexpr int kMaxStaleNoted = 8;  // more wait for the next export

// Temporaries seen while a directory was read, to be checked and removed later.
struct StaleTemporaries {
    int count = 0;
    char names[kMaxStaleNoted][kMaxHostName] = {};
};

// Notes `name` when it has the form of our temporary files and there is room.
void NoteIfTemporary(StaleTemporaries& noted, std::string_view name);

// Creates the temporary file for `target_name` in directory `dir_fd`, exclusively, with `mode`
// (less the umask). Returns the descriptor, or -1 with `dos_code` set.
int CreateTemporary(int dir_fd, std::string_view target_name, mode_t mode,
                    char (&temp_name)[kMaxHostName], int& dos_code);

// Removes the noted temporaries that are still ours, stale and of a process that is gone.
void RemoveStaleTemporaries(int dir_fd, const StaleTemporaries& noted);

}  // namespace platform
