#include "host/dos_path.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include "host/ascii_case.h"
#include "host/cp437.h"
#include "host/dos_errors.h"

namespace platform {
namespace {

constexpr std::string_view kRefusedInNames = "\"*?<>|";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsRefusedName(std::string_view name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x1F || byte == 0x7F || kRefusedInNames.find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The DOS device a last path name stands for, if any: the base name before the first dot,
// without a trailing colon, in any case.
bool DeviceOf(std::string_view name, DosTarget& device) {
    struct Device {
        std::string_view name;
        DosTarget target;
    };
    static constexpr Device kDevices[] = {
        {"NUL", DosTarget::NullDevice},    {"CON", DosTarget::StandardOutput},
        {"PRN", DosTarget::Printer},       {"LPT1", DosTarget::Printer},
        {"AUX", DosTarget::AbsentDevice},  {"COM1", DosTarget::AbsentDevice},
        {"COM2", DosTarget::AbsentDevice}, {"COM3", DosTarget::AbsentDevice},
        {"COM4", DosTarget::AbsentDevice}, {"LPT2", DosTarget::AbsentDevice},
        {"LPT3", DosTarget::AbsentDevice}, {"CLOCK$", DosTarget::AbsentDevice},
    };
    if (!name.empty() && name.back() == ':') name.remove_suffix(1);
    const std::string_view base = name.substr(0, name.find('.'));
    for (const Device& known : kDevices) {
        if (SameIgnoringCase(base, known.name)) {
            device = known.target;
            return true;
        }
    }
    return false;
}

// The names of HostPath::names as they are added, always NUL-terminated.
class NameList {
public:
    explicit NameList(char (&buffer)[kMaxHostPath]) : buf_(buffer) { buf_[0] = '\0'; }

    // Adds one name, code page 437 turned into UTF-8; false when the list would be too long.
    bool add(std::string_view cp437_name) {
        std::size_t at = len_;
        if (at > 0 && !put(at, '/')) return false;
        for (const char c : cp437_name) {
            char utf8[4];
            const std::size_t n = EncodeUtf8(Cp437ToUnicode(static_cast<std::uint8_t>(c)), utf8);
            for (std::size_t i = 0; i < n; ++i) {
                if (!put(at, utf8[i])) return false;
            }
        }
        len_ = at;
        buf_[len_] = '\0';
        return true;
    }

    // Takes the last name away ("..": up one name); nothing happens when there is none.
    void drop_last() {
        const char* slash = std::strrchr(buf_, '/');
        len_ = slash == nullptr ? 0 : static_cast<std::size_t>(slash - buf_);
        buf_[len_] = '\0';
    }

private:
    bool put(std::size_t& at, char c) {
        if (at + 1 >= kMaxHostPath) return false;
        buf_[at++] = c;
        return true;
    }

    char* buf_;
    std::size_t len_ = 0;
};

// Takes where the path starts off its front: a drive, "~", a separator or nothing. False for a
// drive other than C:.
bool TakeStart(std::string_view& rest, PathStart& start) {
    if (rest.size() >= 2 && rest[1] == ':' && AsciiUpper(rest[0]) >= 'A' &&
        AsciiUpper(rest[0]) <= 'Z') {
        if (AsciiUpper(rest[0]) != 'C') return false;  // no such drive
        rest.remove_prefix(2);  // C:\X and C:X both start in the start directory
        start = PathStart::DriveC;
    } else if (rest[0] == '~' && (rest.size() == 1 || IsSeparator(rest[1]))) {
        start = PathStart::Home;  // "~" alone or "~/": the home directory, as in the shell
        rest.remove_prefix(1);
    } else {
        start = IsSeparator(rest[0]) ? PathStart::HostRoot : PathStart::HostRelative;
    }
    return true;
}

// The names of a path from the front, separators of any number between them.
class NameReader {
public:
    explicit NameReader(std::string_view path) : rest_(path) { skip_separators(); }

    bool done() const { return rest_.empty(); }
    std::string_view next() {
        std::size_t end = 0;
        while (end < rest_.size() && !IsSeparator(rest_[end])) ++end;
        const std::string_view name = rest_.substr(0, end);
        rest_.remove_prefix(end);
        skip_separators();
        return name;
    }

private:
    void skip_separators() {
        while (!rest_.empty() && IsSeparator(rest_.front())) rest_.remove_prefix(1);
    }

    std::string_view rest_;
};

}  // namespace

const char* HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return nullptr;
}

HostPath MapDosPath(std::string_view dos_path) {
    HostPath out;
    if (dos_path.empty()) {
        out.target = DosTarget::StandardOutput;
        return out;
    }
    std::string_view rest = dos_path;
    if (!TakeStart(rest, out.start)) {
        out.dos_error = kDosPathNotFound;
        return out;
    }
    NameList names(out.names);
    NameReader reader(rest);
    while (!reader.done()) {
        const std::string_view name = reader.next();
        const bool is_last = reader.done();
        if (name == ".") continue;
        if (name == ".." && out.start == PathStart::DriveC) {
            names.drop_last();
            continue;
        }
        if (is_last && DeviceOf(name, out.target)) return out;
        if (IsRefusedName(name)) {
            out.dos_error = is_last ? kDosAccessDenied : kDosPathNotFound;
            return out;
        }
        if (!names.add(name)) {
            out.dos_error = kDosPathNotFound;  // longer than any host path
            return out;
        }
    }
    return out;
}

}  // namespace platform
