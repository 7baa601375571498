// TXDOS.
#include "kit/txdos.h"

#include <sys/stat.h>

#include "host/host_lookup.h"
#include "kit/kit_state.h"
#include "kit/txstring.h"

namespace platform {

// Tests a path for the overwrite question and names the file at stake; both functions share the
// kit's existfile_lookup, so ReplacedFileName is meant to follow EXISTFILE on the same path.
bool EXISTFILE(std::string_view path) {
    if (path.empty()) return false;
    detail::KitState& kit = detail::Kit();
    const FoundEntry& found = kit.existfile_lookup.look_up(path, *kit.machine);
    if (found.dos_error != 0) return false;
    if (found.target != DosTarget::HostEntry) return true;  // a DOS device is always there
    return found.exists && !S_ISDIR(found.facts.mode);
}

PString ReplacedFileName(std::string_view path) {
    if (path.empty()) return PString(path);
    detail::KitState& kit = detail::Kit();
    const FoundEntry& found = kit.existfile_lookup.recall(path, *kit.machine);
    // Without a followed link or a host name to show, the question falls back to the path as
    // given.
    if (found.dos_error != 0 || !found.through_link || found.shown[0] == '\0') return PString(path);
    return Utf8ToCp437(found.shown);
}

}  // namespace platform
