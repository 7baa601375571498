// TXDOS, the kit's DOS file test.
#pragma once

#include <string_view>

#include "kit/pstring.h"

namespace platform {

// True when `path` is not empty and names an existing entry that is not a directory (after the
// DOS path mapping and lookup of the file layer, host_lookup.h); false for an empty path, a
// missing entry, a directory, a path that names nothing (an ambiguous name, a link the rules do
// not follow, a device this PC lacks) or any error. NUL, CON, PRN and LPT1 name their host
// devices and so exist.
bool EXISTFILE(std::string_view path);

// The name the overwrite question shows for `path`: `path` itself, or, when its last name is a
// symbolic link that is followed, the host path of the file the link leads to, which is the file
// that will be replaced (code page 437; a character it lacks shows as "?"). Reads no directory
// again when EXISTFILE just looked at `path`.
PString ReplacedFileName(std::string_view path);

}  // namespace platform
