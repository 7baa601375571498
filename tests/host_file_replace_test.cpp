// Replacing a file on a machine shared with other users: what the new file keeps of the old one
// (owner, group, mode, extended attributes, ACLs), the targets a rename would refuse, found before
// anything is written, the rename or link that still fails, the sync, and the temporaries of
// killed runs: none where the temporary is unnamed, and those of the named form found where the
// directory is read anyway, small, or beside a named temporary. Every case runs with unnamed
// temporaries (as on ext4 or tmpfs) and with named ones (a file system without them).
// Cases that need a second user run as root (CI) and act as nobody in a child process; a
// developer who is not root gets them skipped with the reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/file_replace.h"
#include "host/temporary_file.h"
#include "kit/system.h"
#include "kit/text_file.h"
#include "kit/txdos.h"
#include "tests/support/host_files.h"
#include "tests/support/host_users.h"
#include "tests/support/sheet_oracle.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using host_files::EntriesOf;

using namespace host_users;

void Put(const std::string& path, const std::string& content, mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Makes `path` an hour old: a temporary of that age is stale.
void MakeOld(const std::string& path) {
    const struct timespec times[2] = {{std::time(nullptr) - 3600, 0},
                                      {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The parameter: whether drive C:'s file system has unnamed files.
class FileReplaceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (unnamed() && !host_files::HasUnnamedFiles(vm.files_dir()))
            GTEST_SKIP() << "the file system of " << vm.files_dir() << " has no unnamed files";
        vm.set_unnamed_files(unnamed());
        platform::AttachMachine(vm);
        ASSERT_EQ(::chmod(vm.files_dir().c_str(), 0755), 0);  // other users may look in
    }
    static bool unnamed() { return GetParam(); }
    std::string path(const std::string& name) const { return vm.file_path(name); }
    // REWRITE, a line, CLOSE of `dos_path`; the result of the first step that fails, or 0.
    static int export_text(const char* dos_path, const char* text = "new") {
        platform::TextFile file;
        file.ASSIGN(dos_path);
        file.REWRITE();
        if (const int code = platform::IORESULT(); code != 0) return code;
        file.WRITELN(text);
        file.CLOSE();
        return platform::IORESULT();
    }
    // A directory of drive C: made by the test, with its mode and owner.
    void directory(const std::string& name, mode_t mode, uid_t owner = 0, gid_t group = 0) {
        ASSERT_EQ(::mkdir(path(name).c_str(), 0700), 0);
        ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
        if (IsRoot()) {
            ASSERT_EQ(::chown(path(name).c_str(), owner, group), 0);
        }
    }

    platform::VirtualMachine vm;
};

// Root replaces nobody's file: it stays nobody's, with its group, mode, attributes and ACL.
TEST_P(FileReplaceTest, RootKeepsTheOwnerGroupModeAndAttributesOfTheFileItReplaces) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to give the old file to another user (chown)";
    Put(path("theirs.txt"), "old", 0640);
    ASSERT_EQ(::chown(path("theirs.txt").c_str(), kNobody, kUsers), 0);
    const std::string acl = AccessAcl(6, kDaemon, 6, 4, 6, 0);
    if (!SetAttribute(path("theirs.txt"), "user.note", "keep") ||
        !SetAttribute(path("theirs.txt"), "system.posix_acl_access", acl)) {
        GTEST_SKIP() << "the file system here has no extended attributes or ACLs";
    }
    const struct stat before = StatOf(path("theirs.txt"));
    const std::string attributes = AllAttributes(path("theirs.txt"));

    EXPECT_EQ(export_text("C:\\THEIRS.TXT"), 0);
    const struct stat after = StatOf(path("theirs.txt"));
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path("theirs.txt")), "new\r\n");
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced whole, by a new file";
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kUsers);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(AllAttributes(path("theirs.txt")), attributes);
    EXPECT_EQ(Attribute(path("theirs.txt"), "system.posix_acl_access"), acl);
}

// A member of a file's group replaces a group-shared file: the group and its write right stay
// with the file; the owner cannot be kept, so the file becomes the member's.
TEST_P(FileReplaceTest, AMemberKeepsTheGroupOfASharedFile) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to act as nobody, a member of users";
    directory("shared", 0775, 0, kUsers);
    Put(path("shared/plan.txt"), "old", 0664);
    ASSERT_EQ(::chown(path("shared/plan.txt").c_str(), 0, kUsers), 0);
    const std::string acl = AccessAcl(6, kDaemon, 6, 6, 6, 4);
    const bool with_attributes = SetAttribute(path("shared/plan.txt"), "user.note", "keep") &&
                                 SetAttribute(path("shared/plan.txt"), "system.posix_acl_access",
                                              acl);

    EXPECT_EQ(
        RunAs(kNobody, kNogroup, {kUsers}, [] { return export_text("C:\\SHARED\\PLAN.TXT"); }), 0);
    const struct stat after = StatOf(path("shared/plan.txt"));
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path("shared/plan.txt")), "new\r\n");
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kUsers);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    if (with_attributes) {
        EXPECT_EQ(Attribute(path("shared/plan.txt"), "user.note"), "keep");
        EXPECT_EQ(Attribute(path("shared/plan.txt"), "system.posix_acl_access"), acl);
    }
}

// A directory that others may write and search but not read (a drop box): exact names still work.
TEST_P(FileReplaceTest, ADirectoryThatMayNotBeReadStillTakesExactNames) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to act as nobody, who may not read the directory";
    directory("dropbox", 0733);
    Put(path("dropbox/MINE.TXT"), "old", 0644);
    ASSERT_EQ(::chown(path("dropbox/MINE.TXT").c_str(), kNobody, kNogroup), 0);
    EXPECT_EQ(RunAs(kNobody, kNogroup, {}, [] { return export_text("C:\\DROPBOX\\MINE.TXT"); }), 0);
    EXPECT_EQ(RunAs(kNobody, kNogroup, {}, [] { return export_text("C:\\DROPBOX\\NEW.TXT"); }), 0);
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path("dropbox/MINE.TXT")), "new\r\n");
    EXPECT_EQ(EntriesOf(path("dropbox")), (std::set<std::string>{"MINE.TXT", "NEW.TXT"}));
}

// A directory's default ACL gives a new file its ACL, as for any program; a replaced file keeps
// the rights it had and gets none it lacked.
TEST_P(FileReplaceTest, ADefaultAclOfTheDirectoryAddsNothingToAReplacedFile) {
    directory("team", 0755);
    Put(path("team/old.txt"), "old", 0644);  // made before the default ACL: it has none
    const std::string default_acl = AccessAcl(6, kDaemon, 6, 4, 6, 4);
    if (!SetAttribute(path("team"), "system.posix_acl_default", default_acl)) {
        GTEST_SKIP() << "the file system here has no ACLs";
    }
    EXPECT_EQ(export_text("C:\\TEAM\\OLD.TXT"), 0);
    EXPECT_EQ(Attribute(path("team/old.txt"), "system.posix_acl_access"), "");
    EXPECT_EQ(StatOf(path("team/old.txt")).st_mode & 07777, 0644u);
    EXPECT_EQ(export_text("C:\\TEAM\\NEW.TXT"), 0);
    EXPECT_NE(Attribute(path("team/NEW.TXT"), "system.posix_acl_access"), "");
}

// Targets a rename would refuse once the sheet is written get "cannot be created" (5) before
// anything is written: the old file as it was, no temporary file.
TEST_P(FileReplaceTest, TargetsTheRenameWouldRefuseAreRefusedBeforeWriting) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for another user's files and chattr";
    directory("sticky", 01777, kDaemon);  // a third user's, as /tmp is root's
    Put(path("sticky/roots.txt"), "old", 0666);
    Put(path("sticky/nobodys.txt"), "old", 0666);
    ASSERT_EQ(::chown(path("sticky/nobodys.txt").c_str(), kNobody, kNogroup), 0);
    struct Case {
        const char* what;
        const char* dos_path;
        std::function<int()> as_whom;
        int expected;
    };
    const auto as_nobody = [](const char* dos_path) {
        return [dos_path] {
            return RunAs(kNobody, kNogroup, {}, [dos_path] { return export_text(dos_path); });
        };
    };
    const Case cases[] = {
        {"another user's file in a sticky directory", "C:\\STICKY\\ROOTS.TXT",
         as_nobody("C:\\STICKY\\ROOTS.TXT"), 5},
        {"one's own file there", "C:\\STICKY\\NOBODYS.TXT", as_nobody("C:\\STICKY\\NOBODYS.TXT"),
         0},
        {"root without the right to act as any owner", "C:\\STICKY\\NOBODYS.TXT",
         [] {
             return RunAs(
                 0, 0, {}, [] { return export_text("C:\\STICKY\\NOBODYS.TXT"); }, true);
         },
         5},
        {"root, who may", "C:\\STICKY\\NOBODYS.TXT",
         [] { return export_text("C:\\STICKY\\NOBODYS.TXT"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(path("sticky/roots.txt"), "old", 0666);
        Put(path("sticky/nobodys.txt"), "old", 0666);
        EXPECT_EQ(c.as_whom(), c.expected);
        EXPECT_EQ(EntriesOf(path("sticky")), (std::set<std::string>{"nobodys.txt", "roots.txt"}));
    }
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path("sticky/roots.txt")), "old");

    Put(path("append.txt"), "old");
    Put(path("immutable.txt"), "old");
    directory("appenddir", 0755);
    Put(path("appenddir/in.txt"), "old");
    const bool flagged = SetAppendOnly(path("append.txt"), true) &&
                         SetImmutable(path("immutable.txt"), true) &&
                         SetAppendOnly(path("appenddir"), true);
    if (flagged) {
        for (const char* dos_path : {"C:\\APPEND.TXT", "C:\\IMMUTABLE.TXT", "C:\\APPENDDIR\\IN.TXT",
                                     "C:\\APPENDDIR\\NEW.TXT"}) {
            EXPECT_EQ(export_text(dos_path), 5) << dos_path;
        }
    }
    // Cleared in any case, so that the machine can remove its directory.
    SetAppendOnly(path("append.txt"), false);
    SetImmutable(path("immutable.txt"), false);
    SetAppendOnly(path("appenddir"), false);
    if (!flagged)
        GTEST_SKIP()
            << "chattr +a/+i cannot be set here (the file system, or no CAP_LINUX_IMMUTABLE)";
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path("append.txt")), "old");
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path("immutable.txt")), "old");
    EXPECT_EQ(EntriesOf(path("appenddir")), std::set<std::string>{"in.txt"});
    EXPECT_EQ(EntriesOf(vm.files_dir()),
              (std::set<std::string>{"append.txt", "appenddir", "immutable.txt", "sticky"}));
}

// A rename or link the host still refuses after all the checks ends as any failed close: the
// error, the old file as it was (or no file where there was none), no temporary file.
TEST_P(FileReplaceTest, ARenameOrLinkThatStillFailsLeavesTheOldFile) {
    struct Case {
        const char* what;
        bool rename_fails;  // else every link does
        bool replacing;
    };
    const Case cases[] = {
        {"the rename over the old file", true, true},
        {"the link of a new name, or its rename", true, false},
        {"the link under a temporary name", false, true},
        {"the link of a new name", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path("OLD.TXT"));
        if (c.replacing) Put(path("OLD.TXT"), "old");
        vm.fail_file_rename(c.rename_fails ? EPERM : 0).fail_file_link(c.rename_fails ? 0 : EPERM);
        // A link fails only where the temporary is unnamed; a rename only where it is not, for
        // a new name.
        const bool fails = c.replacing ? c.rename_fails || unnamed() : c.rename_fails != unnamed();
        EXPECT_EQ(export_text("C:\\OLD.TXT"), fails ? 5 : 0);
        if (c.replacing) {
            EXPECT_EQ(sheet_oracle::ReadWholeFile(path("OLD.TXT")), fails ? "old" : "new\r\n");
        }
        EXPECT_EQ(EntriesOf(vm.files_dir()), fails && !c.replacing
                                                 ? std::set<std::string>{}
                                                 : std::set<std::string>{"OLD.TXT"});
    }
}

// The entry replaced is the one the lookup found (the one the overwrite question named), and a
// new name stays new: whatever another user puts at the name meanwhile (a link to a file never
// shown, another file, a link where nothing was) is neither followed nor replaced, and the
// export is refused with the victim and the planted entry as they were. Run as root, the
// directory is nobody's and nobody plants the entries; run by anyone else, the user does.
TEST_P(FileReplaceTest, WhatIsPutAtTheNameMeanwhileIsNeitherFollowedNorReplaced) {
    const uid_t planter = IsRoot() ? kNobody : ::geteuid();
    directory("theirs", 0755, planter, IsRoot() ? kNogroup : ::getegid());
    const std::string victim = path("victim.txt");
    // Puts a link to the victim, or a file of the planter's, at `name` of the directory, as the
    // directory's owner would: made aside and renamed there, or, `reusing`, made at the name
    // right after the entry there is removed, so that it may get that entry's freed inode number
    // (ext4 gives it out again at once).
    const auto plant = [&](const std::string& name, bool link, bool reusing) {
        const std::string at = path("theirs/" + name), aside = path("theirs/.aside");
        const std::string& made_at = reusing ? at : aside;
        const auto put = [&] {
            if (reusing) (void)::unlink(at.c_str());
            const bool made = link
                                  ? ::symlink(victim.c_str(), made_at.c_str()) == 0
                                  : ::close(::open(made_at.c_str(), O_CREAT | O_WRONLY, 0644)) == 0;
            return made && (reusing || ::rename(aside.c_str(), at.c_str()) == 0) ? 0 : 1;
        };
        ASSERT_EQ(IsRoot() ? RunAs(kNobody, kNogroup, {}, put) : put(), 0) << name;
    };
    struct Case {
        const char* what;
        const char* name;
        bool existed;     // the name stood for a file when the lookup was made
        bool at_rewrite;  // planted before REWRITE (else between REWRITE and CLOSE)
        bool link;        // a link to the victim is planted, else a file
        bool reusing;     // made where the entry was just removed (its inode number free)
    };
    const Case cases[] = {
        {"a link in place of the file the question named", "X.TXT", true, true, true, false},
        {"another file in its place", "X.TXT", true, true, false, false},
        {"a link where the lookup found nothing", "NEW.TXT", false, true, true, false},
        {"a link in place of the file being replaced", "X.TXT", true, false, true, false},
        {"a link where the new file is being written", "NEW.TXT", false, false, true, false},
        {"the file named removed and a new one made", "X.TXT", true, true, false, true},
        {"the file named removed and a link made", "X.TXT", true, true, true, true},
        {"the file being replaced removed and a link made", "X.TXT", true, false, true, true},
        {"the file being replaced removed and a new one made", "X.TXT", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(victim, "never shown", 0600);
        std::filesystem::remove(path("theirs/x.txt"));
        std::filesystem::remove(path("theirs/NEW.TXT"));
        if (c.existed) {
            Put(path("theirs/x.txt"), "old");
            if (IsRoot()) {
                ASSERT_EQ(::chown(path("theirs/x.txt").c_str(), kNobody, kNogroup), 0);
            }
        }
        const std::string dos_path = std::string("C:\\THEIRS\\") + c.name;
        ASSERT_EQ(platform::EXISTFILE(dos_path), c.existed);  // the question is asked now
        const std::string name = c.existed ? "x.txt" : c.name;
        if (c.at_rewrite) plant(name, c.link, c.reusing);
        platform::TextFile file;
        file.ASSIGN(dos_path);
        file.REWRITE();
        int code = platform::IORESULT();
        if (code == 0) {
            if (!c.at_rewrite) plant(name, c.link, c.reusing);
            file.WRITELN("new");
            file.CLOSE();
            code = platform::IORESULT();
        }
        EXPECT_EQ(code, 5);
        EXPECT_EQ(sheet_oracle::ReadWholeFile(victim), "never shown");
        EXPECT_EQ(std::filesystem::is_symlink(path("theirs/" + name)), c.link);
        if (!c.link) {
            EXPECT_EQ(sheet_oracle::ReadWholeFile(path("theirs/" + name)), "");
        }
        EXPECT_EQ(EntriesOf(path("theirs")), std::set<std::string>{name}) << "a temporary is left";
    }
}

// Where a file system has neither a rename that never replaces nor hard links (exFAT), a new
// name is claimed by an exclusive create before the plain rename: whatever stands at the name
// stays, and a rename that fails leaves no claim behind. (The rename is called here directly, on
// a file system that has both: none of those at hand here can be mounted without them.)
TEST_P(FileReplaceTest, APlainRenameToAFreeNameClaimsTheNameFirst) {
    const int dir = ::open(vm.files_dir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    struct Case {
        const char* what;
        const char* standing;  // "file", "link" or none at the name
        bool from_exists;
        int error;  // of the rename, 0 for success
    };
    const Case cases[] = {
        {"a free name", nullptr, true, 0},
        {"a file at the name", "file", true, EEXIST},
        {"a link at the name", "link", true, EEXIST},
        {"a rename that fails", nullptr, false, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path("to.txt"));
        std::filesystem::remove(path("from.txt"));
        if (c.from_exists) Put(path("from.txt"), "new");
        if (c.standing != nullptr && std::string(c.standing) == "file") Put(path("to.txt"), "old");
        if (c.standing != nullptr && std::string(c.standing) == "link") {
            ASSERT_EQ(::symlink("elsewhere", path("to.txt").c_str()), 0);
        }
        errno = 0;
        const int renamed = platform::RenameOverPlaceholder(dir, "from.txt", "to.txt");
        EXPECT_EQ(renamed == 0 ? 0 : errno, c.error);
        if (c.error == 0) {
            EXPECT_EQ(sheet_oracle::ReadWholeFile(path("to.txt")), "new");
            EXPECT_FALSE(std::filesystem::exists(path("from.txt")));
        } else if (c.standing == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path("to.txt"))));
        } else {
            EXPECT_EQ(std::filesystem::is_symlink(path("to.txt")),
                      std::string(c.standing) == "link");
            EXPECT_EQ(sheet_oracle::ReadWholeFile(path("from.txt")), "new");
        }
    }
    std::filesystem::remove(path("to.txt"));
    std::filesystem::remove(path("from.txt"));
    ::close(dir);
}

// Another user who sees the program's process id cannot block an export by making the names of
// its temporaries in advance, in a sticky world-writable directory (as root acting as nobody)
// or any other: the names are drawn at random, and those made in advance stay untouched.
TEST_P(FileReplaceTest, TemporaryNamesMadeInAdvanceBlockNothing) {
    directory("sticky", 01777);
    const std::string pid = std::to_string(::getpid());
    const auto make_names = [&] {
        for (int n = 0; n < 100; ++n) {
            for (const char* target : {".SHEET.TXT", ".old.txt"}) {
                std::string name = target;
                name += ".kestro1-tmp-" + pid;
                name += "-" + std::to_string(n);
                const int fd = ::open(path("sticky/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd < 0) return 1;
                ::close(fd);
            }
        }
        return 0;
    };
    ASSERT_EQ(IsRoot() ? RunAs(kNobody, kNogroup, {}, make_names) : make_names(), 0);
    const std::set<std::string> before = EntriesOf(path("sticky"));
    ASSERT_EQ(before.size(), 200u);
    Put(path("sticky/old.txt"), "old", 0666);
    EXPECT_EQ(export_text("C:\\STICKY\\SHEET.TXT"), 0) << "a new file";
    EXPECT_EQ(export_text("C:\\STICKY\\OLD.TXT"), 0) << "a file replaced";
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path("sticky/SHEET.TXT")), "new\r\n");
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path("sticky/old.txt")), "new\r\n");
    std::set<std::string> after = EntriesOf(path("sticky"));
    after.erase("SHEET.TXT");
    after.erase("old.txt");
    EXPECT_EQ(after, before);
}

// A file that replaces another is synced before the rename; a new one is not.
TEST_P(FileReplaceTest, OnlyAReplacementIsSyncedBeforeTheRename) {
    EXPECT_EQ(export_text("C:\\NEW.TXT"), 0);
    EXPECT_EQ(vm.file_syncs(), 0);
    EXPECT_EQ(export_text("C:\\NEW.TXT"), 0);
    EXPECT_EQ(vm.file_syncs(), 1);
}

// A machine that notes the temporary name each rename puts at its target.
class RenameNotingMachine : public platform::VirtualMachine {
public:
    int file_rename(int dir_fd, const char* from, const char* to, bool replace) override {
        renamed.emplace_back(from);
        return VirtualMachine::file_rename(dir_fd, from, to, replace);
    }
    std::vector<std::string> renamed;
};

// The temporary file's name (a named one's, or the one an unnamed one has for the instant between
// its link and its rename over the old file) says what it is and which run made it, and has a
// part nobody can work out in advance. An unnamed one has no name while the sheet is written.
TEST_P(FileReplaceTest, TemporaryNamesSayWhatTheyAreAndWhichRunMadeThem) {
    RenameNotingMachine machine;
    machine.set_unnamed_files(unnamed());
    platform::AttachMachine(machine);
    const std::string prefix = ".SHEET.TXT.kestro1-tmp-" + std::to_string(::getpid()) + "-";
    Put(machine.file_path("SHEET.TXT"), "old");
    for (int run = 0; run < 2; ++run) {
        platform::TextFile file;
        file.ASSIGN("C:\\SHEET.TXT");
        file.REWRITE();
        ASSERT_EQ(platform::INOUTRES(), 0);
        EXPECT_EQ(EntriesOf(machine.files_dir()).size(), unnamed() ? 1u : 2u);
        file.WRITELN("new");
        file.CLOSE();
        ASSERT_EQ(platform::INOUTRES(), 0);
    }
    ASSERT_EQ(machine.renamed.size(), 2u);
    for (const std::string& name : machine.renamed) {
        EXPECT_EQ(name.substr(0, prefix.size()), prefix);
        EXPECT_EQ(name.substr(prefix.size()).find_first_not_of("0123456789abcdef"),
                  std::string::npos);
        EXPECT_EQ(name.size(), prefix.size() + 16) << name;
    }
    EXPECT_NE(machine.renamed[0], machine.renamed[1]) << "two runs drew the same name";
    EXPECT_EQ(EntriesOf(machine.files_dir()), std::set<std::string>{"SHEET.TXT"});
}

// A run killed while it writes the sheet leaves the old file as it was and, where the temporary
// is unnamed, nothing else; a named temporary stays behind for a later export to remove.
TEST_P(FileReplaceTest, ARunKilledWhileWritingLeavesNoTemporaryWhereItIsUnnamed) {
    Put(path("OLD.TXT"), "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::TextFile file;
        file.ASSIGN("C:\\OLD.TXT");
        file.REWRITE();
        file.WRITELN("half a sheet");
        (void)!::write(ready[1], platform::INOUTRES() == 0 ? "y" : "n", 1);
        ::pause();  // until killed
        ::_exit(1);
    }
    ::close(ready[1]);
    char written = 0;
    const bool told = ::read(ready[0], &written, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(told && written == 'y') << "the child could not start the export";
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path("OLD.TXT")), "old");
    std::set<std::string> left = EntriesOf(vm.files_dir());
    left.erase("OLD.TXT");
    if (unnamed()) {
        EXPECT_EQ(left, std::set<std::string>{});
    } else {
        ASSERT_EQ(left.size(), 1u);
        const std::string prefix = ".OLD.TXT.kestro1-tmp-" + std::to_string(child) + "-";
        EXPECT_EQ(left.begin()->substr(0, prefix.size()), prefix);
    }
}

// The temporaries of killed runs are looked for by reading the directory only where that costs
// little or is done anyway: a small directory; a large one when the lookup reads it for a name not
// there as typed, or when the export writes a named temporary itself, which a killed run would
// leave. A large directory whose file is replaced by its exact name through an unnamed temporary
// is not read.
TEST_P(FileReplaceTest, TemporariesOfKilledRunsAreLookedForWhereReadingTheDirectoryCostsLittle) {
    const std::string leftover = ".SHEET.TXT.kestro1-tmp-" + std::to_string(GonePid()) + "-0";
    struct Case {
        const char* what;
        int fillers;          // other entries in the directory
        const char* on_disk;  // the sheet's file as it stands there, or none
        bool removed;         // the leftover removed, with an unnamed temporary
    };
    const Case cases[] = {
        {"a small directory, the file there as typed", 0, "SHEET.TXT", true},
        {"a large directory, the file there as typed", 300, "SHEET.TXT", false},
        {"a large directory, the file there in another case", 300, "sheet.txt", true},
        {"a large directory, a new file", 300, nullptr, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = "dir" + std::to_string(++n);
        directory(dir, 0755);
        for (int i = 0; i < c.fillers; ++i) {
            Put(path(dir + "/filler-entry-" + std::to_string(i) + "-with-a-long-name.dat"), "");
        }
        if (c.on_disk != nullptr) Put(path(dir + "/" + c.on_disk), "old");
        const std::string left_behind = path(dir + "/").append(leftover);
        Put(left_behind, "half a sheet");
        MakeOld(left_behind);
        ASSERT_EQ(StatOf(path(dir)).st_size > platform::kSmallDirectorySize, c.fillers > 0)
            << "the directory's size, as this file system counts it, does not make the case";
        EXPECT_EQ(export_text(("C:\\" + dir + "\\SHEET.TXT").c_str()), 0);
        EXPECT_EQ(std::filesystem::exists(left_behind), unnamed() && !c.removed);
    }
}

// The temporaries looked for are those beside the file written: a link found by reading its
// directory (typed in another case) leads to a file in a small directory, whose leftovers go, and
// the leftovers beside the link stay.
TEST_P(FileReplaceTest, TemporariesAreLookedForBesideTheFileALinkLeadsTo) {
    const std::string gone = std::to_string(GonePid());
    const std::string beside_link = "links/.LINK.TXT.kestro1-tmp-" + gone + "-0";
    const std::string beside_file = "files/.SHEET.TXT.kestro1-tmp-" + gone + "-0";
    directory("links", 0755);
    directory("files", 0755);
    Put(path("files/SHEET.TXT"), "old");
    for (const std::string& leftover : {beside_link, beside_file}) {
        Put(path(leftover), "half a sheet");
        MakeOld(path(leftover));
    }
    ASSERT_EQ(::symlink("../files/SHEET.TXT", path("links/link.txt").c_str()), 0);
    EXPECT_EQ(export_text("C:\\LINKS\\LINK.TXT"), 0);
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path("files/SHEET.TXT")), "new\r\n");
    EXPECT_FALSE(std::filesystem::exists(path(beside_file)));
    EXPECT_TRUE(std::filesystem::exists(path(beside_link)));
}

// A later export removes the temporaries killed runs of the same user left beside it (of the
// form with a random part, or of the numbered one of earlier runs), once their process is gone
// and they are a minute old, and leaves every other file alone.
TEST_P(FileReplaceTest, TemporariesOfKilledRunsAreRemovedAndNothingElse) {
    const std::string gone = std::to_string(GonePid());
    const std::string alive = std::to_string(::getppid());
    struct Leftover {
        std::string name;
        bool old;
        bool removed;
    };
    std::vector<Leftover> leftovers = {
        {".SHEET.TXT.kestro1-tmp-" + gone + "-0", true, true},
        {".SHEET.TXT.kestro1-tmp-" + gone + "-0123456789abcdef", true, true},
        {".OTHER.TXT.kestro1-tmp-" + gone + "-3", true, true},    // any target's
        {".SHEET.TXT.kestro1-tmp-" + alive + "-0", true, false},  // its run still goes on
        {".SHEET.TXT.kestro1-tmp-" + gone + "-1", false, false},  // too young to be sure
        {".SHEET.TXT.kestro1-tmp-" + gone, true, false},          // not our form
        {"SHEET.TXT.kestro1-tmp-" + gone + "-0", true, false},
        {".SHEET.TXT.kestro1-tmp-" + gone + "-0.bak", true, false},
        {".SHEET.TXT.kestro1-tmp-" + gone + "-0123456789abcdef0", true, false},
    };
    for (const Leftover& l : leftovers) {
        Put(path(l.name), "half a sheet");
        if (l.old) MakeOld(path(l.name));
    }
    if (IsRoot()) {
        const std::string theirs = ".THEIRS.TXT.kestro1-tmp-" + gone + "-0";
        Put(path(theirs), "another user's");
        ASSERT_EQ(::chown(path(theirs).c_str(), kNobody, kNogroup), 0);
        MakeOld(path(theirs));
        leftovers.push_back({theirs, true, false});
    }
    EXPECT_EQ(export_text("C:\\SHEET.TXT"), 0);
    std::set<std::string> expected{"SHEET.TXT"};
    for (const Leftover& l : leftovers) {
        if (!l.removed) expected.insert(l.name);
    }
    EXPECT_EQ(EntriesOf(vm.files_dir()), expected);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, FileReplaceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Unnamed" : "Named";
                         });

}  // namespace
