// The DOS path mapping of the file layer: a path as the user typed it (drive letter, `\` or `/`
// separators, any case) turned into the host path or device it names.
//
//   C:\X, C:X      X relative to the directory the program was started in (drive C:)
//   D:\X, ...      path not found (3): no other drive exists
//   \X, /X         X from the host root;  X alone: relative to the start directory
//   ..\X, .\X      "." and ".." keep their host meaning
//
// Each name is matched against the existing entries of its directory: the exact name first, else
// the one entry that matches ignoring ASCII case (the first in byte order when several do), so
// /TMP/CAL.TXT finds /tmp/cal.txt. A name that matches nothing is kept as typed (a new file is
// created under that name).
//
// The DOS devices NUL, CON, PRN and LPT1 are known as the last name of a path in any case, with or
// without an extension or a trailing colon ("nul", "LPT1:", "C:\TMP\NUL.TXT"); a directory in
// front of them must exist, as under DOS. The empty path and CON are the standard output.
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
    HostEntry,       // `host` names a host file system entry, existing or to be created
    NullDevice,      // NUL; `host` is /dev/null
    StandardOutput,  // the empty path and CON
    Printer,         // PRN and LPT1: the machine's printer
};

struct HostPath {
    DosTarget target = DosTarget::HostEntry;
    int dos_error = 0;             // 0, or the DOS code of a path that names nothing (3 or 5)
    char host[kMaxHostPath] = {};  // NUL-terminated; set for HostEntry and NullDevice
};

// Maps `dos_path` with drive C: at `start_directory` (an absolute host directory).
HostPath MapDosPath(std::string_view dos_path, const char* start_directory);

}  // namespace platform
