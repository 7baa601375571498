#include "platform/txdos.h"

#include <sys/stat.h>

#include "platform/dos_path.h"
#include "platform/system.h"

namespace platform {

bool EXISTFILE(std::string_view path) {
    if (path.empty()) return false;
    const HostPath mapped = MapDosPath(path, CurrentMachine().start_directory());
    if (mapped.dos_error != 0) return false;
    if (mapped.target != DosTarget::HostEntry) return true;  // a DOS device always exists
    struct stat st {};
    return stat(mapped.host, &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace platform
