// The command line before the program runs: --help, -h and --version, exactly so written, are
// answered; any other argument that starts with "-" is refused; every other argument keeps its rule.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell.h"
#include "app/usage.h"

namespace {

using kestro::CommandLineAnswer;
using Kind = kestro::CommandLineAnswer::Kind;

// The answer to `kestro1 <arguments>`.
CommandLineAnswer AnswerTo(std::initializer_list<const char*> arguments) {
    std::vector<const char*> argv = {"kestro1"};
    argv.insert(argv.end(), arguments);
    argv.push_back(nullptr);
    return kestro::AnswerTo(static_cast<int>(argv.size() - 1), argv.data());
}

std::string Usage() { return AnswerTo({"--help"}).text; }

TEST(Usage, TheOptionsAreAnsweredWhereverTheyStand) {
    struct Case {
        std::initializer_list<const char*> arguments;
        std::string starts_with;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{"--help"}, "Usage: kestro1 [S | P | F]\n"},
             {{"-h"}, "Usage: kestro1 [S | P | F]\n"},
             {{"S", "--help"}, "Usage: kestro1 [S | P | F]\n"},
             {{"--help", "-x"}, "Usage: kestro1 [S | P | F]\n"},
             {{"--version"}, "kestro1 "},
             {{"F", "file", "--version"}, "kestro1 "},
         }) {
        const CommandLineAnswer answer = AnswerTo(c.arguments);
        EXPECT_EQ(answer.kind, Kind::Print) << *c.arguments.begin();
        EXPECT_EQ(answer.text.substr(0, c.starts_with.size()), c.starts_with)
            << *c.arguments.begin();
    }
    EXPECT_EQ(AnswerTo({"-h"}).text, Usage());
}

TEST(Usage, TheVersionIsTwoLinesWithTheCopyrightAsGnuToolsPrintIt) {
    const std::string version = AnswerTo({"--version"}).text;
    const std::size_t first_end = version.find('\n');
    ASSERT_NE(first_end, std::string::npos);
    EXPECT_EQ(version.substr(0, first_end).find(' ', 8), std::string::npos)
        << "no word after the number: " << version;
    EXPECT_EQ(version.substr(first_end + 1), "Copyright (C) 2026 The KESTRO1 developers\n");
}

// Any other argument that starts with "-" is refused, the first such one named: near misses of
// the options, a lone "-" and "--" too.
TEST(Usage, AnyOtherArgumentThatStartsWithADashIsRefusedByName) {
    struct Case {
        std::initializer_list<const char*> arguments;
        const char* named;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{"--frobnicate"}, "--frobnicate"},
             {{"-v"}, "-v"},
             {{"-V"}, "-V"},
             {{"--verison"}, "--verison"},
             {{"--versions"}, "--versions"},
             {{"--help=x"}, "--help=x"},
             {{"--help "}, "--help "},
             {{"--HELP"}, "--HELP"},
             {{"-H"}, "-H"},
             {{"-help"}, "-help"},
             {{"--helpme"}, "--helpme"},
             {{"-"}, "-"},
             {{"--"}, "--"},
             {{"S", "-x"}, "-x"},
             {{"-x", "--help"}, "-x"},
         }) {
        const CommandLineAnswer answer = AnswerTo(c.arguments);
        EXPECT_EQ(answer.kind, Kind::Refuse) << c.named;
        EXPECT_EQ(answer.text, std::string("kestro1: unrecognized option '") + c.named +
                                   "'; try 'kestro1 --help'\n");
    }
}

// A refused argument is named on a terminal: its control bytes (C0, DEL, C1 as UTF-8 writes it)
// are shown as \ooo, other characters as they are.
TEST(Usage, ARefusedArgumentCannotControlTheTerminal) {
    struct Case {
        const char* argument;
        const char* shown;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"-\x1b[2J", "-\\033[2J"},
             {"--a\nb\tc\x7f", "--a\\012b\\011c\\177"},
             {"--\xc2\x9b"
              "2J",
              "--\\302\\2332J"},
             {"--gr\xc3\xb6\xc3\x9f"
              "e",
              "--gr\xc3\xb6\xc3\x9f"
              "e"},
             {"--\xc2\xa0", "--\xc2\xa0"},
             {"--\xc2", "--\xc2"},
         }) {
        EXPECT_EQ(AnswerTo({c.argument}).text, std::string("kestro1: unrecognized option '") +
                                                   c.shown + "'; try 'kestro1 --help'\n")
            << c.shown;
    }
}

// No argument that starts with "-": the program runs, the first letter picks the mode (or clears
// the screen and ends), as ever.
TEST(Usage, EveryOtherCommandLineRunsTheProgram) {
    for (const std::initializer_list<const char*> arguments :
         std::initializer_list<std::initializer_list<const char*>>{
             {}, {""}, {"S"}, {"p"}, {"File"}, {"help"}, {"h"}, {"/?"}, {"S", "P"}, {"x", "y"}}) {
        const CommandLineAnswer answer = AnswerTo(arguments);
        EXPECT_EQ(answer.kind, Kind::Run) << arguments.size();
        EXPECT_TRUE(answer.text.empty());
    }
}

TEST(Usage, TheUsageFitsEightyColumnsAndNamesWhatAScriptNeeds) {
    const std::string usage = Usage();
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(usage.back(), '\n');
    for (const int status : {kestro::kExitUsage, kestro::kExitPrinterNotReady,
                             kestro::kExitFileNotCreated, kestro::kExitExportCancelled}) {
        EXPECT_NE(usage.find(" " + std::to_string(status) + " "), std::string::npos) << status;
    }
    for (const char* needed : {"255", "KESTRO1_LPT1", "NO_COLOR", "man kestro1", "/tmp/CAL.TXT"}) {
        EXPECT_NE(usage.find(needed), std::string::npos) << needed;
    }
}

}  // namespace
