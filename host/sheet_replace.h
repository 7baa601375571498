// Putting a complete new file at a name: the temporary file it is written to beside its target
// (temporary_file.h), and, once every byte is written, its sync, its close, the check that the
// name still holds the entry the lookup found, and the link or rename that puts it there
// (file_replace.h). The text file's CLOSE of a disk file is this unit's finish.
//
// The entry replaced is the one the lookup found and the overwrite question named: the lookup
// holds it open (FoundEntry::held), and so does the replace until the rename, so its inode cannot
// be freed and its number given to another entry (a new file, a link) put at the name meanwhile;
// the check before the rename compares the device, the inode and the type. Where nothing can be
// held (no O_PATH), the number and the type are all there is to compare.
#pragma once

#include "host/host_entry.h"
#include "host/host_lookup.h"
#include "host/machine.h"

namespace platform {

class SheetReplace {
public:
    SheetReplace() = default;
    SheetReplace(const SheetReplace&) = delete;
    SheetReplace& operator=(const SheetReplace&) = delete;
    ~SheetReplace() { abandon(nullptr); }

    // Starts the new file for `entry` (its directory and the descriptor that holds it are taken
    // over), to replace `old` (the entry there now, the one the lookup found) or to be a new
    // name when null: 0, or the DOS code of why it cannot be.
    int begin(Machine& machine, FoundEntry& entry, const EntryFacts* old);
    // The temporary file's descriptor, -1 when none is open.
    int fd() const { return fd_; }
    // Puts the complete file in place: 0, or the DOS code of why not (the temporary removed,
    // the target as it was).
    int finish(Machine& machine);
    // Gives the new file up: its descriptor closed (through `machine` when there is one) and its
    // temporary removed; the target keeps what it had.
    void abandon(Machine* machine);

private:
    int put_in_place(Machine& machine, bool replace);
    void remove_temporary();

    int fd_ = -1;
    bool replaces_ = false;  // the file replaces `replaced_`: synced first, renamed over it only
    EntryFacts replaced_;
    OwnedFd asked_;  // holds the entry replaced, so its inode number stays its own
    OwnedFd dir_;    // the directory of the target
    char target_name_[kMaxHostName] = {};
    OwnedFd unnamed_;                    // holds an unnamed temporary file for its link
    char temp_name_[kMaxHostName] = {};  // empty while no temporary file has a name
};

}  // namespace platform
