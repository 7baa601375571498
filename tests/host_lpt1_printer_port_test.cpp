// LPT1 of the host: the status byte and the writes for a printer file, a FIFO, character devices
// and a path where nothing can be, chosen through the KESTRO1_LPT1 setting, each print job opened
// afresh and closed at its end; and a printer that holds the program up: opened without blocking,
// waited for through its PortWait, timed out when it takes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "host/lpt1/port_wait.h"
#include "host/lpt1/printer_port.h"
#include "host/machine.h"
#include "tests/support/host_users.h"
#include "tests/support/sheet_oracle.h"

namespace {

namespace fs = std::filesystem;
using platform::lpt1::PrinterPort;

// The machine's wait without a terminal: poll on the descriptor alone. It counts the waits for
// the port's descriptor and can end the program at the n-th, as a signal would.
class PollWait : public platform::lpt1::PortWait {
public:
    bool wait_writable(int fd, int timeout_ms) override {
        if (fd >= 0) ++waits;
        if (halt_at != 0 && waits >= halt_at) throw platform::ProgramHalt{143};
        pollfd ready{fd, POLLOUT, 0};
        return ::poll(&ready, 1, timeout_ms) == 1;
    }
    // A print server is never asked here (LPT1 is always a path).
    bool keep_waiting() override { return true; }
    int waits = 0;
    int halt_at = 0;
};

// Ignores SIGPIPE for its lifetime, as the terminal machine does.
class NoSigpipe {
public:
    NoSigpipe() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}
    ~NoSigpipe() { std::signal(SIGPIPE, previous_); }
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;

private:
    void (*previous_)(int);
};

class HostPrinterPort : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("KESTRO1_LPT1");
        had_setting = old != nullptr;
        if (had_setting) old_setting = old;
        char pattern[] = "/tmp/kestro1-lpt1-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (had_setting) ::setenv("KESTRO1_LPT1", old_setting.c_str(), 1);
        else ::unsetenv("KESTRO1_LPT1");
        fs::remove_all(dir);
    }
    std::string use(const std::string& name) {
        std::string path = name.front() == '/' ? name : dir + "/" + name;
        ::setenv("KESTRO1_LPT1", path.c_str(), 1);
        return path;
    }
    // A FIFO named as LPT1 with a reader that holds it open and reads nothing, its pipe `size`
    // bytes large; `full` fills it first. Returns the reader's descriptor.
    int stalled_fifo(int size, bool full) {
        const std::string path = use("stalled.fifo");
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(reader, 0);
        EXPECT_GE(fcntl(reader, F_SETPIPE_SZ, size), size);
        if (full) {
            const int filler = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            const std::string page(4096, 'f');
            while (::write(filler, page.data(), page.size()) > 0) {
            }
            ::close(filler);
        }
        return reader;
    }
    static constexpr int kShortTimeoutMs = 200;
    PollWait wait;
    std::string dir;
    bool had_setting = false;
    std::string old_setting;
};

// A printer file is a spool: created when missing, appended to, opened for each job.
TEST_F(HostPrinterPort, PrinterFileIsCreatedAppendedToAndOpenedForEachJob) {
    const std::string path = use("spool.prn");
    PrinterPort port(wait, PrinterPort::kDefaultTimeoutMs);
    EXPECT_EQ(port.open(), 0);
    EXPECT_FALSE(fs::exists(path)) << "nothing is opened at start-up";
    EXPECT_EQ(port.status(), 0x90) << "a printer file that is not there yet is ready";
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(port.write("\x1b@", 2), 0);
    EXPECT_EQ(port.write("\r\n", 2), 0);
    EXPECT_EQ(port.end_job("KESTRO1 1991"), 0);
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path), "\x1b@\r\n");

    EXPECT_EQ(port.status(), 0x90);
    EXPECT_EQ(port.write("two", 3), 0);
    EXPECT_EQ(port.end_job("KESTRO1 1992"), 0);
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path), "\x1b@\r\ntwo") << "the next job is appended";

    // Moved away between jobs: the next job starts a new file, the moved one keeps what it had.
    fs::rename(path, dir + "/moved.prn");
    EXPECT_EQ(port.status(), 0x90);
    EXPECT_EQ(port.write("three", 5), 0);
    EXPECT_EQ(port.end_job("KESTRO1 1993"), 0);
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path), "three");
    EXPECT_EQ(sheet_oracle::ReadWholeFile(dir + "/moved.prn"), "\x1b@\r\ntwo");

    // Deleted between jobs: likewise.
    fs::remove(path);
    EXPECT_EQ(port.write("four", 4), 0) << "a job may start with a write";
    EXPECT_EQ(port.end_job("KESTRO1 1994"), 0);
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path), "four");

    // A later run appends too.
    PrinterPort second(wait, PrinterPort::kDefaultTimeoutMs);
    EXPECT_EQ(second.write("\a", 1), 0);
    EXPECT_EQ(second.end_job("KESTRO1 1991"), 0);
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path), "four\a");
}

TEST_F(HostPrinterPort, PathWhereNoFileCanBeIsNoPrinter) {
    use("no-such-dir/lpt1");
    PrinterPort port(wait, PrinterPort::kDefaultTimeoutMs);
    EXPECT_EQ(port.open(), 0) << "no printer must not leave an error pending at start-up";
    EXPECT_EQ(port.status(), 0x28);
    EXPECT_EQ(port.write("x", 1), 162);
    EXPECT_FALSE(fs::exists(dir + "/no-such-dir"));
}

// The printer file follows links as an export does: in a sticky world-writable directory (a
// third user's, as /tmp is root's) only the user's own links and the directory owner's; a link
// another user planted there, to a file or to a device, is a printer that is not there, and
// nothing reaches what it points to.
TEST_F(HostPrinterPort, ALinkAnotherUserPlantedInAStickyDirectoryIsNotFollowed) {
    using namespace host_users;
    if (!IsRoot())
        GTEST_SKIP() << "needs root to act as nobody and to own a third user's directory";
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string sticky = dir + "/sticky", victim = dir + "/victim.txt";
    ASSERT_EQ(::mkdir(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::chown(sticky.c_str(), kDaemon, kDaemon), 0);
    struct Case {
        const char* what;
        uid_t owner;
        const char* to;  // nullptr: the victim
        bool followed;
    };
    const Case cases[] = {
        {"another user's link to a file", kNobody, nullptr, false},
        {"another user's link to a device", kNobody, "/dev/null", false},
        {"the user's own link", 0, nullptr, true},
        {"the directory owner's link", kDaemon, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const int fd = ::open(victim.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        const std::string link = use("sticky/lpt1.prn");
        const std::string to = c.to != nullptr ? c.to : victim;
        const auto make_link = [&] { return ::symlink(to.c_str(), link.c_str()) == 0 ? 0 : 1; };
        ASSERT_EQ(c.owner == 0 ? make_link() : RunAs(c.owner, c.owner, {}, make_link), 0);
        PrinterPort port(wait, PrinterPort::kDefaultTimeoutMs);
        EXPECT_EQ(port.status(), c.followed ? 0x90 : 0x28);
        EXPECT_EQ(port.write("sheet", 5), c.followed ? 0 : 162);
        EXPECT_EQ(port.end_job("KESTRO1 1991"), 0);
        EXPECT_EQ(sheet_oracle::ReadWholeFile(victim), c.followed ? "sheet" : "");
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
        fs::remove(link);
    }
}

// Character devices without printer lines are ready devices; what they do with the bytes is theirs.
TEST_F(HostPrinterPort, DeviceWithoutPrinterLinesIsReady) {
    use("/dev/null");
    PrinterPort port(wait, PrinterPort::kDefaultTimeoutMs);
    EXPECT_EQ(port.status(), 0x90);
    EXPECT_EQ(port.write("x", 1), 0);
    EXPECT_EQ(port.end_job("KESTRO1 1991"), 0);

    use("/dev/full");
    EXPECT_EQ(port.status(), 0x90);
    EXPECT_EQ(port.write("x", 1), 159) << "ENOSPC is the printer's out of paper";
    port.abandon_job();

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    use(::ptsname(master));
    EXPECT_EQ(port.status(), 0x90) << "a pty";
    EXPECT_EQ(port.write("pty", 3), 0);
    EXPECT_EQ(port.end_job("KESTRO1 1991"), 0);
    char got[8] = {};
    EXPECT_EQ(::read(master, got, sizeof got), 3);
    ::close(master);
}

TEST_F(HostPrinterPort, FifoGetsTheBytesAndAReaderGoingAwayIsAFailure) {
    const std::string path = use("lpt1.fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    PrinterPort port(wait, PrinterPort::kDefaultTimeoutMs);
    // No reader: a printer that is not there. The test ends here if the open blocks.
    EXPECT_EQ(port.status(), 0x28);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(port.status(), 0x90);
    EXPECT_EQ(port.write("ESC/P", 5), 0);
    EXPECT_EQ(port.end_job("KESTRO1 1991"), 0);
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_EQ(std::string(got, 5), "ESC/P");
    EXPECT_EQ(::read(reader, got, sizeof got), 0)
        << "the job's end closes the FIFO: its reader sees the end";

    EXPECT_EQ(port.status(), 0x90) << "the reader is still there";
    ::close(reader);

    const NoSigpipe no_sigpipe;
    EXPECT_EQ(port.write("more", 4), 162) << "a vanished reader is a failure";
    EXPECT_EQ(port.status(), 0x28) << "and the printer is not there any more";
}

TEST_F(HostPrinterPort, APrinterThatTakesNothingBeforeTheSheetTimesOutAsNotReady) {
    const int reader = stalled_fifo(4096, true);
    PrinterPort port(wait, kShortTimeoutMs);
    // Busy, I/O error, time-out: OKTOPRINT reads it as "I/O Error!", a printer not ready.
    EXPECT_EQ(port.status(), 0x09);
    EXPECT_GE(wait.waits, 1) << "the status waits through the machine";
    ::close(reader);
}

TEST_F(HostPrinterPort, APrinterThatStopsTakingMidSheetIsAWriteFault) {
    const int reader = stalled_fifo(4096, false);
    PrinterPort port(wait, kShortTimeoutMs);
    ASSERT_EQ(port.status(), 0x90);
    const std::string sheet(10'000, 's');
    EXPECT_EQ(port.write(sheet.data(), sheet.size()), 160);
    EXPECT_GE(wait.waits, 1);
    int queued = 0;
    ASSERT_EQ(ioctl(reader, FIONREAD, &queued), 0);
    EXPECT_EQ(queued, 4096) << "what the printer took stays taken";
    ::close(reader);
}

TEST_F(HostPrinterPort, TheTimeOutCountsFromTheLastByteTaken) {
    const int reader = stalled_fifo(4096, false);
    PrinterPort port(wait, 300);
    ASSERT_EQ(port.status(), 0x90);
    // A slow reader: 1 KiB every 20 ms, so the whole takes far longer than the time-out.
    std::size_t got = 0;
    std::thread slow([&] {
        char page[1024];
        for (int turns = 0; got < 40'000 && turns < 2000; ++turns) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const ssize_t n = ::read(reader, page, sizeof page);
            if (n > 0) got += static_cast<std::size_t>(n);
        }
    });
    const std::string sheet(40'000, 's');
    EXPECT_EQ(port.write(sheet.data(), sheet.size()), 0);
    slow.join();
    EXPECT_EQ(got, sheet.size());
    ::close(reader);
}

TEST_F(HostPrinterPort, AWaitThatEndsTheProgramEndsTheWrite) {
    const int reader = stalled_fifo(4096, true);
    PrinterPort port(wait, PrinterPort::kDefaultTimeoutMs);
    wait.halt_at = 1;  // SIGTERM while the printer holds the sheet up
    EXPECT_THROW(port.write("x", 1), platform::ProgramHalt);
    ::close(reader);
}

TEST(PrinterTimeout, ComesFromTheEnvironmentInSeconds) {
    struct Case {
        const char* value;  // nullptr: unset
        int ms;
    };
    const Case cases[] = {{nullptr, 30'000}, {"", 30'000},     {"2", 2'000},   {"3600", 3'600'000},
                          {"0", 30'000},     {"3601", 30'000}, {"-1", 30'000}, {"5s", 30'000}};
    const char* old = std::getenv("KESTRO1_LPT1_TIMEOUT");
    const std::string saved = old != nullptr ? old : "";
    for (const Case& c : cases) {
        if (c.value != nullptr) ::setenv("KESTRO1_LPT1_TIMEOUT", c.value, 1);
        else ::unsetenv("KESTRO1_LPT1_TIMEOUT");
        EXPECT_EQ(platform::lpt1::PrinterTimeoutFromEnvironment(), c.ms)
            << (c.value ? c.value : "unset");
    }
    if (old != nullptr) ::setenv("KESTRO1_LPT1_TIMEOUT", saved.c_str(), 1);
    else ::unsetenv("KESTRO1_LPT1_TIMEOUT");
}

}  // namespace
