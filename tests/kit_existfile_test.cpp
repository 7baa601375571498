// EXISTFILE: an existing entry that is not a directory, after the DOS path mapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/system.h"
#include "kit/txdos.h"
#include "virtual_machine/virtual_machine.h"

namespace {

// Asks EXISTFILE about real entries made in the virtual machine's own directory, using DOS
// spellings of their paths. The test first creates files, a directory, links and a FIFO there,
// then runs a table of paths with the expected answers, and ends with an absolute host path.
struct ExistCase {
    const char* dos_path;
    bool exists;
};

TEST(ExistFileTest, ExistingEntriesThatAreNotDirectories) {
    platform::VirtualMachine vm;
    platform::AttachMachine(vm);
    std::ofstream(vm.file_path("RuvaVadu.txt")) << "x";
    ASSERT_EQ(::mkdir(vm.file_path("SUB").c_str(), 0755), 0);
    std::ofstream(vm.file_path("SUB/IN.TXT")) << "x";
    // A relative target is resolved from the link's own directory, so LINK reaches the file made
    // above. The target of DANGLING is never created, and the answer follows the target, not the
    // link.
    ASSERT_EQ(::symlink("RuvaVadu.txt", vm.file_path("LINK").c_str()), 0);
    ASSERT_EQ(::symlink("gone.txt", vm.file_path("DANGLING").c_str()), 0);
    // A plain open of a FIFO for reading would block until a writer came, and no writer comes
    // here.
    ASSERT_EQ(::mkfifo(vm.file_path("FIFO").c_str(), 0644), 0);
    std::ofstream(vm.file_path("READONLY.TXT")) << "x";
    ASSERT_EQ(::chmod(vm.file_path("READONLY.TXT").c_str(), 0444), 0);

    // Device names count as existing in either case, with a trailing colon or behind a directory,
    // but that directory must exist: C:\SUB\NUL is found, C:\NODIR\NUL is not.
    const ExistCase cases[] = {
        {"C:\\RUVAVADU.TXT", true},  // found ignoring case
        {"C:RuvaVadu.txt", true},
        {"RUVAVADU.TXT", true},
        {"C:/SUB\\IN.TXT", true},
        {"C:\\READONLY.TXT", true},
        {"C:\\LINK", true},
        {"C:\\FIFO", true},
        {"", false},
        {"C:\\MISSING.TXT", false},
        {"C:\\SUB", false},  // a directory
        {"C:\\SUB\\", false},
        {"C:", false},
        {"C:\\DANGLING", false},
        {"D:\\RUVAVADU.TXT", false},  // no such drive
        {"C:\\NODIR\\IN.TXT", false},
        {"C:\\RUVAVADU.TXT\\IN.TXT", false},
        {"C:\\RUVA*.TXT", false},  // no wildcards
        {"NUL", true},
        {"CON", true},
        {"prn", true},
        {"LPT1:", true},
        {"C:\\SUB\\NUL", true},
        {"C:\\NODIR\\NUL", false},
    };
    for (const ExistCase& c : cases) {
        EXPECT_EQ(platform::EXISTFILE(c.dos_path), c.exists) << c.dos_path;
    }
    // realpath would want a buffer of PATH_MAX, which _FORTIFY_SOURCE checks.
    const std::string absolute = std::filesystem::canonical(vm.file_path("SUB/IN.TXT")).string();
    EXPECT_TRUE(platform::EXISTFILE(absolute));
}

}  // namespace
