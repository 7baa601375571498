// TextFile, the kit's output text file: bound to a DOS path, to "LPT1", or to "" (standard
// output). Writes are buffered (a device is written through at the end of each write) and every
// operation sets INOUTRES on failure instead of ending the program; the caller checks with IOCHECK.
//
// A regular disk file is never written in place: REWRITE creates a temporary file beside the
// target (temporary_file.h: unnamed where the file system allows) and CLOSE puts it at the
// target's name once every byte is written and closed, by a rename over the old file or by a link
// or rename that never replaces an entry, so a failed export never leaves a damaged file
// (sheet_replace.h). Whether the rename can succeed is decided in REWRITE (file_replace.h),
// before anything is written. The replacement keeps the old file's mode, group, extended
// attributes and ACLs, and its owner where the system allows it.
// A replaced file is synced to the disk before the rename, so a crash leaves the old file or the
// new one; a new file is not, since a crash can then cost only the sheet just written.
// A symbolic link is followed (host_lookup.h), so the file it points to is replaced and the link
// itself stays. The entry replaced is the one the lookup found (and the overwrite question named):
// REWRITE, and CLOSE right before the rename, refuse (access denied) when another entry stands at
// its name by then, and a new name is renamed to only where nothing stands, so nothing put there
// meanwhile (a link to some other file) is ever followed or replaced. The entry found is held open
// from the lookup to the rename, so no new entry can take over its inode number. Replacing a file
// gives it a new inode: other hard links keep the old content.
//
// A FIFO or device is opened without blocking, so a FIFO without a reader fails REWRITE with 5
// instead of hanging the program; it is then written blocking, like any other device.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host_entry.h"
#include "host/host_lookup.h"
#include "host/machine.h"
#include "host/sheet_replace.h"
#include "kit/pstring.h"

namespace platform {

class TextFile {
public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();  // an open file is abandoned: its temporary file is removed

    void ASSIGN(std::string_view name);
    void REWRITE();  // create for output; result in INOUTRES
    void WRITE(std::string_view text);
    void WRITE(long value, int width = 0);     // decimal, right-aligned in `width`
    void WRITELN(std::string_view text = {});  // text, then CR LF
    void CLOSE();                              // flush, close and (disk file) rename into place

    bool is_open() const;

private:
    // The file's state is held by value: no heap.
    enum class Kind : std::uint8_t {
        Closed,
        DiskFile,       // a regular file: written to a temporary, put at `target_name_`
        Device,         // a character device or FIFO, written directly
        ConsoleOutput,  // standard output on the terminal: console output at the cursor
        StreamOutput,   // redirected standard output
        Printer,        // LPT1 through the machine's printer calls
        Failed,         // a write or close failed; the error is reported again on use
    };

    void open_host_entry(FoundEntry entry);
    void open_disk_file(FoundEntry& entry, const EntryFacts* old);
    void open_device(int dir_fd, const char* name);
    void close_console();
    void close_device();
    void close_disk_file();
    void put(std::string_view bytes);
    void end_of_write();
    bool flush();
    bool write_disk_file(Machine& machine, std::size_t n);
    bool write_stream(Machine& machine, std::size_t n);
    void abandon(int dos_code);

    // A whole year sheet (2595 bytes) fits, so a sheet reaches a disk file in one write.
    static constexpr std::size_t kBufferSize = 4096;

    PString name_;
    Kind kind_ = Kind::Closed;
    int fd_ = -1;  // a device's
    int failed_code_ = 0;
    std::size_t used_ = 0;
    char buffer_[kBufferSize] = {};
    SheetReplace replace_;  // a disk file's
};

}  // namespace platform
