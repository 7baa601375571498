// How a print or file job ended. The calendar screen carries on after any of them; started with
// P or F on the command line, the program ends with an exit status of its own for each failure,
// so a script can tell that nothing was printed or written.
#pragma once

#include <cstdint>

namespace kestro {

enum class JobOutcome : std::uint8_t {
    Done,             // the sheet was printed or written (to a file or to standard output)
    PrinterNotReady,  // the printer was not ready: the error line, nothing sent
    NotCreated,       // the file could not be created: " Error creating ", nothing written
    Cancelled,        // the path prompt cancelled, or the overwrite declined: nothing written
};

}  // namespace kestro
