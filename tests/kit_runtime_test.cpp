// The run-time system: RunProgram's endings, the run-time error report, the I/O result, the
// command line, and the virtual machine's clock, faults and captures.
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <regex>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kit/system.h"
#include "kit/txcrt.h"
#include "tests/support/screen_expect.h"
#include "virtual_machine/virtual_machine.h"

namespace platform {
namespace {

// A virtual machine that counts how often the program left it.
class CountingMachine : public VirtualMachine {
public:
    // Records the call first, then passes it on to the base class, because left(), final_text()
    // and last_picture() depend on the base seeing the ending too.
    void leave(const Picture& last, const Ending& ending) override {
        ++leaves;
        last_exit_code = ending.exit_code;
        VirtualMachine::leave(last, ending);
    }
    int leaves = 0;
    // Starts away from 0, the code of a normal return, so that a leave that never came cannot pass
    // for one.
    int last_exit_code = -100;
};

TEST(KitRunProgram, LeavesExactlyOnceOnEveryEnding) {
    struct Case {
        const char* name;
        void (*body)();
        int code;
        const char* final_text;
    };
    // In the "script ended" case the first READKEYWORD takes the break as key word 0 and the
    // second finds the script empty. READKEY in the "break" case ends on the same break. An
    // exception the run-time system does not know becomes error 217 at 0000:0000.
    const Case cases[] = {
        {"return", +[] {}, 0, ""},
        {"halt", +[] { HALT(3); }, 3, ""},
        {"break", +[] { (void)READKEY(); }, 255, "^C\r\n"},
        {"script ended",
         +[] {
             (void)READKEYWORD();
             (void)READKEYWORD();
         },
         VirtualMachine::kScriptEnded, ""},
        {"exception", +[] { throw std::runtime_error("unforeseen"); }, 217,
         "Runtime error 217 at 0000:0000.\r\n"},
    };
    for (const Case& c : cases) {
        CountingMachine vm;
        // Each case gets the break, but the bodies that read no key end in their own way, so an
        // unread break does not change the exit code.
        vm.ctrl_break();
        EXPECT_EQ(RunProgram(vm, c.body), c.code) << c.name;
        EXPECT_EQ(vm.leaves, 1) << c.name;
        EXPECT_EQ(vm.last_exit_code, c.code) << c.name;
        EXPECT_EQ(vm.final_text(), c.final_text) << c.name;
    }
}

// The program waits for no key, so its screen is never presented on the way. The picture handed to
// leave is the only one the machine receives.
TEST(KitRunProgram, LeaveGetsTheLastScreenAndCursor) {
    VirtualMachine vm;
    EXPECT_EQ(RunProgram(
                  vm,
                  +[] {
                      FASTWRITE("closing", 25, 37, 30);
                      NORMALCURSOR();
                      GOTOXY(1, 1);
                  }),
              0);
    EXPECT_TRUE(vm.left());
    EXPECT_TRUE(
        test::PictureMatches(vm.last_picture(), 25, 37, {"closing"}, {"ccccccc"}, {{'c', 30}}));
    EXPECT_EQ(vm.last_picture().cursor_row, 1);
    EXPECT_EQ(vm.last_picture().cursor_col, 1);
    EXPECT_EQ(vm.last_picture().cursor, CursorShape::Underline);
    EXPECT_EQ(vm.presents(), 0);  // leaving is not counted as a present
}

TEST(KitRunProgram, ScriptEndedKeepsTheScreenReadable) {
    VirtualMachine vm;
    vm.type("a");
    EXPECT_EQ(RunProgram(
                  vm,
                  +[] {
                      FASTWRITE("waiting", 5, 5, 14);
                      // Only the script can end this loop: the first read takes 'a', the second
                      // finds nothing left and ends the program.
                      for (;;) (void)READKEYWORD();
                  }),
              VirtualMachine::kScriptEnded);
    // The cells can still be read after RunProgram has returned, which other tests rely on to
    // examine a program's final screen.
    EXPECT_EQ(test::ScreenRowText(5, 5, 11), "waiting");
}

TEST(KitRunError, ReportNamesCodeFileAndLine) {
    VirtualMachine vm;
    int error_line = 0;  // the line RUNERROR was called from, for the report check
    const int code = RunProgram(vm, [&error_line] {
        // Notes the number of the following line, so this statement must stay directly above the
        // RUNERROR call.
        error_line = __LINE__ + 1;
        RUNERROR(101);
    });
    EXPECT_EQ(code, 101);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        vm.final_text(), m, std::regex("Runtime error 101 at ([0-9A-F]{4}):([0-9A-F]{4})\\.\r\n")))
        << vm.final_text();
    EXPECT_EQ(std::stoi(m[2].str(), nullptr, 16), error_line);
    // A first half other than 0000 sets a located error apart from the 0000:0000 reported for an
    // unforeseen exception.
    EXPECT_NE(m[1].str(), "0000");
}

// The padding is for the report only: error 5 prints as 005 and the exit code stays 5.
TEST(KitRunError, ErrorNumbersHaveThreeDigits) {
    VirtualMachine vm;
    EXPECT_EQ(RunProgram(
                  vm, +[] { RUNERROR(5); }),
              5);
    // The first 21 characters end just before the address, which would change whenever the call
    // moves to another line.
    EXPECT_EQ(vm.final_text().substr(0, 21), "Runtime error 005 at ");
    // Runs a second program on the same machine; its report has to replace the first one, as the
    // check reads from the start of the text.
    EXPECT_EQ(RunProgram(
                  vm, +[] { RUNERROR(160); }),
              160);
    EXPECT_EQ(vm.final_text().substr(0, 21), "Runtime error 160 at ");
}

TEST(KitIoResult, IoCheckTakesThePendingErrorAndIoResultClearsIt) {
    VirtualMachine vm;
    EXPECT_EQ(RunProgram(
                  vm,
                  +[] {
                      IOCHECK();  // nothing pending: nothing happens
                      INOUTRES() = 3;
                      // IORESULT returns the error and clears it, so the first call gives 3 and
                      // the second 0. The || operator runs them in that order.
                      if (IORESULT() != 3 || IORESULT() != 0) HALT(1);
                      INOUTRES() = 159;
                      // Ends the program with the pending 159, so the HALT below is not reached.
                      IOCHECK();
                      HALT(2);
                  }),
              159);
    EXPECT_EQ(vm.final_text().substr(0, 21), "Runtime error 159 at ");
    // Zero after the run shows that IOCHECK cleared the error before ending the program, and
    // nothing is left for a later check.
    EXPECT_EQ(INOUTRES(), 0);
}

TEST(KitCommandLine, ParamCountAndParamStr) {
    VirtualMachine vm;
    EXPECT_EQ(RunProgram(vm,
                         +[] {
                             // The arguments keep their letter case. Number 0 gives the program's
                             // name, and a number past the count gives an empty string, not an
                             // error.
                             if (PARAMCOUNT() != 2) HALT(1);
                             if (!(PARAMSTR(1) == "s") || !(PARAMSTR(2) == "P")) HALT(2);
                             if (!PARAMSTR(3).empty() || !(PARAMSTR(0) == "KESTRO1.EXE")) HALT(3);
                         },
                         {"s", "P"}),
              0);
    // The second run passes no arguments, so those of the first must not linger on the machine.
    EXPECT_EQ(RunProgram(
                  vm,
                  +[] {
                      if (PARAMCOUNT() != 0 || !PARAMSTR(1).empty()) HALT(4);
                  }),
              0);
}

TEST(KitVirtualMachine, ClockCarriesIntoTheNextYear) {
    struct Case {
        ClockReading from;
        int seconds;
        ClockReading to;
    };
    // February is tried in a leap year and in a common one: two seconds after 23:59:58 on the 28th
    // is the 29th in 2000, while in 1991 March follows. Whole seconds leave the hundredths alone,
    // so 50 stays 50.
    const Case cases[] = {
        {{1999, 12, 31, 23, 59, 59, 50}, 1, {2000, 1, 1, 0, 0, 0, 50}},
        {{2000, 2, 28, 23, 59, 58, 0}, 2, {2000, 2, 29, 0, 0, 0, 0}},
        {{1991, 2, 28, 23, 59, 59, 0}, 1, {1991, 3, 1, 0, 0, 0, 0}},
        {{1991, 4, 30, 12, 59, 30, 0}, 45, {1991, 4, 30, 13, 0, 15, 0}},
    };
    for (const Case& c : cases) {
        VirtualMachine vm;
        vm.set_clock(c.from).wait_seconds(c.seconds);
        AttachMachine(vm);
        // Each call finds no key and uses up one scripted second, so the loop has to run exactly
        // as often as seconds were scripted.
        for (int i = 0; i < c.seconds; ++i) EXPECT_FALSE(KEYPRESSED());
        const ClockReading now = vm.now();
        // Arrays compare all seven fields in one check, so a carry that goes wrong in any of them
        // fails.
        EXPECT_EQ((std::array{now.year, now.month, now.day, now.hour, now.minute, now.second,
                              now.hundredths}),
                  (std::array{c.to.year, c.to.month, c.to.day, c.to.hour, c.to.minute, c.to.second,
                              c.to.hundredths}));
        EXPECT_EQ(vm.keys_left(), 0u);
        EXPECT_THROW(KEYPRESSED(), ProgramHalt);  // then the script is over
    }
}

TEST(KitVirtualMachine, PrinterFaultAfterSomeBytesKeepsTheBytesBefore) {
    VirtualMachine vm;
    // The first write is exactly five bytes long, as the @ ends the hex escape, and so it still
    // succeeds. From then on the fault stays: even the single byte of the third write returns 160,
    // and nothing more is captured.
    vm.fail_printer_after(5, 160);
    EXPECT_EQ(vm.printer_write("\x1b@abc", 5), 0);
    EXPECT_EQ(vm.printer_write("defg", 4), 160);
    EXPECT_EQ(vm.printer_write("h", 1), 160);
    EXPECT_EQ(vm.printer_bytes(), "\x1b@abc");
}

TEST(KitVirtualMachine, FileWriteFaultsOnTheNthCall) {
    VirtualMachine vm;
    const std::string path = vm.file_path("OUT.TXT");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The number counts write calls since the machine was made, not since this line: the 3 set
    // further down means the very next call, after two have been made.
    vm.fail_file_write(2, ENOSPC);
    EXPECT_EQ(vm.file_write(fd, "abcd", 4), 4);
    // Cleared first, so that ENOSPC can only come from the write that follows.
    errno = 0;
    EXPECT_EQ(vm.file_write(fd, "efgh", 4), -1);
    EXPECT_EQ(errno, ENOSPC);
    vm.fail_file_write(3, 0);
    // Error number 0 selects a short write in place of a failure: of "ijkl" only "ij" reaches the
    // file, and the caller sees 2.
    EXPECT_EQ(vm.file_write(fd, "ijkl", 4), 2);  // a short write: half the bytes
    EXPECT_EQ(vm.file_close(fd), 0);
    // The zeros put an end after the six bytes read, which the string comparison needs. The
    // refused "efgh" must leave no trace between "abcd" and "ij".
    char buf[16] = {};
    const int in = ::open(path.c_str(), O_RDONLY);
    EXPECT_EQ(::read(in, buf, sizeof buf), 6);
    ::close(in);
    EXPECT_STREQ(buf, "abcdij");
}

TEST(KitVirtualMachine, FilesDirectoryIsRemovedWithTheMachine) {
    // Kept outside the inner block, since the path is still needed once the machine is gone.
    std::string dir;
    {
        VirtualMachine vm;
        dir = vm.files_dir();
        // Leaves a file behind on purpose, so that the removal has to deal with a directory that
        // is not empty.
        const int fd = ::open(vm.file_path("X.TXT").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_EQ(std::string(vm.start_directory()), dir);
    }
    EXPECT_NE(::access(dir.c_str(), F_OK), 0);
}

TEST(KitVirtualMachine, StdoutIsCaptured) {
    VirtualMachine vm;
    // The bytes are kept as written, CR and LF included, and the second write is added behind the
    // first.
    EXPECT_EQ(vm.stdout_write("ab\r\n", 4), 4);
    EXPECT_EQ(vm.stdout_write("c", 1), 1);
    EXPECT_EQ(vm.stdout_bytes(), "ab\r\nc");
    EXPECT_FALSE(vm.stdout_is_terminal());
}

}  // namespace
}  // namespace platform
