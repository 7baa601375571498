// The program shell, KESTRO1's main body: startup, command line, the driver, the closing screen.
#pragma once

#include <string_view>

namespace kestro {

// The sheet file the export offers first, in the start directory (drive C:).
inline constexpr std::string_view kDefaultFile = "C:\\RUVAVADU.TXT";

// Exit statuses of the modes P and F when the job printed or wrote nothing (the screen mode ends
// with 0: there the user saw the error and went on). Apart from every other status: 1 (no
// terminal), the DOS error numbers (up to 90) and run-time errors (100 and up) of a failed write,
// 128 + a signal, 255 for Ctrl-Break.
inline constexpr int kExitPrinterNotReady = 91;  // P: the printer was not ready
inline constexpr int kExitFileNotCreated = 92;   // F: the file could not be created
inline constexpr int kExitExportCancelled = 93;  // F: prompt cancelled or overwrite declined

// The whole program, run on the kit's machine (RunProgram calls it).
void KESTRO1();

}  // namespace kestro
