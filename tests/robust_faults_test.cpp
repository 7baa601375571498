// Faults in whole runs of the program on the virtual machine, beside those of the file export and
// print job tests: a read-only directory, a path of the full 60 characters, control characters
// typed into the path, a device that is full, a disk that fills up while a file is replaced, the
// failures of file mode from the command line, and every printer status in print mode. Each gets
// its message or run-time error and exit code, and no data is lost: an existing file is either
// untouched or wholly replaced.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/shell.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "tests/support/output_runs.h"
#include "tests/support/sheet_oracle.h"
#include "virtual_machine/virtual_machine.h"

namespace {

namespace fs = std::filesystem;
using output_runs::AllAttrs;
using output_runs::CellText;
using output_runs::kEnter;
using output_runs::kEsc;
using output_runs::Key;
using platform::VirtualMachine;

constexpr platform::ClockReading kMay1991{1991, 5, 17, 10, 30, 0, 0};
constexpr const char* kThanks = " Thanks for using KESTRO1.EXE calendar utility. ";

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ErrorCreating(const std::string& shown) {
    return " Error creating " + shown + " !    <press any key> ";
}

bool ClosingScreenShown() {
    return platform::SCREENHEIGHT() == 25 && CellText(25, 17, 48) == kThanks;
}

// Gives the run its keys one per wait and calls `look(n)` before the n-th key (from 0) is given,
// so a test can read the screen at any point of one run.
void FeedOnePerWait(VirtualMachine& vm, std::vector<std::uint16_t> keys,
                    std::function<void(std::size_t)> look) {
    vm.on_wait([keys = std::move(keys), look = std::move(look),
                next = std::size_t{0}](VirtualMachine& m) mutable {
        if (m.keys_left() > 0 || next >= keys.size()) return;
        look(next);
        m.keys({keys[next++]});
    });
}

class Faults : public ::testing::Test {
protected:
    Faults() { vm.set_clock(kMay1991); }
    std::string read(const std::string& name) const {
        return sheet_oracle::ReadWholeFile(vm.file_path(name));
    }
    VirtualMachine vm;
};

// A directory without write permission (also for root): neither a new file nor the replacement of
// an existing one can be created there; the old file keeps its bytes and nothing is left beside it.
TEST_F(Faults, ReadOnlyDirectoryRefusesNewAndReplacedFiles) {
    const std::string dir = vm.file_path("RO");
    fs::create_directory(dir);
    Put(dir + "/OLD.TXT", "old");
    ::chmod(dir.c_str(), 0555);
    struct PathCase {
        const char* typed;
        const char* shown;
        bool asks;  // the existing file gets the overwrite question first
    };
    const PathCase cases[] = {{"c:\\ro\\new.txt", "C:\\RO\\NEW.TXT", false},
                              {"c:\\ro\\old.txt", "C:\\RO\\OLD.TXT", true}};
    for (const auto& c : cases) {
        vm.keys({Key('f')}).type(c.typed).keys({kEnter});
        if (c.asks) vm.type("y");
        EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), VirtualMachine::kScriptEnded) << c.typed;
        EXPECT_EQ(CellText(24, 1, static_cast<int>(ErrorCreating(c.shown).size())),
                  ErrorCreating(c.shown));
        EXPECT_TRUE(AllAttrs(24, 1, static_cast<int>(ErrorCreating(c.shown).size()), 78));
        EXPECT_EQ(vm.beeps(), 1);
        EXPECT_EQ(Entries(dir), std::set<std::string>{"OLD.TXT"}) << c.typed;
        EXPECT_EQ(sheet_oracle::ReadWholeFile(dir + "/OLD.TXT"), "old");
    }
    ::chmod(dir.c_str(), 0755);
}

// The field takes 60 characters: a path of exactly 60 is written under its whole name, and
// characters typed beyond it are dropped.
TEST_F(Faults, SixtyCharacterPathIsWrittenWholeAndLongerTypingIsDropped) {
    fs::create_directory(vm.file_path("SUB"));
    const std::string name = std::string(49, 'N') + ".TXT";  // "C:\SUB\" + 53 characters
    const std::string path = "C:\\SUB\\" + name;
    ASSERT_EQ(path.size(), 60u);
    vm.keys({Key('f')}).type(path + "EXTRA").keys({kEnter, kEsc});
    EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), 0);
    EXPECT_EQ(Entries(vm.file_path("SUB")), std::set<std::string>{name});
    EXPECT_EQ(read("SUB/" + name), sheet_oracle::FileSheet(1991));
}

// Control characters can be typed into the path: the field shows them as letters in the
// control-character attribute, and a file name holding one cannot be created (as under DOS).
// The message shows the path as typed; a BEL in it is no second bell.
TEST_F(Faults, ControlCharactersInThePathAreShownMappedAndRefused) {
    struct ControlCase {
        std::uint16_t word;  // the Ctrl-letter key: the letter's scan code, character 1..26
        char shown_as;
    };
    const ControlCase cases[] = {{0x1E01, 'A'}, {0x2207, 'G'}, {0x240A, 'J'}, {0x2C1A, 'Z'}};
    for (const auto& c : cases) {
        VirtualMachine machine;
        const std::string shown = std::string("A") + static_cast<char>(c.word & 0xFF) + "B.TXT";
        std::vector<std::uint16_t> keys = {Key('f'), Key('a'), c.word};
        for (char ch : std::string("b.txt")) keys.push_back(Key(ch));
        keys.push_back(kEnter);  // key 8: the message is up when it is asked for
        keys.push_back(kEsc);    // key 9: dismisses it, then leaves the calendar
        FeedOnePerWait(machine, keys, [&](std::size_t n) {
            if (n == 8) {
                EXPECT_EQ(CellText(24, 24, 7), std::string("A") + c.shown_as + "B.TXT")
                    << c.shown_as;
                EXPECT_EQ(platform::ScreenCell(24, 25).attr, 7)
                    << "the control character in its attribute";
                EXPECT_TRUE(AllAttrs(24, 26, 5, 112));
            }
            if (n == 9) {
                EXPECT_EQ(CellText(24, 1, static_cast<int>(ErrorCreating(shown).size())),
                          ErrorCreating(shown))
                    << c.shown_as;
            }
        });
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1), 0)
            << "the key after the message is the next command";
        EXPECT_EQ(machine.beeps(), 1);
        EXPECT_TRUE(fs::is_empty(machine.files_dir()));
    }
}

// A device that is full (/dev/full): it exists, so the question comes first; the first write that
// reaches it ends the program with run-time error 101 and no closing screen.
TEST_F(Faults, AFullDeviceEndsWithRunTimeError101) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    vm.keys({Key('f')}).type("\\dev\\full").keys({kEnter}).type("y");
    EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), 101);
    EXPECT_EQ(vm.final_text().rfind("Runtime error 101 at ", 0), 0u) << vm.final_text();
    EXPECT_FALSE(ClosingScreenShown());
    EXPECT_TRUE(fs::is_empty(vm.files_dir()));
}

// The disk fills up while the second export replaces the first one's file: the program ends with
// run-time error 101, and the file still holds the first sheet, whole. A sheet goes out in one
// write; a fault at the sync before the rename counts the same.
TEST_F(Faults, DiskFullWhileReplacingKeepsTheWholeEarlierSheet) {
    struct Fault {
        const char* what;
        int write_err;  // the sheet's write: 0 stores only half its bytes, -1 no fault
        int sync_err;   // the sync before the rename: 0 no fault
    };
    const Fault faults[] = {{"the host says the disk is full", ENOSPC, 0},
                            {"the write stores half its bytes", 0, 0},
                            {"the sync finds the disk full", -1, ENOSPC}};
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        VirtualMachine machine;
        machine.set_clock(kMay1991);
        machine.keys({Key('f')}).type("a.txt").keys({kEnter});
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1), VirtualMachine::kScriptEnded);
        ASSERT_EQ(sheet_oracle::ReadWholeFile(machine.file_path("A.TXT")),
                  sheet_oracle::FileSheet(1991));

        if (f.write_err >= 0) machine.fail_file_write(1, f.write_err);
        machine.fail_file_sync(f.sync_err);
        machine.keys({VirtualMachine::kRight, Key('f')}).type("a.txt").keys({kEnter});
        machine.type("y");  // replace it
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1), 101);
        EXPECT_EQ(machine.final_text().rfind("Runtime error 101 at ", 0), 0u)
            << machine.final_text();
        EXPECT_EQ(sheet_oracle::ReadWholeFile(machine.file_path("A.TXT")),
                  sheet_oracle::FileSheet(1991));
        EXPECT_EQ(Entries(machine.files_dir()), std::set<std::string>{"A.TXT"})
            << "no temporary file";
    }
}

// File mode from the command line: a file that cannot be created gets its message; the key that
// dismisses it ends the job, and the program ends with the closing screen and the status of a
// file not created.
TEST_F(Faults, FileModeReportsThenShowsTheClosingScreen) {
    const char* const typed[] = {"c:\\nodir\\x.txt", "c:\\sub", "d:\\x.txt"};
    for (const char* path : typed) {
        VirtualMachine machine;
        fs::create_directory(machine.file_path("SUB"));
        machine.type(path).keys({kEnter, Key('x')});
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1, {"F"}), kestro::kExitFileNotCreated) << path;
        EXPECT_EQ(machine.beeps(), 1);
        EXPECT_TRUE(ClosingScreenShown()) << path;
        EXPECT_EQ(Entries(machine.files_dir()), std::set<std::string>{"SUB"});
    }
}

// Every printer status in print mode. The printer is ready unless it reports an I/O error (bit 3)
// or out of paper (bit 5); busy, time-out and acknowledge do not matter. Not ready: the line on
// row 24 and nothing sent; ready: the whole sheet. Either way the closing screen follows.
TEST_F(Faults, PrintModeFollowsEveryPrinterStatus) {
    const std::string stream = sheet_oracle::PrinterStream(1991);
    const std::string not_ready =
        " Error sending C:\\RUVAVADU.TXT to printer LPT1 !  <press any key> ";
    for (int status = 0; status < 256; ++status) {
        VirtualMachine machine;
        machine.set_clock(kMay1991).set_printer_status(static_cast<std::uint8_t>(status));
        const bool ready = (status & 0x08) == 0 && (status & 0x20) == 0;
        bool waited = false;  // the line is read while the job waits for its key
        machine.on_wait([&](VirtualMachine& m) {
            if (waited) return;
            waited = true;
            EXPECT_EQ(CellText(24, 1, 66), not_ready) << status;
            EXPECT_TRUE(AllAttrs(24, 1, 66, 78)) << status;
            m.keys({Key('x')});
        });
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1, {"P"}),
                  ready ? 0 : kestro::kExitPrinterNotReady)
            << status;
        EXPECT_EQ(waited, !ready) << status;
        EXPECT_EQ(machine.printer_bytes(), ready ? stream : std::string()) << status;
        EXPECT_EQ(machine.beeps(), ready ? 0 : 1) << status;
        EXPECT_TRUE(ClosingScreenShown()) << status;
    }
}

}  // namespace
