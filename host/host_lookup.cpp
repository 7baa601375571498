#include "host/host_lookup.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ascii_case.h"
#include "host/dos_errors.h"
#include "host/file_replace.h"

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

// Reads directory `dir_fd` once for `name`; our temporaries seen on the way go to `stale`, which
// then counts the directory as searched for them.
bool ScanDirectory(int dir_fd, std::string_view name, NameMatch& match, StaleTemporaries* stale) {
    const bool read = ForEachEntry(dir_fd, [&](std::string_view candidate) {
        if (candidate == name) {
            match.exact = true;
        } else if (SameIgnoringCase(candidate, name)) {
            if (match.folded++ == 0) CopyText(match.folded_name, candidate);
        } else if (stale != nullptr) {
            NoteIfTemporary(*stale, candidate);
        }
    });
    if (read && stale != nullptr) stale->searched = true;
    return read;
}

// The kernel's protected_symlinks and protected_fifos rules: may this process follow a link, or
// write into a FIFO, owned by `owner` that stands in directory `dir`?
bool MayUseOthersEntry(const EntryFacts& dir, uid_t owner) {
    const bool sticky_world_writable = (dir.mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !sticky_world_writable || owner == ::geteuid() || owner == dir.uid;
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

// The error of an entry that cannot be read: the last name's own, or a directory's on the way.
int EntryError(int host_errno, bool is_last) {
    return is_last ? DosErrorOf(host_errno) : DirectoryError(host_errno);
}

// Which entry of a directory a name stands for.
struct NameFound {
    int dos_error = 0;             // 0, or the DOS code of a name that names nothing
    char name[kMaxHostName] = {};  // as on the disk, or as typed when it is new
    bool exists = false;
    EntryFacts facts;  // when it exists
};

NameFound NothingNamed(int dos_code) {
    NameFound found;
    found.dos_error = dos_code;
    return found;
}

// Reads the facts of `found.name` in `dir`: it exists, or (gone, or never there) it is a new name.
NameFound ReadEntry(int dir, NameFound found, bool is_last) {
    if (ReadFacts(dir, found.name, found.facts)) {
        found.exists = true;
        return found;
    }
    return errno == ENOENT ? found : NothingNamed(EntryError(errno, is_last));
}

// The entry that one reading of a directory found for a name: the exact name, else the one entry
// equal to it ignoring case; none is a new name, several make the name ambiguous.
NameFound MatchedEntry(int dir, const NameMatch& match, NameFound found, bool is_last) {
    if (!match.exact) {
        if (match.folded > 1) return NothingNamed(is_last ? kDosAccessDenied : kDosPathNotFound);
        if (match.folded == 0) return found;  // a new name
        CopyText(found.name, match.folded_name);
    }
    return ReadEntry(dir, found, is_last);  // gone since the directory was read: a new name
}

// Which entry of `dir` a typed name, or one read from a link (`typed` false, matched exactly),
// stands for. The exact name is looked up first, without reading the directory; only a typed name
// that is not there as typed is looked for by reading the directory, ignoring case. Reading it for
// the last name also notes our stale temporaries there in `stale`. A directory that may be
// searched but not read has its exact names only.
NameFound ResolveName(int dir, std::string_view name, bool typed, bool is_last,
                      StaleTemporaries& stale) {
    NameFound found;
    if (!CopyText(found.name, name)) return NothingNamed(kDosPathNotFound);  // longer than any
    if (ReadFacts(dir, found.name, found.facts)) {
        found.exists = true;
        return found;
    }
    if (errno != ENOENT) return NothingNamed(EntryError(errno, is_last));
    if (!typed) return found;  // a new name
    NameMatch match;
    if (ScanDirectory(dir, name, match, is_last ? &stale : nullptr))
        return MatchedEntry(dir, match, found, is_last);
    // Not to be read: the name is new there. Any other failure leaves the last name undecided.
    if (!is_last || errno == EACCES) return found;
    return NothingNamed(DirectoryError(errno));
}

// One lookup of a host path, name by name from where it starts, following links as it goes.
class HostWalk {
public:
    // With `exact_names`, typed names are matched exactly, as names read from links.
    HostWalk(const HostPath& path, int start_fd, bool exact_names)
        : path_(path),
          dir_(start_fd),
          shown_(found_.shown),
          pending_(path.names),
          exact_names_(exact_names),
          last_is_entry_(path.target == DosTarget::HostEntry) {
        found_.target = path.target;
    }

    // The entry the path names, with drive C: and relative host paths at the start directory,
    // whose host path is `start_text`.
    FoundEntry run(const char* start_text) {
        // A device names its directory only: every name is a directory then.
        const int absent = path_.target == DosTarget::AbsentDevice ? kDosFileNotFound : 0;
        if (path_.dos_error != 0) return end(path_.dos_error);
        if (!last_is_entry_ && path_.names[0] == '\0') return end(absent);  // a device of C:
        if (const int code = open_start(start_text); code != 0) return end(code);
        if (path_.names[0] == '\0') return end(kDosAccessDenied);  // the directory itself
        while (!pending_.empty()) {
            if (!step()) return std::move(found_);
        }
        return end(absent);  // every name was a directory: the device's directory is there
    }

private:
    // The walk ends with `dos_code` (0 for a device's directory): the path names no entry.
    FoundEntry end(int dos_code) {
        stop(dos_code);
        return std::move(found_);
    }
    bool stop(int dos_code) {
        found_.dos_error = dos_code;
        found_.dir.reset();
        found_.held.reset();
        return false;
    }

    // Where the names start: the start directory, the root, or the home directory (found as the
    // host names it; the names below it are matched as typed). 0, or a DOS code.
    int open_start(const char* start_text) {
        const char* from = nullptr;
        if (path_.start == PathStart::HostRoot) from = "/";
        if (path_.start == PathStart::Home && (from = HomeDirectory()) == nullptr)
            return kDosPathNotFound;
        if (from != nullptr ? !dir_.open(AT_FDCWD, from) : dir_.fd() < 0) return kDosPathNotFound;
        return shown_.set(from != nullptr ? from : start_text) ? 0 : kDosPathNotFound;
    }

    // Looks the next name up: true to go on, false when the walk has ended (`found_` holds the
    // entry, or the DOS code of a path that names nothing).
    bool step() {
        bool typed = false;
        const std::string_view name = pending_.take(typed);
        const bool is_last = pending_.empty() && last_is_entry_;
        if (name.empty() || name == "." || name == "..") return step_over(name, is_last);
        const NameFound entry = ResolveName(dir_.fd(), name, typed && !exact_names_, is_last,
                                            found_.stale);
        if (entry.dos_error != 0) return stop(entry.dos_error);
        if (entry.exists && S_ISLNK(entry.facts.mode)) return follow(entry);
        if (is_last) return take(entry);
        if (!entry.exists || !S_ISDIR(entry.facts.mode)) return stop(kDosPathNotFound);
        if (!dir_.open(dir_.fd(), entry.name, O_NOFOLLOW) || !shown_.add(entry.name))
            return stop(DirectoryError(errno));
        return true;
    }

    // A name that stands for a directory itself: "", "." or "..".
    bool step_over(std::string_view name, bool is_last) {
        if (is_last) return stop(kDosAccessDenied);  // a directory
        if (name != "..") return true;
        if (!dir_.open(dir_.fd(), "..")) return stop(DirectoryError(errno));
        shown_.up();
        return true;
    }

    // A link of the current directory: what it says goes in front of the names still to look
    // up, from the root when it starts with "/".
    bool follow(const NameFound& link) {
        const EntryFacts* dir_facts = dir_.facts();
        if (dir_facts == nullptr || !MayUseOthersEntry(*dir_facts, link.facts.uid))
            return stop(kDosAccessDenied);
        char contents[kMaxHostPath];
        const ssize_t n = ::readlinkat(dir_.fd(), link.name, contents, sizeof contents);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof contents ||
            ++links_ > kMaxLinksFollowed) {
            return stop(kDosPathNotFound);
        }
        const std::string_view says(contents, static_cast<std::size_t>(n));
        if (says.front() == '/' && (!dir_.open(AT_FDCWD, "/") || !shown_.set("/")))
            return stop(kDosPathNotFound);
        if (!pending_.put_link(says)) return stop(kDosPathNotFound);
        // Temporaries noted so far lie beside the link, not necessarily beside what it leads to.
        found_.stale = StaleTemporaries{};
        // With no typed name left, the link stood for the file itself.
        if (!pending_.typed_left()) found_.through_link = true;
        if (pending_.empty() && last_is_entry_) return stop(kDosAccessDenied);  // "/": a directory
        return true;
    }

    // The last name's entry: the walk ends with it, holding it when it exists.
    bool take(const NameFound& entry) {
        if (entry.exists && S_ISFIFO(entry.facts.mode)) {
            const EntryFacts* dir_facts = dir_.facts();
            if (dir_facts == nullptr || !MayUseOthersEntry(*dir_facts, entry.facts.uid))
                return stop(kDosAccessDenied);
        }
        if (entry.exists) {
            found_.held = HoldEntry(dir_.fd(), entry.name);
            EntryFacts held;
            if (found_.held.get() >= 0) {
                // Another entry took the name since it was read: it is not the one found.
                if (!ReadFacts(found_.held.get(), "", held) || !SameEntry(held, entry.facts))
                    return stop(kDosAccessDenied);
            } else if (errno != EOPNOTSUPP) {
                return stop(DosErrorOf(errno));
            }
        }
        found_.dir = dir_.keep();
        if (found_.dir.get() < 0) return stop(DosErrorOf(errno));
        std::memcpy(found_.name, entry.name, sizeof found_.name);
        found_.exists = entry.exists;
        found_.facts = entry.facts;
        if (!shown_.add(entry.name)) found_.shown[0] = '\0';
        return false;
    }

    const HostPath& path_;
    FoundEntry found_;
    CurrentDirectory dir_;
    ShownPath shown_;  // in found_.shown
    PendingNames pending_;
    int links_ = 0;
    bool exact_names_;
    bool last_is_entry_;
};

}  // namespace

FoundEntry FindDosPath(std::string_view dos_path, const Machine& machine) {
    const HostPath path = MapDosPath(dos_path);
    return HostWalk(path, machine.start_directory_fd(), false).run(machine.start_directory());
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
    return HostWalk(path, -1, true).run("/");
}

}  // namespace platform
