#include "support/host_files.h"

#include <dirent.h>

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

}  // namespace host_files
