#include "platform/host_lookup.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_errors.h"
#include "platform/txstring.h"

namespace platform {
namespace {

constexpr int kMaxLinksFollowed = 40;

// Copies `text` into `out` (NUL-terminated); false when it does not fit.
template <std::size_t N>
bool CopyText(char (&out)[N], std::string_view text) {
    if (text.size() >= N) return false;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return true;
}

// What one reading of a directory says about a typed name.
struct NameMatch {
    bool exact = false;                   // an entry of exactly that name
    int folded = 0;                       // entries equal to it only ignoring case
    char folded_name[kMaxHostName] = {};  // the first of them
};

// Reads directory `dir_fd` once for `name`; our temporaries seen on the way go to `stale`.
bool ScanDirectory(int dir_fd, std::string_view name, NameMatch& match, StaleTemporaries* stale) {
    const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* stream = ::fdopendir(fd);
    if (stream == nullptr) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view candidate = entry->d_name;
        if (candidate == name) {
            match.exact = true;
        } else if (SameIgnoringCase(candidate, name)) {
            if (match.folded++ == 0) CopyText(match.folded_name, candidate);
        } else if (stale != nullptr) {
            NoteIfTemporary(*stale, candidate);
        }
    }
    ::closedir(stream);
    return true;
}

// The kernel's protected_symlinks rule: may this process follow a link owned by `link_owner`
// that stands in directory `dir`?
bool MayFollowLink(const EntryFacts& dir, uid_t link_owner) {
    const bool sticky_world_writable = (dir.mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !sticky_world_writable || link_owner == ::geteuid() || link_owner == dir.uid;
}

// The names still to look up: those read from links (host names, matched exactly) in front of
// the rest of the typed path (matched ignoring case).
class PendingNames {
public:
    explicit PendingNames(const char* typed) : typed_(typed) {}

    bool empty() const { return link_.empty() && typed_.empty(); }
    bool typed_left() const { return !typed_.empty(); }

    // Takes the next name; `typed` tells whether it was typed or read from a link.
    std::string_view take(bool& typed) {
        typed = link_.empty();
        std::string_view& from = typed ? typed_ : link_;
        const std::size_t slash = from.find('/');
        const std::string_view name = from.substr(0, slash);
        from = slash == std::string_view::npos ? std::string_view() : from.substr(slash + 1);
        while (!from.empty() && from.front() == '/') from.remove_prefix(1);
        return name;
    }

    // Puts what a link says in front of the names read from links so far.
    bool put_link(std::string_view contents) {
        char joined[kMaxHostPath];
        if (contents.size() + 1 + link_.size() >= sizeof joined) return false;
        std::memcpy(joined, contents.data(), contents.size());
        std::size_t len = contents.size();
        if (!link_.empty()) {
            joined[len++] = '/';
            std::memcpy(joined + len, link_.data(), link_.size());
            len += link_.size();
        }
        std::memcpy(buffer_, joined, len);
        link_ = std::string_view(buffer_, len);
        while (!link_.empty() && link_.front() == '/') link_.remove_prefix(1);
        return true;
    }

private:
    char buffer_[kMaxHostPath] = {};
    std::string_view link_;
    std::string_view typed_;
};

// The host path of the directory being looked in, for messages. Links are replaced by what they
// say as the walk goes, so the text never holds a link and ".." can take its last name away.
class ShownPath {
public:
    explicit ShownPath(char (&buffer)[kMaxHostPath]) : buf_(buffer) { buf_[0] = '\0'; }

    bool set(std::string_view text) {
        if (text.size() >= kMaxHostPath) return false;
        std::memcpy(buf_, text.data(), text.size());
        len_ = text.size();
        buf_[len_] = '\0';
        return true;
    }
    bool add(std::string_view name) {
        const bool need_slash = len_ == 0 || buf_[len_ - 1] != '/';
        if (len_ + (need_slash ? 1 : 0) + name.size() >= kMaxHostPath) return false;
        if (need_slash) buf_[len_++] = '/';
        std::memcpy(buf_ + len_, name.data(), name.size());
        len_ += name.size();
        buf_[len_] = '\0';
        return true;
    }
    void up() {
        while (len_ > 1 && buf_[len_ - 1] != '/') --len_;
        if (len_ > 1) --len_;  // the slash before the name, but not the root
        buf_[len_] = '\0';
    }

private:
    char* buf_;
    std::size_t len_ = 0;
};

// The directory being looked in: the start directory (the machine's descriptor, borrowed) or one
// this lookup opened.
class CurrentDirectory {
public:
    explicit CurrentDirectory(int borrowed) : fd_(borrowed) {}

    int fd() const { return fd_; }
    bool open(int dir_fd, const char* name, int extra_flags = 0) {
        const int fd = ::openat(dir_fd, name, DirectoryOpenFlags() | extra_flags);
        if (fd < 0) return false;
        owned_.reset(fd);
        fd_ = fd;
        have_facts_ = false;
        return true;
    }
    const EntryFacts* facts() {
        if (!have_facts_ && !ReadFacts(fd_, "", facts_)) return nullptr;
        have_facts_ = true;
        return &facts_;
    }
    // A descriptor of this directory for the caller to keep.
    OwnedFd keep() {
        if (owned_.get() >= 0) return std::move(owned_);
        return OwnedFd(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
    }

private:
    int fd_;
    OwnedFd owned_;
    EntryFacts facts_;
    bool have_facts_ = false;
};

int DirectoryError(int host_errno) {
    return host_errno == ENOENT || host_errno == ENOTDIR ? kDosPathNotFound
                                                         : DosErrorOf(host_errno);
}

// Which entry of `dir` a name stands for: `entry_name` gets the name as on the disk (the name
// itself when nothing matches). Returns 0 with `exists` and `facts` set, or a DOS code.
// The last typed name is decided by one reading of its directory, which also notes our stale
// temporaries there; other typed names are read by their exact name first. A directory that may
// be searched but not read has its exact names only.
int ResolveName(int dir, std::string_view name, bool typed, bool is_last,
                char (&entry_name)[kMaxHostName], bool& exists, EntryFacts& facts,
                StaleTemporaries& stale) {
    exists = false;
    if (!CopyText(entry_name, name)) return kDosPathNotFound;  // longer than any name
    const int ambiguous = is_last ? kDosAccessDenied : kDosPathNotFound;
    NameMatch match;
    const bool scan_first = typed && is_last;
    bool scanned = false;
    if (scan_first) {
        scanned = ScanDirectory(dir, name, match, &stale);
        if (!scanned && errno != EACCES) return DirectoryError(errno);
    }
    if (!scanned) {
        if (ReadFacts(dir, entry_name, facts)) {
            exists = true;
            return 0;
        }
        if (errno != ENOENT) return is_last ? DosErrorOf(errno) : DirectoryError(errno);
        if (!typed || scan_first || !ScanDirectory(dir, name, match, nullptr))
            return 0;  // a new name
    }
    if (!match.exact && match.folded > 1) return ambiguous;
    if (!match.exact && match.folded == 0) return 0;  // a new name
    if (!match.exact) CopyText(entry_name, match.folded_name);
    if (ReadFacts(dir, entry_name, facts)) {
        exists = true;
        return 0;
    }
    if (errno == ENOENT) return 0;  // gone since the directory was read: a new name
    return is_last ? DosErrorOf(errno) : DirectoryError(errno);
}

// Looks `path` up with drive C: and relative host paths at `start_fd`, whose host path is
// `start_text`. With `exact_names`, typed names are matched exactly, as names read from links.
FoundEntry FindHostEntry(const HostPath& path, int start_fd, const char* start_text,
                         bool exact_names) {
    FoundEntry found;
    found.target = path.target;
    const auto fail = [&found](int dos_code) -> FoundEntry {
        found.dos_error = dos_code;
        found.dir.reset();
        return std::move(found);
    };
    // A device names its directory only: every name is a directory then.
    const bool last_is_entry = path.target == DosTarget::HostEntry;
    const int absent = path.target == DosTarget::AbsentDevice ? kDosFileNotFound : 0;
    if (path.dos_error != 0) return fail(path.dos_error);
    if (!last_is_entry && path.names[0] == '\0') return fail(absent);  // a device of drive C:

    // Where the names start: the start directory, the root, or the home directory (found as
    // the host names it; the names below it are matched as typed).
    const char* from = nullptr;
    if (path.start == PathStart::HostRoot) from = "/";
    if (path.start == PathStart::Home && (from = HomeDirectory()) == nullptr)
        return fail(kDosPathNotFound);
    CurrentDirectory dir(start_fd);
    ShownPath shown(found.shown);
    if (from != nullptr ? !dir.open(AT_FDCWD, from) : dir.fd() < 0) return fail(kDosPathNotFound);
    if (!shown.set(from != nullptr ? from : start_text)) return fail(kDosPathNotFound);
    if (path.names[0] == '\0') return fail(kDosAccessDenied);  // the directory itself

    PendingNames pending(path.names);
    int links = 0;
    while (!pending.empty()) {
        bool typed = false;
        const std::string_view name = pending.take(typed);
        typed = typed && !exact_names;
        const bool is_last = pending.empty() && last_is_entry;
        if (name.empty() || name == ".") {
            if (is_last) return fail(kDosAccessDenied);  // a directory
            continue;
        }
        if (name == "..") {
            if (is_last) return fail(kDosAccessDenied);
            if (!dir.open(dir.fd(), "..")) return fail(DirectoryError(errno));
            shown.up();
            continue;
        }

        char entry_name[kMaxHostName];
        bool exists = false;
        EntryFacts facts;
        if (const int code = ResolveName(dir.fd(), name, typed, is_last, entry_name, exists, facts,
                                         found.stale);
            code != 0) {
            return fail(code);
        }

        if (exists && S_ISLNK(facts.mode)) {
            const EntryFacts* dir_facts = dir.facts();
            if (dir_facts == nullptr || !MayFollowLink(*dir_facts, facts.uid))
                return fail(kDosAccessDenied);
            char contents[kMaxHostPath];
            const ssize_t n = ::readlinkat(dir.fd(), entry_name, contents, sizeof contents);
            if (n <= 0 || static_cast<std::size_t>(n) >= sizeof contents ||
                ++links > kMaxLinksFollowed) {
                return fail(kDosPathNotFound);
            }
            const std::string_view says(contents, static_cast<std::size_t>(n));
            if (says.front() == '/' && (!dir.open(AT_FDCWD, "/") || !shown.set("/")))
                return fail(kDosPathNotFound);
            if (!pending.put_link(says)) return fail(kDosPathNotFound);
            // With no typed name left, the link stood for the file itself.
            if (!pending.typed_left()) found.through_link = true;
            if (pending.empty() && last_is_entry)
                return fail(kDosAccessDenied);  // "/": a directory
            continue;
        }

        if (is_last) {
            found.dir = dir.keep();
            if (found.dir.get() < 0) return fail(DosErrorOf(errno));
            std::memcpy(found.name, entry_name, sizeof found.name);
            found.exists = exists;
            found.facts = facts;
            if (!shown.add(entry_name)) found.shown[0] = '\0';
            return found;
        }
        if (!exists || !S_ISDIR(facts.mode)) return fail(kDosPathNotFound);
        if (!dir.open(dir.fd(), entry_name, O_NOFOLLOW) || !shown.add(entry_name)) {
            return fail(DirectoryError(errno));
        }
    }
    return fail(absent);  // every name was a directory: the device's directory is there
}

}  // namespace

FoundEntry FindDosPath(std::string_view dos_path, const Machine& machine) {
    return FindHostEntry(MapDosPath(dos_path), machine.start_directory_fd(),
                         machine.start_directory(), false);
}

FoundEntry FindHostPath(std::string_view host_path) {
    HostPath path;
    path.start = PathStart::HostRoot;
    while (!host_path.empty() && host_path.front() == '/') host_path.remove_prefix(1);
    if (host_path.size() >= sizeof path.names) {
        path.dos_error = kDosPathNotFound;
    } else {
        host_path.copy(path.names, host_path.size());
        path.names[host_path.size()] = '\0';
    }
    return FindHostEntry(path, -1, "/", true);
}

}  // namespace platform
