// platform::TextFile: exact bytes, the temporary file put into place, failures that leave the old
// file as it was, create errors as DOS codes, devices, FIFOs, standard output and the printer.
#include <climits>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/system.h"
#include "kit/text_file.h"
#include "kit/txcrt.h"
#include "tests/support/host_files.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using host_files::EntriesOf;

// Drives TextFile through ASSIGN, REWRITE, WRITE or WRITELN and CLOSE on a virtual machine, then
// looks at the real directory behind drive C: with plain host calls. Errors go to the shared
// INOUTRES; while it is nonzero the file operations do nothing, and IORESULT returns the code and
// clears it. Tests that need a fault or another kind of standard output attach a second machine,
// which takes the place of the fixture's. Regular files are written to a temporary that replaces
// the target at CLOSE, so many checks list the directory to show that nothing else remains.
std::string ReadFile(const std::string& path) {
    // Binary mode keeps CR LF as it is on disk. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The stream is a temporary, so it is flushed and closed before chmod runs. The explicit chmod
// makes the mode exact, whereas the mode given at creation is cut by the umask. A failed ASSERT
// here leaves this helper, not the calling test.
void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Follows symbolic links, so a link reports its target's mode. The mask drops the file type bits
// and keeps the permissions.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A year-sheet-like text: 130 CR LF lines with numbers right-aligned, over two buffers long
// (a real sheet fits in one).
std::string WriteSheet(platform::TextFile& file) {
    // The expected text is built alongside, with its own padding, so that it does not depend on
    // the code under test. It comes to 2 + 129 * 71 = 9161 bytes, as each full line is 2 blanks,
    // 21 fields of 3, 4 blanks and CR LF.
    std::string expected;
    file.WRITELN();
    expected += "\r\n";
    for (int line = 1; line < 130; ++line) {
        file.WRITE("  ");
        expected += "  ";
        for (int day = 1; day <= 21; ++day) {
            file.WRITE(static_cast<long>(day), 3);
            expected += (day < 10 ? "  " : " ") + std::to_string(day);
        }
        file.WRITELN("    ");
        expected += "    \r\n";
    }
    return expected;
}

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override { platform::AttachMachine(vm); }
    std::string path(const std::string& name) const { return vm.file_path(name); }

    platform::VirtualMachine vm;
};

TEST_F(TextFileTest, SheetIsWrittenByteForByteAndRenamedIntoPlace) {
    platform::TextFile file;
    file.ASSIGN("C:\\SHEET.TXT");
    file.REWRITE();
    ASSERT_EQ(platform::INOUTRES(), 0);
    EXPECT_TRUE(file.is_open());
    const std::string expected = WriteSheet(file);
    EXPECT_EQ(EntriesOf(vm.files_dir()).count("SHEET.TXT"), 0u)
        << "the target appears only at CLOSE";
    file.CLOSE();
    EXPECT_EQ(platform::INOUTRES(), 0);
    EXPECT_FALSE(file.is_open());
    EXPECT_GT(expected.size(), 2000u);
    EXPECT_EQ(ReadFile(path("SHEET.TXT")), expected);
    EXPECT_EQ(EntriesOf(vm.files_dir()), std::set<std::string>{"SHEET.TXT"});
    // The umask can be read only by setting it, so it is put back at once. A new file gets what an
    // ordinary create would give: with a mask of 022, 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(ModeOf(path("SHEET.TXT")), 0666 & ~mask);
}

TEST_F(TextFileTest, ReplacedFileKeepsItsModeAndASymlinkStaysALink) {
    // Mode 0640 differs from the 0644 a new file would get under the common umask of 022, so a
    // replacement that forgot the old mode would be noticed there.
    WriteFile(path("real.txt"), "old", 0640);
    ASSERT_EQ(::symlink("real.txt", path("LINK.TXT").c_str()), 0);
    platform::TextFile file;
    file.ASSIGN("C:\\LINK.TXT");
    file.REWRITE();
    file.WRITELN("new");
    file.CLOSE();
    ASSERT_EQ(platform::INOUTRES(), 0);
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and could not show that the link was
    // replaced by a regular file.
    ASSERT_EQ(::lstat(path("LINK.TXT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(path("real.txt")), "new\r\n");
    EXPECT_EQ(ModeOf(path("real.txt")), 0640u);
    EXPECT_EQ(EntriesOf(vm.files_dir()), (std::set<std::string>{"LINK.TXT", "real.txt"}));
}

// One injected write failure and the DOS code it must turn into: 101 for a full disk or a short
// write, 29 for an I/O error.
struct WriteFault {
    const char* what;
    bool big;       // write a whole sheet (several buffer flushes) or one short line
    int nth_write;  // which file_write call fails
    int err;        // errno, 0 for a short write
    int dos_code;
};

TEST_F(TextFileTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const WriteFault faults[] = {
        {"disk full at the first write", true, 1, ENOSPC, 101},
        {"disk full at a middle write", true, 2, ENOSPC, 101},
        {"short write in the middle", true, 2, 0, 101},
        {"I/O error", true, 2, EIO, 29},
        {"disk full at the flush of CLOSE", false, 1, ENOSPC, 101},
    };
    for (const WriteFault& f : faults) {
        SCOPED_TRACE(f.what);
        platform::VirtualMachine machine;
        machine.fail_file_write(f.nth_write, f.err);
        platform::AttachMachine(machine);
        const std::string old_path = machine.file_path("OLD.TXT");
        WriteFile(old_path, "previous content\r\n", 0600);
        {
            // Kept in a block of its own so that the destructor has run before the old file and
            // the directory are checked.
            platform::TextFile file;
            file.ASSIGN("C:\\OLD.TXT");
            file.REWRITE();
            ASSERT_EQ(platform::INOUTRES(), 0);
            if (f.big) {
                WriteSheet(file);
                // The sheet overflows the buffer, so the failure surfaces during the writes, and
                // the temporary is already gone before CLOSE.
                EXPECT_EQ(platform::INOUTRES(), f.dos_code);
                EXPECT_EQ(EntriesOf(machine.files_dir()), std::set<std::string>{"OLD.TXT"});
            } else {
                // One short line stays in the buffer, so the first file_write, the one set to
                // fail, happens inside CLOSE.
                file.WRITELN("short");
            }
            file.CLOSE();  // does nothing while the error is pending
            EXPECT_EQ(platform::IORESULT(), f.dos_code);
            file.CLOSE();  // and, once the error was taken, reports it again rather than success
            EXPECT_EQ(platform::IORESULT(), f.dos_code);
        }
        EXPECT_EQ(ReadFile(old_path), "previous content\r\n");
        EXPECT_EQ(ModeOf(old_path), 0600u);
        EXPECT_EQ(EntriesOf(machine.files_dir()), std::set<std::string>{"OLD.TXT"});
    }
}

// Really closes the descriptor, so none leaks, and then reports failure. errno is set after the
// real close, which might change it.
class CloseFailingMachine : public platform::VirtualMachine {
public:
    int file_close(int fd) override {
        ::close(fd);
        errno = EIO;
        return -1;
    }
};

TEST(TextFileCloseTest, FailedCloseLeavesTheOldFileAndNoTemporary) {
    CloseFailingMachine machine;
    platform::AttachMachine(machine);
    WriteFile(machine.file_path("OLD.TXT"), "previous");
    platform::TextFile file;
    file.ASSIGN("OLD.TXT");
    file.REWRITE();
    file.WRITELN("new text");
    // Nothing has gone wrong up to here; the failed close alone must keep the new text from
    // replacing the old file.
    EXPECT_EQ(platform::INOUTRES(), 0);
    file.CLOSE();
    EXPECT_EQ(platform::IORESULT(), 29);
    EXPECT_EQ(ReadFile(machine.file_path("OLD.TXT")), "previous");
    EXPECT_EQ(EntriesOf(machine.files_dir()), std::set<std::string>{"OLD.TXT"});
}

// An unnamed temporary (where the file system has them) or a named one.
TEST_F(TextFileTest, AbandonedFileRemovesItsTemporary) {
    WriteFile(path("OLD.TXT"), "previous");
    for (const bool unnamed : {true, false}) {
        // Not every file system offers unnamed files; there the first round is skipped and the
        // named one still runs.
        if (unnamed && !host_files::HasUnnamedFiles(vm.files_dir())) continue;
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        vm.set_unnamed_files(unnamed);
        {
            // There is no CLOSE in this block: leaving it runs the destructor, which has to
            // discard the temporary and leave OLD.TXT alone.
            platform::TextFile file;
            file.ASSIGN("C:\\OLD.TXT");
            file.REWRITE();
            file.WRITELN("half a sheet");
            // The old file, and a named temporary where the temporary has a name.
            EXPECT_EQ(EntriesOf(vm.files_dir()).size(), unnamed ? 1u : 2u);
        }
        EXPECT_EQ(ReadFile(path("OLD.TXT")), "previous");
        EXPECT_EQ(EntriesOf(vm.files_dir()), std::set<std::string>{"OLD.TXT"});
    }
}

struct CreateFault {
    const char* dos_path;
    int dos_code;
};

TEST_F(TextFileTest, CreateFailuresGiveDosCodes) {
    WriteFile(path("READONLY.TXT"), "keep", 0444);
    ASSERT_EQ(::mkdir(path("RODIR").c_str(), 0755), 0);
    WriteFile(path("RODIR/IN.TXT"), "keep too");
    // Must come after IN.TXT is written, as an ordinary user could not create it in a directory
    // without write permission.
    ASSERT_EQ(::chmod(path("RODIR").c_str(), 0555), 0);
    ASSERT_EQ(::mkdir(path("SUB").c_str(), 0755), 0);
    // The test may run as root: the missing write bits must count all the same.
    const CreateFault cases[] = {
        {"C:\\READONLY.TXT", 5},   {"C:\\RODIR\\IN.TXT", 5},
        {"C:\\RODIR\\NEW.TXT", 5}, {"C:\\SUB", 5},
        {"C:\\SUB\\", 5},          {"C:", 5},
        {"C:\\NODIR\\X.TXT", 3},   {"D:\\X.TXT", 3},
        {"C:\\A*B.TXT", 5},        {"C:\\READONLY.TXT\\X", 3},
    };
    for (const CreateFault& c : cases) {
        platform::TextFile file;
        file.ASSIGN(c.dos_path);
        file.REWRITE();
        // IORESULT also clears the error; otherwise the next case's REWRITE would be skipped and
        // its result would mean nothing.
        EXPECT_EQ(platform::IORESULT(), c.dos_code) << c.dos_path;
        EXPECT_FALSE(file.is_open()) << c.dos_path;
    }
    EXPECT_EQ(ReadFile(path("READONLY.TXT")), "keep");
    EXPECT_EQ(ReadFile(path("RODIR/IN.TXT")), "keep too");
    EXPECT_EQ(EntriesOf(path("RODIR")), std::set<std::string>{"IN.TXT"});
    EXPECT_EQ(EntriesOf(vm.files_dir()), (std::set<std::string>{"READONLY.TXT", "RODIR", "SUB"}));
    ::chmod(path("RODIR").c_str(), 0755);  // so the machine can remove its directory
}

TEST_F(TextFileTest, FifoWithAReaderGetsTheBytesAtOnce) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    // The reader has to be there before REWRITE, which fails without one. O_NONBLOCK lets this
    // open return although nobody is writing yet, and keeps the read below from hanging if no
    // bytes came.
    const int reader = ::open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    platform::TextFile file;
    file.ASSIGN("C:\\PIPE");
    file.REWRITE();
    ASSERT_EQ(platform::INOUTRES(), 0);
    file.WRITE(1991L);
    file.WRITELN(" sheet");
    char got[64] = {};
    const ssize_t n = ::read(reader, got, sizeof got);  // no CLOSE yet: written through
    // A failed read returns -1, which as a size would be enormous, so it is treated as no bytes.
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "1991 sheet\r\n");
    file.CLOSE();
    EXPECT_EQ(platform::INOUTRES(), 0);
    ::close(reader);
    EXPECT_EQ(EntriesOf(vm.files_dir()), std::set<std::string>{"pipe"});
}

TEST_F(TextFileTest, FifoWithoutAReaderFailsInsteadOfHanging) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    platform::TextFile file;
    file.ASSIGN("pipe");
    file.REWRITE();
    // A blocking open for writing would wait here until a reader appeared; the expected outcome is
    // an immediate access error.
    EXPECT_EQ(platform::IORESULT(), 5);
}

TEST_F(TextFileTest, NullDeviceTakesEverythingAndCreatesNothing) {
    platform::TextFile file;
    file.ASSIGN("nul");
    file.REWRITE();
    WriteSheet(file);
    file.CLOSE();
    EXPECT_EQ(platform::INOUTRES(), 0);
    EXPECT_TRUE(EntriesOf(vm.files_dir()).empty());
}

TEST_F(TextFileTest, RedirectedStandardOutputGetsTheBytes) {
    // The empty name and CON both stand for standard output.
    for (const char* name : {"", "CON"}) {
        platform::VirtualMachine machine;
        platform::AttachMachine(machine);
        platform::TextFile file;
        file.ASSIGN(name);
        file.REWRITE();
        file.WRITE("A");
        file.WRITE(42L, 5);
        // The width is a minimum, so -7 in a field of 1 keeps both characters, while 42 in a field
        // of 5 gets three blanks in front.
        file.WRITE(-7L, 1);
        EXPECT_EQ(machine.stdout_bytes(), "") << "held in the buffer until it is full or closed";
        file.WRITELN("B");
        file.CLOSE();
        EXPECT_EQ(platform::INOUTRES(), 0);
        EXPECT_EQ(machine.stdout_bytes(), "A   42-7B\r\n");
    }
}

// Standard output on the terminal is the console: the sheet goes there at the cursor, is shown
// once complete, and then the picture it scrolled through is given back whole, cursor included.
TEST_F(TextFileTest, StandardOutputOnTheTerminalIsConsoleOutput) {
    platform::VirtualMachine machine;
    machine.set_stdout_is_terminal(true);
    platform::AttachMachine(machine);
    // A marker in the top right corner with its own attribute, to show that both text and colours
    // come back after CLOSE.
    platform::FASTWRITE("KEEP", 1, 77, 0x1E);
    platform::GOTOXY(1, 2);
    platform::TextFile file;
    file.ASSIGN("");
    file.REWRITE();
    file.WRITELN("AB");
    file.WRITE("C");
    EXPECT_EQ(platform::ScreenCell(2, 1).ch, 'A');
    EXPECT_EQ(platform::ScreenCell(2, 2).ch, 'B');
    EXPECT_EQ(platform::ScreenCell(3, 1).ch, 'C');
    EXPECT_EQ(platform::WHEREY(), 3);
    EXPECT_EQ(platform::WHEREX(), 2);
    file.CLOSE();
    EXPECT_EQ(platform::INOUTRES(), 0);
    EXPECT_EQ(machine.stdout_bytes(), "");
    // The picture last presented still holds the sheet, while ScreenCell reads the screen memory
    // that CLOSE has already restored. The cells are indexed from 0, row after row, so 1 * 80 is
    // row 2, column 1.
    const platform::Cell* shown = machine.last_picture().cells;
    EXPECT_EQ(shown[1 * platform::kScreenColumns].ch, 'A');  // the sheet was shown
    EXPECT_EQ(platform::ScreenCell(2, 1).ch, ' ');
    EXPECT_EQ(platform::ScreenCell(3, 1).ch, ' ');
    EXPECT_EQ(platform::ScreenCell(1, 77).ch, 'K');
    EXPECT_EQ(platform::ScreenCell(1, 77).attr, 0x1E);
    EXPECT_EQ(platform::WHEREY(), 2);
    EXPECT_EQ(platform::WHEREX(), 1);
}

TEST_F(TextFileTest, PrinterGetsEveryWriteAtItsEnd) {
    platform::TextFile lst;
    lst.ASSIGN("LPT1");
    lst.REWRITE();
    ASSERT_EQ(platform::INOUTRES(), 0);
    lst.WRITE("\x1B@");
    EXPECT_EQ(vm.printer_bytes(), "\x1B@");
    lst.WRITELN("X");
    EXPECT_EQ(vm.printer_bytes(), "\x1B@X\r\n");
}

TEST_F(TextFileTest, PrinterFaultIsPendingAndLaterWritesDoNothing) {
    platform::VirtualMachine machine;
    // The printer takes three bytes and then fails with 159: "AB" passes, and "CDEF" crosses the
    // limit.
    machine.fail_printer_after(3, 159);
    platform::AttachMachine(machine);
    platform::TextFile lst;
    lst.ASSIGN("PRN");
    lst.REWRITE();
    lst.WRITE("AB");
    EXPECT_EQ(platform::INOUTRES(), 0);
    lst.WRITE("CDEF");
    EXPECT_EQ(platform::INOUTRES(), 159);
    // Records whatever part of "CDEF" got through, so the check below depends only on later writes
    // adding nothing.
    const std::string sent = machine.printer_bytes();
    lst.WRITELN("more");
    lst.WRITE(5L, 3);
    EXPECT_EQ(machine.printer_bytes(), sent);
    EXPECT_EQ(platform::INOUTRES(), 159);
}

TEST_F(TextFileTest, NothingHappensWhileAnErrorIsPending) {
    platform::TextFile file;
    file.ASSIGN("C:\\NEW.TXT");
    platform::INOUTRES() = 5;
    file.REWRITE();
    EXPECT_FALSE(file.is_open());
    EXPECT_TRUE(EntriesOf(vm.files_dir()).empty());

    platform::TextFile out;
    out.ASSIGN("");
    // The error must be cleared for this REWRITE to open the file; 101 is then set by hand so that
    // the writes and the CLOSE meet it on an open file.
    platform::INOUTRES() = 0;
    out.REWRITE();
    platform::INOUTRES() = 101;
    out.WRITELN("lost");
    out.WRITE(1L, 4);
    out.CLOSE();
    EXPECT_EQ(platform::INOUTRES(), 101);
    EXPECT_EQ(vm.stdout_bytes(), "");
}

TEST_F(TextFileTest, WritingAFileNotOpenIsError105) {
    platform::TextFile file;
    file.ASSIGN("C:\\X.TXT");
    // ASSIGN only names the file. Without REWRITE the write sets error 105 and creates nothing.
    file.WRITELN("x");
    EXPECT_EQ(platform::IORESULT(), 105);
    EXPECT_TRUE(EntriesOf(vm.files_dir()).empty());
}

TEST_F(TextFileTest, IoCheckAfterAFailedWriteEndsWithTheErrorNumber) {
    platform::VirtualMachine machine;
    machine.fail_file_write(1, ENOSPC);
    platform::AttachMachine(machine);
    platform::TextFile file;
    file.ASSIGN("C:\\FULL.TXT");
    file.REWRITE();
    file.WRITELN("x");
    // The single line is still buffered, so the failing write happens here and leaves 101 pending
    // for IOCHECK.
    file.CLOSE();
    try {
        platform::IOCHECK();
        // Reached only if IOCHECK returns; it is expected to throw ProgramHalt with the pending
        // error as the exit code.
        FAIL() << "IOCHECK should end the program";
    } catch (const platform::ProgramHalt& halt) {
        EXPECT_EQ(halt.exit_code, 101);
    }
    EXPECT_TRUE(EntriesOf(machine.files_dir()).empty());
}

}  // namespace

TEST_F(TextFileTest, NumbersAreRightAlignedInTheirField) {
    struct Case {
        long value;
        int width;
        std::string text;
    };
    // A number wider than its field is written whole, as 1991 in 2 places. LONG_MIN is included
    // because its positive counterpart does not fit in a long, and the width of 70 asks for 69
    // blanks before a single digit.
    const Case cases[] = {
        {0, 0, "0"},
        {7, 3, "  7"},
        {31, 3, " 31"},
        {1991, 2, "1991"},
        {-12, 5, "  -12"},
        {LONG_MIN, 0, std::to_string(LONG_MIN)},
        {5, 70, std::string(69, ' ') + "5"},
    };
    for (const Case& c : cases) {
        // A new machine for each case starts with no output, so stdout_bytes holds just this
        // number once CLOSE has flushed the buffer.
        platform::VirtualMachine machine;
        platform::AttachMachine(machine);
        platform::TextFile file;
        file.ASSIGN("");
        file.REWRITE();
        file.WRITE(c.value, c.width);
        file.CLOSE();
        EXPECT_EQ(machine.stdout_bytes(), c.text) << c.value << " in " << c.width;
    }
}
