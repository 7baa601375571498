// The DOS path mapping: drive C: at the start directory, other drives missing, host paths, both
// separators, case-insensitive names (exact first), DOS devices and names DOS refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_path.h"
#include "platform/virtual_machine.h"

namespace {

using platform::DosTarget;

// Checks how a DOS path becomes a host path, a device or a DOS error number. The fixture first
// builds a small tree of mixed-case names in the virtual machine's directory, because names are
// matched against entries that really exist. Each path then goes through map, which uses that
// directory as the start directory, and mostly comes from a table of cases. This helper changes
// ASCII letters only and supplies a host path in the wrong case.
std::string upper(std::string text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

// Creates an empty file, or empties an existing one. A failed assertion leaves only this function,
// but since it is called from SetUp, GoogleTest then skips the test body.
void touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
}

class DosPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory must exist before cal.txt is created in it.
        ASSERT_EQ(::mkdir(vm.file_path("Sub").c_str(), 0755), 0);
        touch(vm.file_path("Sub/cal.txt"));
        touch(vm.file_path("plain.txt"));
        touch(vm.file_path("Exact.TXT"));
        touch(vm.file_path("EXACT.txt"));
    }
    platform::HostPath map(const std::string& dos_path) { return platform::MapDosPath(dos_path, vm.files_dir().c_str()); }

    platform::VirtualMachine vm;
};

struct FileCase {
    const char* dos_path;
    const char* host_below_start;  // expected host path after "<start directory>/"
};

TEST_F(DosPathTest, NamesMapBelowTheStartDirectory) {
    // Parts that exist take the host's spelling and the others keep their own, so C:\SUB\NEW.TXT
    // gives Sub/NEW.TXT. A missing directory is no error here. For exact.txt the choice is
    // EXACT.txt, because 'X' (58h) sorts before 'x' (78h).
    const FileCase cases[] = {
        {"C:\\PLAIN.TXT", "plain.txt"},
        {"C:PLAIN.TXT", "plain.txt"},
        {"c:\\sub\\CAL.TXT", "Sub/cal.txt"},
        {"C:/SUB\\CAL.TXT", "Sub/cal.txt"},
        {"C:\\\\SUB//CAL.TXT", "Sub/cal.txt"},
        {"SUB/CAL.TXT", "Sub/cal.txt"},
        {"C:\\SUB\\NEW.TXT", "Sub/NEW.TXT"},
        {"C:\\NEWDIR\\NEW.TXT", "NEWDIR/NEW.TXT"},
        {"C:\\SUB\\..\\PLAIN.TXT", "Sub/../plain.txt"},
        {"Exact.TXT", "Exact.TXT"},  // the exact name wins over a case-insensitive one
        {"EXACT.txt", "EXACT.txt"},
        {"exact.txt", "EXACT.txt"},  // several match ignoring case: the first in byte order
    };
    for (const FileCase& c : cases) {
        const platform::HostPath mapped = map(c.dos_path);
        EXPECT_EQ(mapped.dos_error, 0) << c.dos_path;
        EXPECT_EQ(mapped.target, DosTarget::HostEntry) << c.dos_path;
        EXPECT_EQ(std::string(mapped.host), vm.files_dir() + "/" + c.host_below_start) << c.dos_path;
    }
}

TEST_F(DosPathTest, HostPathsWithoutDrive) {
    const std::string absolute_upper = upper(vm.files_dir()) + "\\SUB\\CAL.TXT";
    EXPECT_EQ(std::string(map(absolute_upper).host), vm.files_dir() + "/Sub/cal.txt");
    EXPECT_EQ(std::string(map("/").host), "/");
    // NULL is not the DOS name NUL, so this is looked up as an ordinary path from the host's root.
    EXPECT_EQ(std::string(map("\\DEV\\NULL").host), "/dev/null");
}

struct DeviceCase {
    const char* dos_path;
    DosTarget target;
};

TEST_F(DosPathTest, DosDevicesInAnyForm) {
    // Case, a trailing colon, an extension and a leading drive or directory do not stop a name
    // from being a device.
    const DeviceCase cases[] = {
        {"", DosTarget::StandardOutput},      {"CON", DosTarget::StandardOutput},
        {"con:", DosTarget::StandardOutput},  {"NUL", DosTarget::NullDevice},
        {"nul.txt", DosTarget::NullDevice},   {"C:\\SUB\\NUL", DosTarget::NullDevice},
        {"PRN", DosTarget::Printer},          {"LPT1", DosTarget::Printer},
        {"lpt1:", DosTarget::Printer},        {"C:LPT1.PRN", DosTarget::Printer},
    };
    for (const DeviceCase& c : cases) {
        const platform::HostPath mapped = map(c.dos_path);
        EXPECT_EQ(mapped.dos_error, 0) << c.dos_path;
        EXPECT_EQ(mapped.target, c.target) << c.dos_path;
    }
    EXPECT_STREQ(map("NUL").host, "/dev/null");
    // Not devices: other names that merely start like one.
    EXPECT_EQ(map("NULL.TXT").target, DosTarget::HostEntry);
    EXPECT_EQ(map("LPT2").target, DosTarget::HostEntry);
}

struct ErrorCase {
    const char* dos_path;
    int dos_error;
};

TEST_F(DosPathTest, PathsThatNameNothing) {
    // Error 3 is path not found and 5 is access denied. A forbidden character gives 5 in the last
    // name but 3 in a directory part: compare C:\A*B.TXT with C:\DI?R\X.TXT. A device name does
    // not excuse a missing directory, as C:\MISSING\NUL shows.
    const ErrorCase cases[] = {
        {"D:\\X.TXT", 3},          {"a:x.txt", 3},           {"C:\\MISSING\\NUL", 3},
        {"C:\\A*B.TXT", 5},        {"C:\\WHAT?.TXT", 5},     {"C:\\A|B", 5},
        {"C:\\TAB\tNAME", 5},      {"C:\\A\"B", 5},          {"C:\\A<B>", 5},
        {"C:\\DI?R\\X.TXT", 3},    {"C:\\DEL\x7F\\X.TXT", 3},
        {"C:\\CTRL\x01.TXT", 5},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(map(c.dos_path).dos_error, c.dos_error) << c.dos_path;
    }
    // The length is given because a plain literal would end at the NUL and leave C:\A, a valid
    // name.
    const std::string with_nul("C:\\A\0B", 6);
    EXPECT_EQ(map(with_nul).dos_error, 5);
}

TEST_F(DosPathTest, OverlongPathIsPathNotFound) {
    // Grows by eleven characters a turn until the DOS text alone is longer than kMaxHostPath,
    // whatever the length of the start directory. The result must be an error, not a shortened
    // path.
    std::string deep = "C:";
    while (deep.size() < platform::kMaxHostPath + 10) deep += "\\ABCDEFGHIJ";
    EXPECT_EQ(map(deep).dos_error, 3);
}

}  // namespace
