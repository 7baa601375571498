// The DOS path mapping, as text: drive C: and its "..", host paths, both separators, names in
// UTF-8, the DOS devices and the names DOS refuses.
#include <gtest/gtest.h>

#include <string>

#include "host/dos_path.h"

namespace {

using platform::DosTarget;
using platform::PathStart;

struct NamesCase {
    const char* dos_path;
    PathStart start;
    const char* names;
};

TEST(DosPathTest, NamesBelowWhereThePathStarts) {
    const NamesCase cases[] = {
        {"C:\\PLAIN.TXT", PathStart::DriveC, "PLAIN.TXT"},
        {"C:PLAIN.TXT", PathStart::DriveC, "PLAIN.TXT"},
        {"c:/sub\\CAL.TXT", PathStart::DriveC, "sub/CAL.TXT"},
        {"C:\\\\SUB//CAL.TXT\\", PathStart::DriveC, "SUB/CAL.TXT"},
        {"C:\\.\\SUB\\.\\CAL.TXT", PathStart::DriveC, "SUB/CAL.TXT"},
        {"C:", PathStart::DriveC, ""},
        // ".." of drive C: goes up one name, and at C:\ stays there, as on DOS.
        {"C:\\SUB\\..\\PLAIN.TXT", PathStart::DriveC, "PLAIN.TXT"},
        {"C:\\..\\OUTSIDE.TXT", PathStart::DriveC, "OUTSIDE.TXT"},
        {"C:..\\..\\..\\..\\ETC\\PASSWD", PathStart::DriveC, "ETC/PASSWD"},
        {"C:\\A\\B\\..\\..\\..\\C", PathStart::DriveC, "C"},
        {"C:\\SUB\\..", PathStart::DriveC, ""},
        // Host paths keep ".." for the host to resolve.
        {"SUB/CAL.TXT", PathStart::HostRelative, "SUB/CAL.TXT"},
        {"..\\OUTSIDE.TXT", PathStart::HostRelative, "../OUTSIDE.TXT"},
        {"\\TMP\\..\\ETC", PathStart::HostRoot, "TMP/../ETC"},
        {"/", PathStart::HostRoot, ""},
        // A leading "~" alone or before a separator is the home directory, as in the shell; a
        // name that only starts with "~", or a "~" after a drive, is a name.
        {"~/CAL.TXT", PathStart::Home, "CAL.TXT"},
        {"~\\SUB\\CAL.TXT", PathStart::Home, "SUB/CAL.TXT"},
        {"~", PathStart::Home, ""},
        {"~/../X", PathStart::Home, "../X"},
        {"~CAL.TXT", PathStart::HostRelative, "~CAL.TXT"},
        {"SUB/~/X", PathStart::HostRelative, "SUB/~/X"},
        {"C:~/X", PathStart::DriveC, "~/X"},
        // Code page 437 becomes UTF-8: ü 81h, ß E1h, é 82h, ░ B0h, nbsp FFh.
        {"C:\\GR\x81\xE1"
         "E.TXT",
         PathStart::DriveC,
         "GR\xC3\xBC\xC3\x9F"
         "E.TXT"},
        {"/tmp/\x82t\xE9\\\xB0\xFF", PathStart::HostRoot,
         "tmp/\xC3\xA9t\xCE\x98/\xE2\x96\x91\xC2\xA0"},
    };
    for (const NamesCase& c : cases) {
        const platform::HostPath mapped = platform::MapDosPath(c.dos_path);
        EXPECT_EQ(mapped.dos_error, 0) << c.dos_path;
        EXPECT_EQ(mapped.target, DosTarget::HostEntry) << c.dos_path;
        EXPECT_EQ(mapped.start, c.start) << c.dos_path;
        EXPECT_EQ(std::string(mapped.names), c.names) << c.dos_path;
    }
}

struct DeviceCase {
    const char* dos_path;
    DosTarget target;
    const char* directory;  // the names of the directory it stands in
};

TEST(DosPathTest, DosDevicesInAnyForm) {
    const DeviceCase cases[] = {
        {"", DosTarget::StandardOutput, ""},
        {"CON", DosTarget::StandardOutput, ""},
        {"con:", DosTarget::StandardOutput, ""},
        {"NUL", DosTarget::NullDevice, ""},
        {"nul.txt", DosTarget::NullDevice, ""},
        {"C:\\SUB\\NUL", DosTarget::NullDevice, "SUB"},
        {"PRN", DosTarget::Printer, ""},
        {"LPT1", DosTarget::Printer, ""},
        {"lpt1:", DosTarget::Printer, ""},
        {"C:LPT1.PRN", DosTarget::Printer, ""},
        // Devices of DOS that this PC does not have.
        {"AUX", DosTarget::AbsentDevice, ""},
        {"com1", DosTarget::AbsentDevice, ""},
        {"COM2:", DosTarget::AbsentDevice, ""},
        {"C:\\COM3.TXT", DosTarget::AbsentDevice, ""},
        {"COM4", DosTarget::AbsentDevice, ""},
        {"LPT2", DosTarget::AbsentDevice, ""},
        {"/tmp/lpt3", DosTarget::AbsentDevice, "tmp"},
        {"CLOCK$", DosTarget::AbsentDevice, ""},
    };
    for (const DeviceCase& c : cases) {
        const platform::HostPath mapped = platform::MapDosPath(c.dos_path);
        EXPECT_EQ(mapped.dos_error, 0) << c.dos_path;
        EXPECT_EQ(mapped.target, c.target) << c.dos_path;
        EXPECT_EQ(std::string(mapped.names), c.directory) << c.dos_path;
    }
    // Names that merely start like a device are files.
    for (const char* name : {"NULL.TXT", "COM5", "LPT4", "COM", "CLOCK", "AUXILIARY", "NUL\\X"}) {
        EXPECT_EQ(platform::MapDosPath(name).target, DosTarget::HostEntry) << name;
    }
}

struct ErrorCase {
    const char* dos_path;
    int dos_error;
};

TEST(DosPathTest, PathsThatNameNothing) {
    const ErrorCase cases[] = {
        {"D:\\X.TXT", 3},          {"a:x.txt", 3},          {"C:\\A*B.TXT", 5},
        {"C:\\WHAT?.TXT", 5},      {"C:\\A|B", 5},          {"C:\\TAB\tNAME", 5},
        {"C:\\A\"B", 5},           {"C:\\A<B>", 5},         {"C:\\DI?R\\X.TXT", 3},
        {"C:\\DEL\x7F\\X.TXT", 3}, {"C:\\CTRL\x01.TXT", 5},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(platform::MapDosPath(c.dos_path).dos_error, c.dos_error) << c.dos_path;
    }
    const std::string with_nul("C:\\A\0B", 6);
    EXPECT_EQ(platform::MapDosPath(with_nul).dos_error, 5);
    std::string deep = "C:";
    while (deep.size() < platform::kMaxHostPath + 10) deep += "\\ABCDEFGHIJ";
    EXPECT_EQ(platform::MapDosPath(deep).dos_error, 3);
    std::string wide = "C:";  // 2,000 letters beyond ASCII: 3,000 typed bytes, 5,000 in UTF-8
    for (int i = 0; i < 1000; ++i) wide += "\\\x81\x81";
    EXPECT_EQ(platform::MapDosPath(wide).dos_error, 3);
}

}  // namespace
