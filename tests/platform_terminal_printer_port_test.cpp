// LPT1 of the host: the status byte and the writes for a file, a FIFO, a missing path and a
// device that fails, chosen through the KESTRO1_LPT1 setting.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/terminal/printer_port.h"
#include "support/sheet_oracle.h"

namespace {

namespace fs = std::filesystem;
using platform::terminal::PrinterPort;

class HostPrinterPort : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("KESTRO1_LPT1");
        had_setting_ = old != nullptr;
        if (had_setting_) old_setting_ = old;
        char pattern[] = "/tmp/kestro1-lpt1-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (had_setting_) ::setenv("KESTRO1_LPT1", old_setting_.c_str(), 1);
        else ::unsetenv("KESTRO1_LPT1");
        fs::remove_all(dir_);
    }
    std::string Use(const std::string& name) {
        const std::string path = name.front() == '/' ? name : dir_ + "/" + name;
        ::setenv("KESTRO1_LPT1", path.c_str(), 1);
        return path;
    }
    std::string dir_;
    bool had_setting_ = false;
    std::string old_setting_;
};

TEST_F(HostPrinterPort, NamedFileIsReadyAndCollectsTheBytes) {
    const std::string path = Use("capture.prn");
    PrinterPort port;
    EXPECT_EQ(port.open(), 0);
    EXPECT_FALSE(fs::exists(path)) << "nothing is opened before the first write";
    EXPECT_EQ(port.write("\x1b@", 2), 0);
    EXPECT_EQ(port.status(), 0x90);
    EXPECT_EQ(port.write("\r\n", 2), 0);
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path), "\x1b@\r\n");

    PrinterPort second;  // a later run appends, as a spool file would
    EXPECT_EQ(second.write("\a", 1), 0);
    EXPECT_EQ(sheet_oracle::ReadWholeFile(path), "\x1b@\r\n\a");
}

TEST_F(HostPrinterPort, MissingTargetReadsAsNoPrinter) {
    Use("no-such-dir/lpt1");
    PrinterPort port;
    EXPECT_EQ(port.open(), 0) << "no printer must not leave an error pending at start-up";
    EXPECT_EQ(port.status(), 0x28);
    EXPECT_EQ(port.write("x", 1), 162);
}

TEST_F(HostPrinterPort, DeviceWithoutPrinterStatusIsNotReady) {
    Use("/dev/full");  // a character device that answers no LPGETSTATUS
    PrinterPort port;
    EXPECT_EQ(port.status(), 0x28);
    EXPECT_EQ(port.write("x", 1), 159) << "ENOSPC is the printer's out of paper";
}

TEST_F(HostPrinterPort, FifoGetsTheBytesAndAReaderGoingAwayIsAFailure) {
    const std::string path = Use("lpt1.fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    PrinterPort port;
    EXPECT_EQ(port.status(), 0x90);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(port.write("ESC/P", 5), 0);
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_EQ(std::string(got, 5), "ESC/P");
    ::close(reader);

    // With SIGPIPE ignored, as the terminal machine has it, a vanished reader is a failure.
    auto* const previous = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(port.write("more", 4), 162);
    std::signal(SIGPIPE, previous);
}

}  // namespace
