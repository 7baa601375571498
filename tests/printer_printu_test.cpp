// The printer unit: the status table of OKTOPRINT and the exact bytes of the control operations.
#include <gtest/gtest.h>

#include <string>

#include "kit/bios.h"
#include "kit/system.h"
#include "printer/printu.h"
#include "virtual_machine/virtual_machine.h"

namespace {

// Runs the printer unit against a virtual machine and compares the messages, bytes and pending
// errors it leaves. A test sets the status or fault on the machine first, then attaches it, which
// also runs the unit's start-up, and only then calls operations. What they sent is read back from
// the machine, where it accumulates until the test ends.
struct StatusCase {
    std::uint8_t status;
    bool ready;
    const char* message;
};

class PrinterUnit : public ::testing::Test {
protected:
    void attach() {
        platform::AttachMachine(vm);
        kestro::PRINTU_INIT();
    }
    platform::VirtualMachine vm;
};

TEST_F(PrinterUnit, OkToPrintFollowsTheStatusTable) {
    // Bit 3 is decisive: with bit 4 it means off line, without it an I/O error, even when bit 5 is
    // set (38h, 28h). Bit 5 counts only when bit 3 is clear (30h, 20h).
    const StatusCase cases[] = {
        {0x90, true, ""},
        {0x10, true, ""},
        {0x01, true, ""},
        {0x00, true, ""},
        {0xD0, true, ""},
        {0x18, false, "Printer off line!"},
        {0x38, false, "Printer off line!"},
        {0x08, false, "I/O Error!"},
        {0x28, false, "I/O Error!"},
        {0x30, false, "Disconnected or Out of Paper!"},
        {0x20, false, "Disconnected or Out of Paper!"},
    };
    for (const auto& c : cases) {
        vm.set_printer_status(c.status);
        attach();
        // Starts non-empty, so the ready rows prove that the message is cleared.
        platform::PString message("left over from before");
        EXPECT_EQ(kestro::OKTOPRINT(0, message), c.ready) << std::hex << int(c.status);
        EXPECT_EQ(message.view(), c.message) << std::hex << int(c.status);
    }
    EXPECT_TRUE(vm.printer_bytes().empty()) << "the status test sends nothing";
}

TEST_F(PrinterUnit, OnlyLpt1Exists) {
    attach();
    EXPECT_EQ(platform::PRINTER_STATUS(0), 0x90);
    // Ports count from 0, so 1 is LPT2.
    EXPECT_EQ(platform::PRINTER_STATUS(1), 0x28);
}

TEST_F(PrinterUnit, ControlOperationsSendTheirEscPBytes) {
    struct OpCase {
        void (*op)();
        std::string bytes;
    };
    // The E stands in a literal of its own because \x1bE would be read as one hex escape, 1BE.
    const OpCase cases[] = {
        {kestro::INITPRINTER, "\x1b@"},
        {kestro::CONDENSED, "\x1b\x0f"},
        {kestro::CONDENSEDOFF, "\x12"},
        {kestro::SUPERSCRIPT, std::string("\x1bS\0", 3)},  // the byte 00h, not the digit "0"
        {kestro::SUBSUPEROFF, "\x1bT"},
        {kestro::DOUBLESTRIKE, "\x1bG"},
        {kestro::EMPHASIZE,
         "\x1b"
         "E"},
    };
    attach();
    std::string expected;
    for (const auto& c : cases) {
        c.op();
        expected += c.bytes;
        EXPECT_EQ(vm.printer_bytes(), expected);
    }
    EXPECT_EQ(platform::INOUTRES(), 0);
}

TEST_F(PrinterUnit, RepeatedBytesFollowTheCount) {
    attach();
    kestro::LINEFEED(0);
    kestro::LINEFEED(-1);
    // The lowest 16-bit value, which has no positive counterpart.
    kestro::LINEFEED(-32768);
    kestro::BEEPPRINTER(0);
    kestro::BEEPPRINTER(-5);
    EXPECT_EQ(vm.printer_bytes(), "") << "a count of 0 or less sends nothing";
    kestro::LINEFEED(12);
    EXPECT_EQ(vm.printer_bytes(), std::string(12, '\n')) << "twelve LF and no CR";
    kestro::BEEPPRINTER(2);
    EXPECT_EQ(vm.printer_bytes(), std::string(12, '\n') + "\a\a");
}

TEST_F(PrinterUnit, AFaultIsLeftPendingForTheNextCheckedWrite) {
    // Three bytes pass: 1Bh, 40h and the first LF. The fourth fails with 159.
    vm.fail_printer_after(3, 159);
    attach();
    kestro::INITPRINTER();
    kestro::LINEFEED(4);  // the second LF fails: no check inside the unit, no ending here
    EXPECT_EQ(platform::INOUTRES(), 159);
    kestro::EMPHASIZE();  // does nothing while the error is pending
    EXPECT_EQ(vm.printer_bytes(), "\x1b@\n");
    try {
        // Turns the pending 159 into a ProgramHalt carrying it as exit code.
        platform::IOCHECK();
        FAIL() << "the pending error must end the program";
    } catch (const platform::ProgramHalt& halt) {
        EXPECT_EQ(halt.exit_code, 159);
    }
}

}  // namespace
