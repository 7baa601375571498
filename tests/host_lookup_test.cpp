// Finding DOS paths on the host: names matched ignoring case with the exact name first, paths
// made ambiguous by names that differ only in case, names beyond ASCII, the start directory held
// open, and symbolic links under the rule of sticky world-writable directories.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_lookup.h"
#include "kit/system.h"
#include "kit/txdos.h"
#include "tests/support/host_users.h"
#include "virtual_machine/virtual_machine.h"

namespace {

constexpr uid_t kNobody = 65534;

void Touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
}

class HostLookupTest : public ::testing::Test {
protected:
    void SetUp() override { platform::AttachMachine(vm); }
    std::string path(const std::string& name) const { return vm.file_path(name); }
    platform::FoundEntry find(const std::string& dos_path) const {
        return platform::FindDosPath(dos_path, vm);
    }
    // The entry found, as "<directory's host path>/<name>" below drive C:, or "error N".
    std::string where(const std::string& dos_path) const {
        const platform::FoundEntry found = find(dos_path);
        if (found.dos_error != 0) return "error " + std::to_string(found.dos_error);
        const std::string shown = found.shown;
        const std::string start = vm.files_dir() + "/";
        return shown.rfind(start, 0) == 0 ? shown.substr(start.size()) : shown;
    }

    platform::VirtualMachine vm;
};

struct WhereCase {
    const char* dos_path;
    const char* found;  // below drive C:, or "error N"
};

TEST_F(HostLookupTest, NamesMatchIgnoringCaseExactFirstAndNeverByGuess) {
    ASSERT_EQ(::mkdir(path("Sub").c_str(), 0755), 0);
    Touch(path("Sub/cal.txt"));
    Touch(path("plain.txt"));
    for (const char* name : {"Exact.TXT", "EXACT.txt"}) Touch(path(name));
    for (const char* name : {"clash.txt", "Clash.txt", "CLASH.txt"}) Touch(path(name));
    for (const char* name : {"twin", "Twin"}) ASSERT_EQ(::mkdir(path(name).c_str(), 0755), 0);
    Touch(
        path("gr\xC3\xBC\xC3\x9F"
             "e.txt"));  // grüße.txt, as a host names it in UTF-8
    const WhereCase cases[] = {
        {"C:\\PLAIN.TXT", "plain.txt"},
        {"c:\\sub\\CAL.TXT", "Sub/cal.txt"},
        {"C:\\SUB\\NEW.TXT", "Sub/NEW.TXT"},
        {"Exact.TXT", "Exact.TXT"},  // an exact name wins over those equal ignoring case
        {"EXACT.txt", "EXACT.txt"},
        {"EXACT.TXT", "error 5"},  // two equal only ignoring case: ambiguous
        {"C:\\CLASH.TXT", "error 5"},
        {"C:\\clash.txt", "clash.txt"},
        {"C:\\TWIN\\X.TXT", "error 3"},  // an ambiguous directory
        {"C:\\twin\\X.TXT", "twin/X.TXT"},
        {"C:\\GR\x81\xE1"
         "E.TXT",
         "gr\xC3\xBC\xC3\x9F"
         "e.txt"},  // GRüßE.TXT typed
        {"C:\\GR\x9A\xE1"
         "E.TXT",
         "GR\xC3\x9C\xC3\x9F"
         "E.TXT"},  // GRÜßE.TXT: Ü is no ü
        {"C:\\..\\PLAIN.TXT", "plain.txt"},
        {"C:\\NODIR\\X.TXT", "error 3"},
        {"C:\\PLAIN.TXT\\X", "error 3"},
    };
    for (const WhereCase& c : cases) EXPECT_EQ(where(c.dos_path), c.found) << c.dos_path;
    EXPECT_FALSE(platform::EXISTFILE("C:\\CLASH.TXT"));
    EXPECT_TRUE(
        platform::EXISTFILE("C:\\GR\x81\xE1"
                            "E.TXT"));
}

TEST_F(HostLookupTest, DevicesNeedTheirDirectoryAndAbsentOnesNameNothing) {
    ASSERT_EQ(::mkdir(path("SUB").c_str(), 0755), 0);
    const WhereCase cases[] = {
        {"C:\\SUB\\NUL", "error 0"},    {"C:\\NODIR\\NUL", "error 3"},  {"AUX", "error 2"},
        {"C:\\SUB\\CLOCK$", "error 2"}, {"C:\\NODIR\\COM1", "error 3"},
    };
    for (const WhereCase& c : cases) {
        EXPECT_EQ("error " + std::to_string(find(c.dos_path).dos_error), c.found) << c.dos_path;
    }
    for (const char* name : {"AUX", "COM1", "COM4", "LPT2", "LPT3", "CLOCK$"}) {
        EXPECT_FALSE(platform::EXISTFILE(name)) << name;
    }
}

// A directory that may be searched but not read (mode 0311) has its exact names only: the last
// name and a directory on the way are found by their exact names, and a name in another case is a
// new one there, never matched by reading the directory. Root reads every directory, so as root
// the lookups run as nobody.
TEST_F(HostLookupTest, ADirectoryThatMayOnlyBeSearchedHasItsExactNamesOnly) {
    ASSERT_EQ(::chmod(vm.files_dir().c_str(), 0755), 0);  // nobody may look in
    ASSERT_EQ(::mkdir(path("drop").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("drop/in").c_str(), 0755), 0);
    Touch(path("drop/cal.txt"));
    ASSERT_EQ(::chmod(path("drop").c_str(), 0311), 0);
    struct Readable {  // again when the test ends, so that the machine can remove its directory
        std::string dir;
        ~Readable() { ::chmod(dir.c_str(), 0755); }
    } readable{path("drop")};
    struct Case {
        const char* dos_path;
        const char* found;
        bool exists;
    };
    const Case cases[] = {
        {"C:\\drop\\cal.txt", "drop/cal.txt", true},
        {"C:\\DROP\\cal.txt", "drop/cal.txt", true},   // drive C: itself may be read
        {"C:\\drop\\CAL.TXT", "drop/CAL.TXT", false},  // a new name
        {"C:\\drop\\in\\x.txt", "drop/in/x.txt", false},
        {"C:\\drop\\IN\\x.txt", "error 3", false},
    };
    for (const Case& c : cases) {
        const auto lookup = [this, &c] {
            const std::string found = where(c.dos_path);
            const bool exists = find(c.dos_path).exists;
            if (found == c.found && exists == c.exists) return 0;
            std::fprintf(stderr, "%s: %s, exists %d\n", c.dos_path, found.c_str(), exists);
            return 1;
        };
        const int mismatch = host_users::IsRoot()
                                 ? host_users::RunAs(host_users::kNobody, host_users::kNogroup, {},
                                                     lookup)
                                 : lookup();
        EXPECT_EQ(mismatch, 0) << c.dos_path;
    }
}

// Drive C: is the directory the machine held when it started, also after that directory was
// moved away and a link to another directory put in its place.
TEST_F(HostLookupTest, DriveCStaysTheDirectoryHeldAtStart) {
    const std::string start = vm.files_dir();
    const std::string moved = start + ".moved";
    const std::string elsewhere = start + ".elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(::rename(start.c_str(), moved.c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), start.c_str()), 0);
    Touch(moved + "/held.txt");
    Touch(elsewhere + "/other.txt");
    EXPECT_TRUE(platform::EXISTFILE("C:\\HELD.TXT"));
    EXPECT_FALSE(platform::EXISTFILE("C:\\OTHER.TXT"));
    EXPECT_TRUE(platform::EXISTFILE("HELD.TXT"));  // a relative host path starts there too
    ::unlink((moved + "/held.txt").c_str());
    ::unlink((elsewhere + "/other.txt").c_str());
    ::rmdir(elsewhere.c_str());
    ::unlink(start.c_str());
    ASSERT_EQ(::rename(moved.c_str(), start.c_str()), 0);
}

TEST_F(HostLookupTest, LinksAreFollowedToTheFileTheyName) {
    Touch(path("real.txt"));
    ASSERT_EQ(::mkdir(path("dir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("real.txt", path("LINK.TXT").c_str()), 0);
    ASSERT_EQ(::symlink("dir", path("DIRLINK").c_str()), 0);
    ASSERT_EQ(::symlink("../real.txt", path("dir/up.txt").c_str()), 0);
    ASSERT_EQ(::symlink("gone/new.txt", path("DEEPGONE").c_str()), 0);
    ASSERT_EQ(::symlink("new.txt", path("DANGLING").c_str()), 0);
    ASSERT_EQ(::symlink("LOOP", path("LOOP").c_str()), 0);
    ASSERT_EQ(::symlink((vm.files_dir() + "/real.txt").c_str(), path("ABSOLUTE").c_str()), 0);
    const WhereCase cases[] = {
        {"C:\\LINK.TXT", "real.txt"},
        {"C:\\DIRLINK\\UP.TXT", "real.txt"},
        {"C:\\DANGLING", "new.txt"},
        {"C:\\DEEPGONE", "error 3"},
        {"C:\\LOOP", "error 3"},
        {"C:\\ABSOLUTE", "real.txt"},
        {"C:\\DIRLINK\\X.TXT", "dir/X.TXT"},
    };
    for (const WhereCase& c : cases) EXPECT_EQ(where(c.dos_path), c.found) << c.dos_path;
    // Only a link in the last place leads the question to name another file.
    EXPECT_TRUE(find("C:\\LINK.TXT").through_link);
    EXPECT_TRUE(find("C:\\DANGLING").through_link);
    EXPECT_FALSE(find("C:\\DIRLINK\\X.TXT").through_link);
}

// The kernel's protected_symlinks and protected_fifos rules, applied whether or not the kernel has
// them on: in a sticky world-writable directory only links of the user or of the directory's
// owner are followed, and only their FIFOs are written into.
TEST_F(HostLookupTest, LinksAndFifosOfOtherUsersInStickyWorldWritableDirectoriesAreNotTaken) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to another user (chown)";
    Touch(path("victim.txt"));
    struct Place {
        const char* dir;
        mode_t mode;
        uid_t dir_owner;
    };
    struct LinkCase {
        const char* dir;
        uid_t link_owner;
        bool followed;
    };
    const Place places[] = {{"sticky", 01777, 0},
                            {"nobodys", 01777, kNobody},
                            {"open", 0777, 0},
                            {"sticky_group", 01775, 0}};
    for (const Place& p : places) {
        ASSERT_EQ(::mkdir(path(p.dir).c_str(), p.mode), 0);
        ASSERT_EQ(::chmod(path(p.dir).c_str(), p.mode), 0);
        ASSERT_EQ(::chown(path(p.dir).c_str(), p.dir_owner, 0), 0);
    }
    const LinkCase cases[] = {
        {"sticky", kNobody, false}, {"sticky", 0, true},              // the user's own link
        {"nobodys", kNobody, true}, {"nobodys", 1, false},            // the directory owner's
        {"open", kNobody, true},    {"sticky_group", kNobody, true},  // not world-writable
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " link of " + std::to_string(c.link_owner));
        const std::string dir = path(c.dir);
        for (const char* name : {"to_file", "dangling", "to_dir", "pipe"})
            ::unlink((dir + "/" + name).c_str());
        ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0666), 0);
        ASSERT_EQ(::chown((dir + "/pipe").c_str(), c.link_owner, 0), 0);
        ASSERT_EQ(::symlink("../victim.txt", (dir + "/to_file").c_str()), 0);
        ASSERT_EQ(::symlink("../victim_new.txt", (dir + "/dangling").c_str()), 0);
        ASSERT_EQ(::symlink("..", (dir + "/to_dir").c_str()), 0);
        for (const char* name : {"to_file", "dangling", "to_dir"}) {
            ASSERT_EQ(::lchown((dir + "/" + name).c_str(), c.link_owner, 0), 0);
        }
        const std::string base = std::string("C:\\") + c.dir;
        EXPECT_EQ(where(base + "\\TO_FILE"), c.followed ? "victim.txt" : "error 5");
        EXPECT_EQ(where(base + "\\DANGLING"), c.followed ? "victim_new.txt" : "error 5");
        EXPECT_EQ(where(base + "\\TO_DIR\\VICTIM.TXT"), c.followed ? "victim.txt" : "error 5");
        EXPECT_EQ(platform::EXISTFILE(base + "\\TO_FILE"), c.followed);
        EXPECT_EQ(where(base + "\\PIPE"), c.followed ? std::string(c.dir) + "/pipe" : "error 5");
    }
}

// "~" is the home directory: $HOME when it is an absolute path, else the user's entry in the user
// database (as the shell finds it); the names below it keep their matching, so the prompt's
// upper case ~/CAL.TXT finds ~/cal.txt.
TEST_F(HostLookupTest, TildeIsTheHomeDirectory) {
    const char* saved = std::getenv("HOME");
    const std::string saved_home = saved != nullptr ? saved : "";
    ASSERT_EQ(::mkdir(path("home").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("home/Sub").c_str(), 0755), 0);
    Touch(path("home/cal.txt"));
    ASSERT_EQ(::setenv("HOME", path("home").c_str(), 1), 0);
    const WhereCase cases[] = {
        {"~/CAL.TXT", "home/cal.txt"},   {"~\\SUB\\NEW.TXT", "home/Sub/NEW.TXT"},
        {"~/../PLAIN.TXT", "PLAIN.TXT"}, {"~", "error 5"},
        {"~CAL.TXT", "~CAL.TXT"},        {"C:~/CAL.TXT", "error 3"},
    };
    for (const WhereCase& c : cases) EXPECT_EQ(where(c.dos_path), c.found) << c.dos_path;
    EXPECT_TRUE(platform::EXISTFILE("~/CAL.TXT"));

    // No usable $HOME: the user database's home directory.
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    for (const char* home : {"", "relative/home"}) {
        ASSERT_EQ(::setenv("HOME", home, 1), 0);
        EXPECT_EQ(std::string(find("~/CAL.TXT").shown).rfind(entry->pw_dir, 0), 0U) << home;
    }
    ASSERT_EQ(::unsetenv("HOME"), 0);
    EXPECT_EQ(std::string(find("~/CAL.TXT").shown).rfind(entry->pw_dir, 0), 0U);

    if (saved != nullptr) ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
