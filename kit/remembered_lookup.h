// The lookup the overwrite question rests on, remembered by the kit. EXISTFILE looks the typed
// path up once (host_lookup.h) and the kit keeps what it found; the name the question shows and
// the REWRITE of the same path then use that same entry, so the file replaced is the file the
// question named, and its directory is read no second time. The kit's state holds the one
// memory of the run (kit_state.h), so a new run starts with none.
#pragma once

#include <string_view>

#include "host/host_lookup.h"
#include "host/machine.h"
#include "kit/pstring.h"

namespace platform {

class RememberedLookup {
public:
    // A fresh lookup of `dos_path` on `machine`, remembered in place of the last one (EXISTFILE).
    const FoundEntry& look_up(std::string_view dos_path, const Machine& machine);
    // The remembered lookup when it is of `dos_path`, else a fresh one, remembered (the name the
    // overwrite question shows).
    const FoundEntry& recall(std::string_view dos_path, const Machine& machine);
    // The remembered lookup of `dos_path`, handed over and forgotten; a fresh lookup, not
    // remembered, when the last one was of another path or there is none (REWRITE).
    FoundEntry take(std::string_view dos_path, const Machine& machine);

private:
    bool is_of(std::string_view dos_path) const { return valid_ && path_ == dos_path; }

    FoundEntry entry_;
    PString path_;
    bool valid_ = false;
};

}  // namespace platform
