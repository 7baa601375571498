/*
 * Answers both questions by asking the file system itself; a directory that cannot be opened gives
 * an empty set or false.
 */
#include "tests/support/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace host_files {

std::set<std::string> EntriesOf(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        ::closedir(d);
    }
    return names;
}

bool HasUnnamedFiles(const std::string& dir) {
#ifdef O_TMPFILE
    // The file never gets a name, so it disappears on close and the probe adds no entry to the
    // directory.
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
#else
    (void)dir;
    return false;
#endif
}

}  // namespace host_files
