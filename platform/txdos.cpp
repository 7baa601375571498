// TXDOS.
#include "platform/txdos.h"

#include <sys/stat.h>

#include "platform/cp437.h"
#include "platform/host_lookup.h"

namespace platform {

bool EXISTFILE(std::string_view path) {
    if (path.empty()) return false;
    const FoundEntry& found = LookUpAndRemember(path);
    // Tested before the target, so a path that failed to map is not taken for a device.
    if (found.dos_error != 0) return false;
    if (found.target != DosTarget::HostEntry) return true;  // a DOS device is always there
    return found.exists && !S_ISDIR(found.facts.mode);
}

// Gives `path` back unchanged unless the lookup went through a link and has a name to show, which
// is then converted to code page 437.
PString ReplacedFileName(std::string_view path) {
    if (path.empty()) return PString(path);
    const FoundEntry& found = RememberedEntry(path);
    if (found.dos_error != 0 || !found.through_link || found.shown[0] == '\0') return PString(path);
    return Utf8ToCp437(found.shown);
}

}  // namespace platform
