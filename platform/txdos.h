// TXDOS, the kit's DOS file test.
#pragma once

#include <string_view>

namespace platform {

// True when `path` is not empty and names an existing entry that is not a directory (after the
// DOS path mapping of the file layer); false for an empty path, a missing entry, a directory or any
// error. DOS device names (NUL, CON, PRN, LPT1) name their host devices and so exist.
bool EXISTFILE(std::string_view path);

}  // namespace platform
