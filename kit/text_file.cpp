// TextFile: the sheet file, the printer file LST and standard output over the DOS path mapping.
#include "kit/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos_errors.h"
#include "host/file_replace.h"
#include "host/host_io.h"
#include "kit/kit_state.h"
#include "kit/system.h"
#include "kit/txcrt.h"

namespace platform {

namespace {

// A sheet on the console scrolls through the window: the picture under it is kept, and, once the
// sheet is complete and shown, given back whole, cursor included.
void HoldPictureForConsoleSheet() {
    detail::KitState& kit = detail::Kit();
    std::copy_n(&kit.video[0][0], kMaxScreenRows * kScreenColumns, &kit.console_sheet_saved[0][0]);
    kit.console_sheet_cursor_row = kit.cursor_row;
    kit.console_sheet_cursor_col = kit.cursor_col;
}

void GiveBackPictureAfterConsoleSheet() {
    detail::PresentIfDirty();  // the sheet as the console shows it
    detail::KitState& kit = detail::Kit();
    std::copy_n(&kit.console_sheet_saved[0][0], kMaxScreenRows * kScreenColumns, &kit.video[0][0]);
    kit.cursor_row = kit.console_sheet_cursor_row;
    kit.cursor_col = kit.console_sheet_cursor_col;
    detail::MarkRows(kit, 1, kMaxScreenRows);
}

}  // namespace

TextFile::~TextFile() {
    // Abandoned (the program ended before CLOSE): no machine is needed to clean up; the replace
    // removes its temporary.
    if (fd_ >= 0) ::close(fd_);
}

bool TextFile::is_open() const { return kind_ != Kind::Closed && kind_ != Kind::Failed; }

void TextFile::ASSIGN(std::string_view name) { name_ = name; }

void TextFile::REWRITE() {
    if (INOUTRES() != 0) return;
    if (kind_ == Kind::Failed) kind_ = Kind::Closed;  // its error was taken: start afresh
    if (kind_ != Kind::Closed) {
        CLOSE();  // a fresh create of an open file closes it first
        if (INOUTRES() != 0) return;
    }
    detail::KitState& kit = detail::Kit();
    Machine& machine = *kit.machine;
    FoundEntry entry = kit.existfile_lookup.take(name_.view(), machine);
    if (entry.dos_error != 0) {
        INOUTRES() = entry.dos_error;
        return;
    }
    used_ = 0;
    failed_code_ = 0;
    switch (entry.target) {
        case DosTarget::StandardOutput:
            kind_ = machine.stdout_is_terminal() ? Kind::ConsoleOutput : Kind::StreamOutput;
            if (kind_ == Kind::ConsoleOutput) HoldPictureForConsoleSheet();
            return;
        case DosTarget::Printer:
            if (const int code = machine.printer_open(); code != 0) {
                INOUTRES() = code;
                return;
            }
            kind_ = Kind::Printer;
            return;
        case DosTarget::NullDevice: open_device(AT_FDCWD, "/dev/null"); return;
        case DosTarget::AbsentDevice:  // the lookup reports these as errors
        case DosTarget::HostEntry: open_host_entry(std::move(entry)); return;
    }
}

void TextFile::open_host_entry(FoundEntry entry) {
    // What stands at the name now: the user may have been asked about it a while ago. The entry
    // written is the one the lookup found and the overwrite question named, never another put in
    // its place since (a link to some other file, say), nor one made where nothing was; an entry
    // that has gone leaves a new name.
    EntryFacts now;
    const bool exists = ReadFacts(entry.dir.get(), entry.name, now);
    if (!exists && errno != ENOENT) {
        INOUTRES() = DosErrorOf(errno);
        return;
    }
    if (exists && (!entry.exists || !SameEntry(now, entry.facts))) {
        INOUTRES() = kDosAccessDenied;
        return;
    }
    if (exists && S_ISDIR(now.mode)) {
        INOUTRES() = kDosAccessDenied;
        return;
    }
    if (exists && !S_ISREG(now.mode)) {
        open_device(entry.dir.get(), entry.name);
        return;
    }
    open_disk_file(entry, exists ? &now : nullptr);
}

void TextFile::open_disk_file(FoundEntry& entry, const EntryFacts* old) {
    if (const int code = replace_.begin(*detail::Kit().machine, entry, old); code != 0) {
        INOUTRES() = code;
        return;
    }
    kind_ = Kind::DiskFile;
}

void TextFile::open_device(int dir_fd, const char* name) {
    const int fd = ::openat(dir_fd, name,
                            O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        // A FIFO without a reader answers ENXIO: access denied rather than a hang.
        INOUTRES() = DosErrorOf(errno);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    kind_ = Kind::Device;
}

void TextFile::WRITE(std::string_view text) {
    if (INOUTRES() != 0) return;
    put(text);
    end_of_write();
}

void TextFile::WRITE(long value, int width) {
    if (INOUTRES() != 0) return;
    // Digits from the right into a field padded with blanks: one put per number, since the sheet
    // writes a few hundred of them.
    char field[64];
    char* at = field + sizeof field;
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                        : static_cast<unsigned long>(value);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--at = '-';
    const int max_width = static_cast<int>(sizeof field);
    for (int extra = width - max_width; extra > 0; --extra)
        put(" ");  // fields wider than the buffer
    while (field + sizeof field - at < std::min(width, max_width)) *--at = ' ';
    put(std::string_view(at, static_cast<std::size_t>(field + sizeof field - at)));
    end_of_write();
}

void TextFile::WRITELN(std::string_view text) {
    if (INOUTRES() != 0) return;
    put(text);
    put("\r\n");
    end_of_write();
}

void TextFile::CLOSE() {
    if (INOUTRES() != 0) return;
    switch (kind_) {
        case Kind::Closed: INOUTRES() = kDosFileNotOpen; return;
        case Kind::Failed:
            INOUTRES() = failed_code_;  // the file was not written: never report success
            kind_ = Kind::Closed;
            return;
        case Kind::ConsoleOutput: close_console(); return;
        case Kind::StreamOutput:
        case Kind::Printer:
            if (flush()) kind_ = Kind::Closed;
            return;
        case Kind::Device: close_device(); return;
        case Kind::DiskFile: close_disk_file(); return;
    }
}

void TextFile::close_console() {
    if (!flush()) return;
    kind_ = Kind::Closed;
    GiveBackPictureAfterConsoleSheet();
}

void TextFile::close_device() {
    if (!flush()) return;
    const int closed = detail::Kit().machine->file_close(fd_);
    const int close_errno = errno;
    fd_ = -1;
    if (closed != 0) {
        abandon(DosErrorOf(close_errno));
        return;
    }
    kind_ = Kind::Closed;
}

void TextFile::close_disk_file() {
    if (!flush()) return;
    if (const int code = replace_.finish(*detail::Kit().machine); code != 0) {
        abandon(code);
        return;
    }
    kind_ = Kind::Closed;
}

void TextFile::put(std::string_view bytes) {
    if (kind_ == Kind::Closed || kind_ == Kind::Failed) {
        INOUTRES() = kind_ == Kind::Failed ? failed_code_ : kDosNotOpenForOutput;
        return;
    }
    while (!bytes.empty() && INOUTRES() == 0) {
        const std::size_t n = std::min(bytes.size(), sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
        if (used_ == sizeof buffer_) flush();
    }
}

// Devices (the printer, the console, a FIFO) get every write at its end, as DOS hands writes to a
// character device. A disk file and redirected standard output, which nobody watches byte by byte,
// are written a full buffer at a time and at CLOSE.
void TextFile::end_of_write() {
    if (INOUTRES() == 0 && kind_ != Kind::DiskFile && kind_ != Kind::StreamOutput) flush();
}

bool TextFile::flush() {
    if (used_ == 0) return true;
    Machine& machine = *detail::Kit().machine;
    const std::size_t n = used_;
    used_ = 0;
    switch (kind_) {
        case Kind::ConsoleOutput: CONSOLE_WRITE(std::string_view(buffer_, n)); return true;
        case Kind::Printer:
            detail::Kit().print_job_open = true;
            if (const int code = machine.printer_write(buffer_, n); code != 0) {
                INOUTRES() = code;  // the printer stays open; the caller's check reports it
                return false;
            }
            return true;
        case Kind::DiskFile: return write_disk_file(machine, n);
        case Kind::Device:
        case Kind::StreamOutput: return write_stream(machine, n);
        case Kind::Closed:
        case Kind::Failed: break;
    }
    return true;
}

bool TextFile::write_disk_file(Machine& machine, std::size_t n) {
    ssize_t written;
    do {
        written = machine.file_write(replace_.fd(), buffer_, n);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        abandon(DosErrorOf(errno));
        return false;
    }
    if (static_cast<std::size_t>(written) < n) {
        abandon(kDosDiskFull);  // a short write to a disk file: the disk is full
        return false;
    }
    return true;
}

// A pipe or device may take part of the bytes: it is handed the rest until it takes none.
bool TextFile::write_stream(Machine& machine, std::size_t n) {
    const WriteEnd end = WriteAllWith(
        [this, &machine](const char* from, std::size_t count) {
            return kind_ == Kind::Device ? machine.file_write(fd_, from, count)
                                         : machine.stdout_write(from, count);
        },
        buffer_, n);
    if (end != WriteEnd::Done) {
        abandon(end == WriteEnd::Failed ? DosErrorOf(errno) : kDosDiskFull);
        return false;
    }
    return true;
}

// Gives the file up after a failure: the descriptor is closed, a temporary file removed (the
// target keeps what it had), and the error stays with the file.
void TextFile::abandon(int dos_code) {
    Machine* machine = detail::Kit().machine;
    if (fd_ >= 0) {
        (void)machine->file_close(fd_);
        fd_ = -1;
    }
    replace_.abandon(machine);
    used_ = 0;
    failed_code_ = dos_code;
    kind_ = Kind::Failed;
    INOUTRES() = dos_code;
}

}  // namespace platform
