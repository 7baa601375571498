// Finding a mapped DOS path on the host, name by name, from the start directory the machine
// holds open: replacing that directory later (by a link, say) never redirects a file.
//
// Names: each typed name is matched against the entries of its directory: the exact name first;
// else the one entry equal to it ignoring case in the letters the path prompt upper-cases (a-z),
// so GRüßE.TXT finds grüße.txt and /TMP/CAL.TXT finds /tmp/cal.txt. Several entries that match
// only so (cal.txt, Cal.txt) make the path ambiguous: it names nothing (access denied, 5), so no
// guess picks the file to replace. A name that matches nothing is a new entry, kept as typed.
// Names read from symbolic links are host names, matched exactly.
//
// Links: a symbolic link is followed only as the kernel's protected_symlinks rule allows: in a
// sticky world-writable directory (/tmp) a link is followed when it belongs to the user running
// the program or to the directory's owner; any other link there names nothing (access denied, 5),
// so a link planted by another user never sends a file elsewhere. A link that names a missing
// file is followed to it (the file is created there); at most 40 links are followed.
//
// FIFOs: the kernel's protected_fifos rule is applied the same way: another user's FIFO in a
// sticky world-writable directory, not the directory owner's, names nothing (access denied, 5),
// so nobody can make the program write a sheet into a pipe of theirs.
#pragma once

#include <string_view>

#include "host/dos_path.h"
#include "host/host_entry.h"
#include "host/machine.h"
#include "host/temporary_file.h"

namespace platform {

// The entry a DOS path names on the host.
struct FoundEntry {
    int dos_error = 0;  // 0, or the DOS code of a path that names nothing
    DosTarget target = DosTarget::HostEntry;
    // For a host entry: the directory holding it, and its name there (as on the disk, or as
    // typed when it is new).
    OwnedFd dir;
    char name[kMaxHostName] = {};
    bool exists = false;
    EntryFacts facts;               // the entry when it exists; never a link (links are followed)
    OwnedFd held;                   // holds that entry, so its inode number stays its own (-1:
                                    // none, or the system has no descriptor that only holds)
    bool through_link = false;      // the path's last name was a link that led to this entry
    char shown[kMaxHostPath] = {};  // the entry's host path (UTF-8), for messages
    StaleTemporaries stale;         // our temporaries of dead runs beside the path's last name
};

// Looks a DOS path up (MapDosPath) with drive C: and relative host paths at the machine's start
// directory.
FoundEntry FindDosPath(std::string_view dos_path, const Machine& machine);

// Looks up a host path as the host names it, from the root (a leading "/" or not): every name
// matched exactly, no DOS device among them, links followed under the same rule (the printer
// file or device of KESTRO1_LPT1, the printer devices).
FoundEntry FindHostPath(std::string_view host_path);

}  // namespace platform
