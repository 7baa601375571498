// TextFile, the run-time system's text file for output: the sheet file, the printer file LST and
// standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/pstring.h"

namespace platform {

// A text file opened for output. Bound to a DOS path, to "LPT1", or to "" (standard output).
// Writes are buffered (a device is written through at the end of each write) and every operation
// sets INOUTRES on failure instead of ending the program; the caller checks with IOCHECK.
// A regular disk file is written to a temporary file beside the target and renamed over it when it
// is closed, so a failed export never leaves a damaged file.
class TextFile {
public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();  // an open file is abandoned: its temporary file is removed

    void ASSIGN(std::string_view name);
    void REWRITE();                       // create for output; result in INOUTRES
    void WRITE(std::string_view text);
    void WRITE(long value, int width = 0);  // decimal, right-aligned in `width`
    void WRITELN(std::string_view text = {});  // text, then CR LF
    void CLOSE();                          // flush, close and (disk file) rename into place

    bool is_open() const;

private:
    // The file's state is held by value: no heap.
    enum class Kind : std::uint8_t {
        Closed,
        DiskFile,        // a regular file: written to `temp_path_`, renamed to `target_path_`
        Device,          // a character device or FIFO, written directly
        ConsoleOutput,   // standard output on the terminal: console output at the cursor
        StreamOutput,    // redirected standard output
        Printer,         // LPT1 through the machine's printer calls
        Failed,          // a write or close failed; the error is reported again on use
    };

    void open_host_entry(const char* host_path);
    void open_device(const char* path);
    void put(std::string_view bytes);
    void end_of_write();
    bool flush();
    void abandon(int dos_code);

    PString name_;
    Kind kind_ = Kind::Closed;
    int fd_ = -1;
    int failed_code_ = 0;
    std::size_t used_ = 0;
    char buffer_[512] = {};
    char target_path_[kMaxHostPath] = {};
    char temp_path_[kMaxHostPath] = {};  // empty when no temporary file exists
};

}  // namespace platform
