#include "platform/dos_path.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/dos_errors.h"
#include "platform/txstring.h"

namespace platform {
namespace {

constexpr std::string_view kRefusedInNames = "\"*?<>|";

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UPCASE(a[i]) != UPCASE(b[i])) return false;
    }
    return true;
}

bool is_refused_name(std::string_view name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x1F || byte == 0x7F || kRefusedInNames.find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The DOS device a last path name stands for, if any: the base name before the first dot,
// without a trailing colon.
bool device_of(std::string_view name, DosTarget& device) {
    if (!name.empty() && name.back() == ':') name.remove_suffix(1);
    const std::string_view base = name.substr(0, name.find('.'));
    if (equal_ignoring_case(base, "NUL")) {
        device = DosTarget::NullDevice;
    } else if (equal_ignoring_case(base, "CON")) {
        device = DosTarget::StandardOutput;
    } else if (equal_ignoring_case(base, "PRN") || equal_ignoring_case(base, "LPT1")) {
        device = DosTarget::Printer;
    } else {
        return false;
    }
    return true;
}

// The host path being built in HostPath::host, always NUL-terminated.
class HostPathBuilder {
public:
    explicit HostPathBuilder(char (&buffer)[kMaxHostPath]) : buf_(buffer) { buf_[0] = '\0'; }

    bool append(std::string_view text) {
        if (len_ + text.size() >= kMaxHostPath) return false;
        std::memcpy(buf_ + len_, text.data(), text.size());
        len_ += text.size();
        buf_[len_] = '\0';
        return true;
    }
    bool append_separator() { return (len_ > 0 && buf_[len_ - 1] == '/') || append("/"); }
    void cut(std::size_t len) { len_ = len; buf_[len_] = '\0'; }
    std::size_t length() const { return len_; }
    const char* c_str() const { return buf_; }
    char* data() { return buf_; }

private:
    char* buf_;
    std::size_t len_ = 0;
};

// The entry of directory `dir` whose name equals `name` ignoring case (the first in byte order
// when several do) is copied into `found`. False when there is none.
bool find_entry_ignoring_case(const char* dir, std::string_view name, char (&found)[256]) {
    DIR* stream = opendir(dir);
    if (stream == nullptr) return false;
    bool have = false;
    while (const dirent* entry = readdir(stream)) {
        const std::string_view candidate = entry->d_name;
        if (candidate.size() >= sizeof found || !equal_ignoring_case(candidate, name)) continue;
        if (!have || candidate < std::string_view(found)) {
            std::memcpy(found, candidate.data(), candidate.size());
            found[candidate.size()] = '\0';
            have = true;
        }
    }
    closedir(stream);
    return have;
}

// Appends one name to the path: the existing entry it matches, or the name as typed. Once a
// name matches nothing, nothing below it can exist, so `missing` stops the search.
bool append_name(HostPathBuilder& path, std::string_view name, bool& missing) {
    if (!path.append_separator()) return false;
    const std::size_t dir_length = path.length();
    if (!path.append(name)) return false;
    if (missing) return true;

    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) return true;  // the exact name exists
    if (errno != ENOENT) {
        missing = true;
        return true;
    }
    // Look the name up in its directory, ignoring case.
    char found[256];
    const std::size_t cut_at = dir_length > 1 ? dir_length - 1 : dir_length;  // keep "/" for root
    const char saved = path.data()[cut_at];
    path.data()[cut_at] = '\0';
    const bool have = find_entry_ignoring_case(path.c_str(), name, found);
    path.data()[cut_at] = saved;
    if (!have) {
        missing = true;
        return true;
    }
    path.cut(dir_length);
    return path.append(found);
}

bool is_directory(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

HostPath MapDosPath(std::string_view dos_path, const char* start_directory) {
    HostPath out;
    if (dos_path.empty()) {
        out.target = DosTarget::StandardOutput;
        return out;
    }

    std::string_view rest = dos_path;
    bool from_root = false;
    if (rest.size() >= 2 && rest[1] == ':' && UPCASE(rest[0]) >= 'A' && UPCASE(rest[0]) <= 'Z') {
        if (UPCASE(rest[0]) != 'C') {
            out.dos_error = kDosPathNotFound;  // no such drive
            return out;
        }
        rest.remove_prefix(2);  // C:\X and C:X both start in the start directory
    } else if (is_separator(rest[0])) {
        from_root = true;
    }

    HostPathBuilder path(out.host);
    if (!path.append(from_root ? "/" : start_directory)) {
        out.dos_error = kDosPathNotFound;
        return out;
    }

    bool missing = false;
    std::size_t pos = 0;
    while (pos < rest.size()) {
        while (pos < rest.size() && is_separator(rest[pos])) ++pos;
        std::size_t end = pos;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        if (end == pos) break;
        const std::string_view name = rest.substr(pos, end - pos);
        std::size_t next = end;
        while (next < rest.size() && is_separator(rest[next])) ++next;
        const bool is_last = next >= rest.size();
        pos = next;

        DosTarget device{};
        if (is_last && device_of(name, device)) {
            if (missing || !is_directory(path.c_str())) {
                out.dos_error = kDosPathNotFound;
                return out;
            }
            out.target = device;
            path.cut(0);
            if (device == DosTarget::NullDevice) path.append("/dev/null");
            return out;
        }
        if (is_refused_name(name)) {
            out.dos_error = is_last ? kDosAccessDenied : kDosPathNotFound;
            return out;
        }
        if (!append_name(path, name, missing)) {
            out.dos_error = kDosPathNotFound;  // longer than any host path
            return out;
        }
    }
    return out;
}

}  // namespace platform
