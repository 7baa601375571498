// The file export in whole runs of the program on the virtual machine (drive C: is the machine's
// own directory): the path prompt, the overwrite question, files that cannot be created, standard
// output, and write faults in the middle of the sheet.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/shell.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "tests/support/host_users.h"
#include "tests/support/output_runs.h"
#include "tests/support/screen_expect.h"
#include "tests/support/sheet_oracle.h"
#include "virtual_machine/virtual_machine.h"

namespace {

namespace fs = std::filesystem;
using output_runs::AllAttrs;
using output_runs::CellText;
using output_runs::kEnter;
using output_runs::kEsc;
using output_runs::Key;
using output_runs::RowCleared;
using platform::VirtualMachine;

class FileExport : public ::testing::Test {
protected:
    FileExport() { vm.set_clock({1991, 5, 17, 10, 30, 0, 0}); }

    std::string golden() const {
        return sheet_oracle::ReadWholeFile(sheet_oracle::DataPath("RUVAVADU_1991.TXT"));
    }
    std::string read(const std::string& name) const {
        return sheet_oracle::ReadWholeFile(vm.file_path(name));
    }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(vm.file_path(name), std::ios::binary) << text;
    }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(vm.files_dir()))
            names.insert(entry.path().filename().string());
        return names;
    }
    int Run(std::initializer_list<const char*> args = {}) {
        return RunProgram(vm, kestro::KESTRO1, args);
    }

    VirtualMachine vm;
};

TEST_F(FileExport, EnterAtOnceWritesTheDefaultFile) {
    vm.keys({kEnter});
    EXPECT_EQ(Run({"F"}), 0);
    ASSERT_EQ(golden().size(), 2595u);
    EXPECT_EQ(read("RUVAVADU.TXT"), golden());
    EXPECT_EQ(entries(), std::set<std::string>{"RUVAVADU.TXT"}) << "no temporary file left";
    EXPECT_EQ(vm.beeps(), 0);
    EXPECT_EQ(vm.file_writes(), 1) << "the whole sheet in one write";
    EXPECT_EQ(vm.file_syncs(), 0) << "a new file replaces nothing";
}

TEST_F(FileExport, PromptStandsOnTheMessageRow) {
    vm.keys({Key('f')});
    EXPECT_EQ(Run(), VirtualMachine::kScriptEnded);  // the editor waits for a key
    EXPECT_TRUE(platform::test::PictureMatches(
        vm.last_picture(), 24, 1,
        {" Enter Path/File Name: C:\\RUVAVADU.TXT" + std::string(25, ' ')},
        {std::string(23, 'w') + std::string(40, 't')}));
}

TEST_F(FileExport, FiftyRowScreenUsesRow49) {
    VirtualMachine tall(platform::DisplayType::VGA);
    tall.keys({Key('m'), Key('f')});
    EXPECT_EQ(RunProgram(tall, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    ASSERT_EQ(platform::SCREENHEIGHT(), 50);
    EXPECT_EQ(CellText(49, 1, 23), " Enter Path/File Name: ");
}

// ESC and Ctrl-Break both cancel the prompt: nothing written, the row cleared, the program goes
// on (no "^C" ending), and the next export offers the path from before the cancelled edit.
TEST_F(FileExport, CancelledPromptTouchesNothing) {
    for (bool by_break : {false, true}) {
        VirtualMachine machine;
        machine.keys({Key('f')}).type("b.txt");
        // The break comes while the editor waits, not typed ahead on the calendar screen.
        machine.wait_seconds(1);
        if (by_break) machine.ctrl_break();
        else machine.keys({kEsc});
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1), VirtualMachine::kScriptEnded) << by_break;
        EXPECT_TRUE(RowCleared(24));
        EXPECT_TRUE(fs::is_empty(machine.files_dir()));
    }
    // Within one run: the cancelled "B.TXT" is not offered again.
    vm.keys({Key('f')}).type("b.txt").keys({kEsc, Key('f'), kEnter, kEsc});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(entries(), std::set<std::string>{"RUVAVADU.TXT"});
}

TEST_F(FileExport, ExistingFileGetsTheQuestion) {
    put("RUVAVADU.TXT", "old");
    vm.keys({Key('f'), kEnter});
    EXPECT_EQ(Run(), VirtualMachine::kScriptEnded);
    const std::string question = " Overwrite C:\\RUVAVADU.TXT ?  (Y/N) ";
    EXPECT_TRUE(platform::test::PictureMatches(vm.last_picture(), 24, 1, {question},
                                               {std::string(question.size(), 'q')}));
    EXPECT_EQ(read("RUVAVADU.TXT"), "old");
}

TEST_F(FileExport, OverwriteAnswersInEitherCase) {
    struct AnswerCase {
        const char* keys;
        bool replaced;
    };
    const AnswerCase cases[] = {{"n", false}, {"N", false},   {"y", true},
                                {"Y", true},  {"x1 y", true}, {"qn", false}};
    for (const auto& c : cases) {
        VirtualMachine machine;
        machine.set_clock({1991, 5, 17, 10, 30, 0, 0});
        std::ofstream(machine.file_path("RUVAVADU.TXT"), std::ios::binary) << "old";
        machine.keys({Key('f'), kEnter}).type(c.keys).keys({kEsc});
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1), 0) << c.keys;
        EXPECT_EQ(sheet_oracle::ReadWholeFile(machine.file_path("RUVAVADU.TXT")),
                  c.replaced ? golden() : "old")
            << c.keys;
    }
}

// An extended key is no answer, whatever its scan code: Alt-2 (7900h), Shift-F6 (5900h), keypad +
// (4E00h) and Alt-F7 (6E00h) carry "y", "Y", "N" and "n" there. Nor is a paste. The question goes
// on until a typed Y or N.
TEST_F(FileExport, AnExtendedKeyOrAPasteIsNoAnswer) {
    struct Case {
        std::uint16_t extended;
        const char* pasted;
        char answer;
        bool replaced;
    };
    const Case cases[] = {{0x7900, "", 'n', false}, {0x5900, "", 'n', false},
                          {0x4E00, "", 'y', true},  {0x6E00, "", 'y', true},
                          {0, "y", 'n', false},     {0, "n", 'y', true},
                          {0, "yes", 'n', false}};
    for (const Case& c : cases) {
        VirtualMachine machine;
        machine.set_clock({1991, 5, 17, 10, 30, 0, 0});
        std::ofstream(machine.file_path("RUVAVADU.TXT"), std::ios::binary) << "old";
        machine.keys({Key('f'), kEnter});
        if (c.extended != 0) machine.keys({c.extended});
        if (*c.pasted != '\0') machine.paste(c.pasted);
        machine.keys({Key(c.answer), kEsc});
        SCOPED_TRACE(testing::Message() << std::hex << c.extended << " " << c.pasted);
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1), 0);
        EXPECT_EQ(sheet_oracle::ReadWholeFile(machine.file_path("RUVAVADU.TXT")),
                  c.replaced ? golden() : "old");
    }
}

// A paste at the path prompt is typed text, all of it, however long: the field's 60 characters.
TEST_F(FileExport, APasteAtThePromptIsTypedText) {
    const std::string name = "c:\\" + std::string(53, 'a') + ".txt";  // 60 characters
    vm.keys({Key('f')}).paste(name + "beyond the field").keys({kEnter});
    EXPECT_EQ(Run(), VirtualMachine::kScriptEnded);
    const std::string written = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.TXT";
    EXPECT_EQ(read(written), golden());
    EXPECT_EQ(entries(), std::set<std::string>{written});
}

TEST_F(FileExport, QuestionGoesWithTheFirstKey) {
    put("RUVAVADU.TXT", "old");
    vm.keys({Key('f'), kEnter, VirtualMachine::kF1, Key('x')});
    EXPECT_EQ(Run(), VirtualMachine::kScriptEnded);  // still reading answers
    EXPECT_TRUE(RowCleared(24));
    EXPECT_EQ(read("RUVAVADU.TXT"), "old");
}

TEST_F(FileExport, CtrlBreakAtTheQuestionEndsTheProgram) {
    put("RUVAVADU.TXT", "old");
    vm.keys({kEnter}).wait_seconds(1).ctrl_break();
    EXPECT_EQ(Run({"F"}), 255);
    EXPECT_EQ(vm.final_text(), "^C\r\n");
    EXPECT_EQ(read("RUVAVADU.TXT"), "old");
    EXPECT_EQ(entries(), std::set<std::string>{"RUVAVADU.TXT"});
}

// Paths that cannot be created: the bell, the message in 78, the key left for the calendar.
TEST_F(FileExport, UncreatableFilesAreReported) {
    struct PathCase {
        const char* typed;
        const char* shown;
        bool asks;  // an existing read-only file gets the question first
    };
    const PathCase cases[] = {
        {"c:\\nodir\\x.txt", "C:\\NODIR\\X.TXT", false},
        {"c:\\sub", "C:\\SUB", false},  // a directory
        {"c:\\ro.txt", "C:\\RO.TXT", true},
        {"d:\\x.txt", "D:\\X.TXT", false},          // no such drive
        {"c:\\clash.txt", "C:\\CLASH.TXT", false},  // clash.txt and Clash.txt: which one?
        {"aux", "AUX", false},                      // DOS devices this PC does not have
        {"c:\\com1.txt", "C:\\COM1.TXT", false},
        {"lpt2", "LPT2", false},
        {"clock$", "CLOCK$", false},
    };
    for (const auto& c : cases) {
        VirtualMachine machine;
        fs::create_directory(machine.file_path("SUB"));
        for (const char* name : {"clash.txt", "Clash.txt"})
            std::ofstream(machine.file_path(name)) << name;
        std::ofstream(machine.file_path("RO.TXT"), std::ios::binary) << "old";
        ::chmod(machine.file_path("RO.TXT").c_str(), 0444);
        machine.keys({Key('f')}).type(c.typed).keys({kEnter});
        if (c.asks) machine.type("y");
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1), VirtualMachine::kScriptEnded) << c.typed;
        const std::string message = std::string(" Error creating ") + c.shown +
                                    " !    <press any key> ";
        EXPECT_TRUE(platform::test::PictureMatches(machine.last_picture(), 24, 1, {message},
                                                   {std::string(message.size(), 'e')}))
            << c.typed;
        EXPECT_EQ(machine.beeps(), 1);
        EXPECT_EQ(sheet_oracle::ReadWholeFile(machine.file_path("RO.TXT")), "old");
        EXPECT_EQ(sheet_oracle::ReadWholeFile(machine.file_path("clash.txt")), "clash.txt");
        EXPECT_EQ(sheet_oracle::ReadWholeFile(machine.file_path("Clash.txt")), "Clash.txt");
        EXPECT_EQ(machine.keys_left(), 0u);

        // The waiting key is the calendar's next command: F offers the rejected path again.
        machine.keys({Key('f')}).type(c.typed).keys({kEnter});
        if (c.asks) machine.type("y");
        machine.keys({Key('f')});
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1), VirtualMachine::kScriptEnded);
        EXPECT_EQ(CellText(24, 24, static_cast<int>(std::string(c.shown).size())), c.shown)
            << c.typed;
        ::chmod(machine.file_path("RO.TXT").c_str(), 0644);
    }
}

// A link is followed to the file it names: the question names that file, which is replaced, and
// the link stays a link.
TEST_F(FileExport, TheQuestionNamesTheFileALinkLeadsTo) {
    put("real.txt", "old");
    ASSERT_EQ(::symlink("real.txt", vm.file_path("LINK.TXT").c_str()), 0);
    vm.keys({Key('f')}).type("link.txt").keys({kEnter});
    EXPECT_EQ(Run(), VirtualMachine::kScriptEnded);
    const std::string question = " Overwrite " + vm.files_dir() + "/real.txt ?  (Y/N) ";
    ASSERT_LE(question.size(), 80u);
    EXPECT_EQ(CellText(24, 1, static_cast<int>(question.size())), question);

    vm.keys({Key('f')}).type("link.txt").keys({kEnter, Key('y'), kEsc});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(read("real.txt"), golden());
    EXPECT_TRUE(fs::is_symlink(vm.file_path("LINK.TXT")));
    EXPECT_EQ(vm.file_syncs(), 1) << "a replaced file is on the disk before the rename";
}

// A file the rename would not replace (append-only here) gets " Error creating " and the calendar
// goes on; a rename the host refuses all the same ends the program with its error, as a failed
// close does. The old file stays as it was either way.
TEST_F(FileExport, AReplaceThatWouldFailIsRefusedAndTheCalendarGoesOn) {
    put("RUVAVADU.TXT", "old");
    if (host_users::IsRoot() && host_users::SetAppendOnly(vm.file_path("RUVAVADU.TXT"), true)) {
        vm.keys({Key('f'), kEnter, Key('y'), Key('x'), kEsc});
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(vm.beeps(), 1);
        host_users::SetAppendOnly(vm.file_path("RUVAVADU.TXT"), false);
        EXPECT_EQ(read("RUVAVADU.TXT"), "old");
        EXPECT_EQ(entries(), std::set<std::string>{"RUVAVADU.TXT"});
    }
    vm.fail_file_rename(EPERM).keys({Key('f'), kEnter, Key('y')});
    EXPECT_EQ(Run(), 5);
    EXPECT_EQ(vm.final_text().rfind("Runtime error 005 at ", 0), 0u) << vm.final_text();
    EXPECT_EQ(read("RUVAVADU.TXT"), "old");
    EXPECT_EQ(entries(), std::set<std::string>{"RUVAVADU.TXT"});
}

TEST_F(FileExport, EscAfterTheErrorLeavesTheCalendar) {
    vm.keys({Key('f')}).type("c:\\nodir\\x.txt").keys({kEnter, kEsc});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(vm.keys_left(), 0u);
}

TEST_F(FileExport, EmptyPathWritesToStandardOutput) {
    vm.keys({Key('f')}).type("   ").keys({kEnter, kEsc});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(vm.stdout_bytes(), golden());
    EXPECT_TRUE(fs::is_empty(vm.files_dir()));
}

TEST_F(FileExport, PathIsKeptBetweenExportsAndYears) {
    vm.keys({Key('f')})
        .type(" a.txt ")
        .keys({kEnter, VirtualMachine::kUp, Key('f'), kEnter})
        .type("y")
        .keys({kEsc});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(entries(), std::set<std::string>{"A.TXT"}) << "upper case, blanks trimmed";
    EXPECT_EQ(read("A.TXT"), sheet_oracle::FileSheet(1992));
}

// A message longer than a row has the middle of its path cut to "...": it ends on column 80,
// the bottom row keeps what it had, and clearing the message row removes all of it.
TEST_F(FileExport, LongPathMessageFitsTheRow) {
    EXPECT_EQ(Run(), VirtualMachine::kScriptEnded);
    const std::string bottom = output_runs::RowSnapshot(25);

    const std::string typed = "C:\\MISSING\\ARCHIVE\\KESTREL\\CALENDARS\\1991\\YEARLY\\SHEET.TXT";
    ASSERT_LE(typed.size(), 60u);
    vm.keys({Key('f')}).type(typed).keys({kEnter});
    EXPECT_EQ(Run(), VirtualMachine::kScriptEnded);
    const std::string row = CellText(24);
    EXPECT_EQ(row.substr(0, 19), " Error creating C:\\");
    EXPECT_NE(row.find("..."), std::string::npos);
    EXPECT_EQ(row.substr(80 - 32), "\\SHEET.TXT !    <press any key> ");
    EXPECT_TRUE(AllAttrs(24, 1, 80, 78));
    EXPECT_EQ(output_runs::RowSnapshot(25), bottom);

    vm.keys({Key('f')}).type(typed).keys({kEnter, Key('x')});
    EXPECT_EQ(Run(), VirtualMachine::kScriptEnded);
    EXPECT_TRUE(RowCleared(24));
    EXPECT_EQ(output_runs::RowSnapshot(25), bottom);
}

// A disk that fills up as the sheet is written: run-time error 101, the old file as it was, no
// temporary file.
TEST_F(FileExport, WriteFaultMidSheetEndsWithTheErrorNumber) {
    struct FaultCase {
        int nth;
        int err;  // 0: a short write
        bool old_file;
    };
    const FaultCase cases[] = {{1, ENOSPC, true}, {1, 0, true}, {1, ENOSPC, false}, {1, 0, false}};
    for (const auto& c : cases) {
        VirtualMachine machine;
        if (c.old_file) std::ofstream(machine.file_path("RUVAVADU.TXT"), std::ios::binary) << "old";
        machine.fail_file_write(c.nth, c.err).keys({kEnter});
        if (c.old_file) machine.type("y");
        EXPECT_EQ(RunProgram(machine, kestro::KESTRO1, {"F"}), 101) << c.nth;
        EXPECT_EQ(machine.final_text().rfind("Runtime error 101 at ", 0), 0u)
            << machine.final_text();
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(machine.files_dir()))
            names.insert(entry.path().filename().string());
        if (c.old_file) {
            EXPECT_EQ(names, std::set<std::string>{"RUVAVADU.TXT"});
            EXPECT_EQ(sheet_oracle::ReadWholeFile(machine.file_path("RUVAVADU.TXT")), "old");
        } else {
            EXPECT_TRUE(names.empty());
        }
    }
}

}  // namespace
