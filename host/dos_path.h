// The DOS path mapping of the file layer: a path as the user typed it (code page 437, drive
// letter, `\` or `/` separators, any case) taken apart into where it starts on the host and the
// names below that, in UTF-8. This is the text alone; host_lookup.h finds the names on the disk.
//
//   C:\X, C:X      X below the directory the program was started in (drive C:); ".." goes up
//                  one name and, as on DOS, stays at C:\ when there is none left
//   D:\X, ...      path not found (3): no other drive exists
//   \X, /X         X from the host root;  X alone: below the start directory; in these host
//                  paths ".." keeps its host meaning
//   ~/X, ~\X, ~    X below the user's home directory, as in the shell (HomeDirectory())
//   "."            names the directory it stands in, in every path
//
// The DOS devices are known as the last name of a path in any case, with or without an
// extension or a trailing colon ("nul", "LPT1:", "C:\TMP\NUL.TXT"); a directory in front of them
// must exist, as under DOS:
//   NUL                                  the null device, /dev/null
//   CON and the empty path               the standard output
//   PRN, LPT1                            the machine's printer
//   AUX, COM1-COM4, LPT2, LPT3, CLOCK$   devices this PC does not have: nothing can be created
//
// A name holding a control character (00h-1Fh, 7Fh) or a character DOS refuses in names
// (" * ? < > |) names nothing: path not found (3) when it is a directory, access denied (5) when
// it is the last name. No shell is involved anywhere; the host path is only ever opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxHostPath = 4096;

enum class DosTarget : std::uint8_t {
    HostEntry,       // a host file system entry, existing or to be created
    NullDevice,      // NUL
    StandardOutput,  // the empty path and CON
    Printer,         // PRN and LPT1: the machine's printer
    AbsentDevice,    // AUX, COM1-COM4, LPT2, LPT3, CLOCK$
};

// Where the names of a host path are looked up from.
enum class PathStart : std::uint8_t {
    DriveC,        // the start directory, which ".." never leaves
    HostRoot,      // "/"
    HostRelative,  // the start directory, with ".." free to leave it
    Home           // the user's home directory (a leading "~"), ".." free to leave it
};

struct HostPath {
    DosTarget target = DosTarget::HostEntry;
    int dos_error = 0;  // 0, or the DOS code of a path that names nothing (3 or 5)
    PathStart start = PathStart::DriveC;
    // The names below `start` in UTF-8, joined by "/", NUL-terminated; for a device, the
    // directory it stands in. Empty for the start directory (or the root) itself.
    char names[kMaxHostPath] = {};
};

HostPath MapDosPath(std::string_view dos_path);

// The user's home directory, as the shell finds it for "~": $HOME when it is an absolute path,
// else the home directory of the user's entry in the user database; nullptr when neither is.
const char* HomeDirectory();

}  // namespace platform
