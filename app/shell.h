// The program shell, KESTRO1's main body: startup, command line, the driver, the closing screen.
#pragma once

#include <string_view>

namespace kestro {

// The sheet file the export offers first, in the start directory (drive C:).
inline constexpr std::string_view kDefaultFile = "C:\\RUVAVADU.TXT";

// The whole program, run on the kit's machine (RunProgram calls it).
void KESTRO1();

}  // namespace kestro
