// What a directory holds, for in-process tests that check which files an export left behind, and
// whether its file system has unnamed files.
#pragma once

#include <set>
#include <string>

namespace host_files {

// The names in directory `dir`, without "." and ".."; empty when it cannot be read.
std::set<std::string> EntriesOf(const std::string& dir);

// True when an unnamed file (O_TMPFILE) can be made in directory `dir`, as on ext4 or tmpfs.
bool HasUnnamedFiles(const std::string& dir);

}  // namespace host_files
