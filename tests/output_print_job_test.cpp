// The print job in whole runs of the program on the virtual machine: the ESC/P stream, the
// not-ready line on the message row, and printer faults in the middle of the sheet.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/shell.h"
#include "calendar/run_state.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "output/print_job.h"
#include "printer/printu.h"
#include "tests/support/output_runs.h"
#include "tests/support/screen_expect.h"
#include "tests/support/sheet_oracle.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using output_runs::CellText;
using output_runs::RowCleared;
using platform::VirtualMachine;

constexpr const char* kNotReadyLine =
    " Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key> ";

class PrintJob : public ::testing::Test {
protected:
    PrintJob() { vm.set_clock({1991, 5, 17, 10, 30, 0, 0}); }
    VirtualMachine vm;
};

TEST_F(PrintJob, PrintModeSendsTheWholeSheet) {
    EXPECT_EQ(RunProgram(vm, kestro::KESTRO1, {"P"}), 0);
    EXPECT_EQ(vm.printer_bytes(), sheet_oracle::PrinterStream(1991));
    EXPECT_EQ(vm.printer_bytes(),
              sheet_oracle::ReadWholeFile(sheet_oracle::DataPath("LPT1_1991.PRN")));
    ASSERT_EQ(vm.printer_jobs().size(), 1u) << "the program's end ends its print job";
    EXPECT_EQ(vm.printer_jobs()[0].title, "KESTRO1 1991");
    EXPECT_EQ(vm.printer_jobs()[0].bytes, vm.printer_bytes());
}

// Keys handed to the program one at a time, each when it waits for one.
class KeysAtWaits {
public:
    KeysAtWaits(VirtualMachine& vm, std::deque<std::uint16_t> keys) : keys_(std::move(keys)) {
        vm.on_wait([this](VirtualMachine& m) {
            jobs_at_wait.push_back(m.printer_jobs().size());
            if (keys_.empty()) return;
            m.keys({keys_.front()});
            keys_.pop_front();
        });
    }
    std::size_t keys_left() const { return keys_.size(); }
    std::vector<std::size_t> jobs_at_wait;  // the jobs ended by each wait

private:
    std::deque<std::uint16_t> keys_;
};

// Each print is one job, titled with the year printed, and it has ended by the time the program
// waits for its next key.
TEST_F(PrintJob, PrintKeyPrintsTheYearOnViewAsOneJobEach) {
    KeysAtWaits keys(vm, {VirtualMachine::key_of('p'), VirtualMachine::kRight,
                          VirtualMachine::key_of('P'), VirtualMachine::kEsc});
    EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), 0);
    EXPECT_EQ(vm.printer_bytes(),
              sheet_oracle::PrinterStream(1991) + sheet_oracle::PrinterStream(1992));
    ASSERT_EQ(vm.printer_jobs().size(), 2u);
    EXPECT_EQ(vm.printer_jobs()[0].title, "KESTRO1 1991");
    EXPECT_EQ(vm.printer_jobs()[0].bytes, sheet_oracle::PrinterStream(1991));
    EXPECT_EQ(vm.printer_jobs()[1].title, "KESTRO1 1992");
    EXPECT_EQ(vm.printer_jobs()[1].bytes, sheet_oracle::PrinterStream(1992));
    EXPECT_EQ(keys.jobs_at_wait, (std::vector<std::size_t>{0, 1, 1, 2}));
}

// A job the host refuses to take is the printer's write fault or failure, reported when the job
// is handed on: at the key wait after P, or when print mode clears the screen for its closing
// screen, which a run-time error then leaves undrawn.
TEST_F(PrintJob, AJobTheHostRefusesEndsTheProgramWithItsNumber) {
    for (const int code : {160, 162}) {
        VirtualMachine machine;
        machine.set_clock({1991, 5, 17, 10, 30, 0, 0}).fail_printer_end_job(code);
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1, {"P"}), code);
        EXPECT_EQ(machine.final_text().rfind("Runtime error " + std::to_string(code) + " at ", 0),
                  0u)
            << machine.final_text();
        EXPECT_EQ(platform::test::ScreenRowText(25).find("Thanks for using"), std::string::npos)
            << "print mode showed its closing screen before the run-time error";

        VirtualMachine keyed;
        keyed.fail_printer_end_job(code);
        KeysAtWaits keys(keyed, {VirtualMachine::key_of('p'), VirtualMachine::kEsc});
        EXPECT_EQ(RunProgram(keyed, kestro::KESTRO1), code);
        EXPECT_EQ(keys.keys_left(), 1u) << "the program ended at the wait after P, before ESC";
        EXPECT_TRUE(keyed.printer_jobs().empty());
    }
}

// Busy (10h) and time-out (01h) pass the status test.
TEST_F(PrintJob, BusyOrTimedOutPrinterStillPrints) {
    for (std::uint8_t status : {0x10, 0x01}) {
        VirtualMachine machine;
        machine.set_clock({1991, 5, 17, 10, 30, 0, 0}).set_printer_status(status);
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1, {"P"}), 0);
        EXPECT_EQ(machine.printer_bytes(), sheet_oracle::PrinterStream(1991)) << int(status);
    }
}

TEST_F(PrintJob, NotReadyShowsTheErrorLineAndSendsNothing) {
    for (std::uint8_t status : {0x28, 0x18, 0x30}) {
        VirtualMachine machine;
        machine.set_printer_status(status).keys({VirtualMachine::key_of('p')});
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1),
                  VirtualMachine::kScriptEnded);  // waiting for a key
        ASSERT_EQ(std::string(kNotReadyLine).size(), 66u);
        EXPECT_TRUE(platform::test::PictureMatches(machine.last_picture(), 24, 1, {kNotReadyLine},
                                                   {std::string(66, 'e')}))
            << "shown while the job waits, status " << int(status);
        EXPECT_EQ(machine.beeps(), 1);
        EXPECT_TRUE(machine.printer_bytes().empty()) << "no reset, no line feed";
        EXPECT_TRUE(machine.printer_jobs().empty());
    }
}

TEST_F(PrintJob, TheKeyThatEndsTheWaitIsTheNextCommand) {
    vm.set_printer_status(0x28).keys({VirtualMachine::key_of('p'), VirtualMachine::kEsc});
    EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), 0) << "ESC left in the buffer leaves the calendar";
    EXPECT_EQ(vm.keys_left(), 0u);

    VirtualMachine again;
    again.set_printer_status(0x28).keys({VirtualMachine::key_of('p'), VirtualMachine::key_of('p')});
    EXPECT_EQ(RunProgram(again, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    EXPECT_EQ(again.beeps(), 2) << "the second P tried again";
    EXPECT_EQ(CellText(24, 1, 66), kNotReadyLine);
}

TEST_F(PrintJob, OnlyTheMessageRowIsClearedAfterTheKey) {
    vm.set_printer_status(0x28).keys({VirtualMachine::key_of('p'), VirtualMachine::key_of('x')});
    // The x turns the page and the run stops at the next wait with the message row cleared.
    EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    EXPECT_TRUE(RowCleared(24));
    EXPECT_EQ(CellText(25, 1, 10), " ESC=QUIT ");
}

TEST_F(PrintJob, FiftyRowScreenUsesRow49) {
    VirtualMachine tall(platform::DisplayType::VGA);
    tall.set_printer_status(0x20).keys({VirtualMachine::key_of('m'), VirtualMachine::key_of('p')});
    EXPECT_EQ(RunProgram(tall, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    ASSERT_EQ(platform::SCREENHEIGHT(), 50);
    EXPECT_EQ(CellText(49, 1, 66), kNotReadyLine);
}

// A path too long for one row: its middle is cut so the line ends on column 80 and the bottom
// row is never written; clearing the message row then removes all of it.
TEST_F(PrintJob, LongPathIsShortenedToFitTheRow) {
    platform::AttachMachine(vm);
    kestro::PRINTU_INIT();
    vm.set_printer_status(0x28);
    kestro::RunState state;
    state.OutputPath = "C:\\CALENDARS\\ARCHIVE\\NINETEEN-NINETY-ONE\\KESTRO1\\YEAR1991.TXT";
    platform::FASTWRITE(" ESC=QUIT ", 25, 1, 112);
    const std::string bottom = output_runs::RowSnapshot(25);
    try {
        kestro::PrintYear(state);
        FAIL() << "the job waits for a key";
    } catch (const platform::ProgramHalt& halt) {
        EXPECT_EQ(halt.exit_code, VirtualMachine::kScriptEnded);
    }
    EXPECT_EQ(
        CellText(24),
        " Error sending C:\\CALENDARS\\...\\YEAR1991.TXT to printer LPT1 !  <press any key> ");
    EXPECT_TRUE(output_runs::AllAttrs(24, 1, 80, 78));
    EXPECT_EQ(output_runs::RowSnapshot(25), bottom);

    vm.keys({VirtualMachine::kEsc});
    kestro::PrintYear(state);
    EXPECT_TRUE(RowCleared(24));
    EXPECT_EQ(output_runs::RowSnapshot(25), bottom);
    ASSERT_TRUE(platform::KEYPRESSED()) << "the key stays in the buffer";
    EXPECT_EQ(platform::READKEYWORD(), VirtualMachine::kEsc);
}

// A fault while the sheet is sent ends the program with the run-time error of the device; what
// was sent before stays sent and nothing follows.
TEST_F(PrintJob, PrinterFaultEndsTheProgramWithItsNumber) {
    const std::string stream = sheet_oracle::PrinterStream(1991);
    struct FaultCase {
        std::size_t after;
        int code;
    };
    const FaultCase cases[] = {{0, 159}, {1000, 160}, {2000, 162}, {stream.size() - 3, 160}};
    for (const auto& c : cases) {
        VirtualMachine machine;
        machine.set_clock({1991, 5, 17, 10, 30, 0, 0}).fail_printer_after(c.after, c.code);
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1, {"P"}), c.code) << c.after;
        EXPECT_EQ(machine.final_text().rfind("Runtime error " + std::to_string(c.code) + " at ", 0),
                  0u)
            << machine.final_text();
        EXPECT_EQ(machine.printer_bytes(), stream.substr(0, c.after));
        EXPECT_TRUE(machine.printer_jobs().empty()) << "a failed sheet is no job";
    }
}

}  // namespace
