// --help, -h and --version, exactly so written, are answered; every other argument keeps its rule.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/shell.h"
#include "app/usage.h"

namespace {

using kestro::AnswerTo;

TEST(Usage, OnlyTheThreeQuestionsAreAnswered) {
    EXPECT_EQ(AnswerTo("--help"), AnswerTo("-h"));
    EXPECT_EQ(AnswerTo("--help").substr(0, 26), "Usage: kestro1 [S | P | F]");
    EXPECT_EQ(AnswerTo("--version").substr(0, 8), "kestro1 ");
    // Everything else picks a mode by its first letter or is rejected, as ever.
    for (const char* other :
         {"", "-", "--", "-H", "--HELP", "--Help", "-help", "--help=1", "--help ", "--versions",
          "-v", "-V", "--v", "help", "h", "S", "P", "F", "/?"}) {
        EXPECT_TRUE(AnswerTo(other).empty()) << "\"" << other << "\"";
    }
}

TEST(Usage, TheUsageFitsEightyColumnsAndNamesWhatAScriptNeeds) {
    const std::string usage(AnswerTo("--help"));
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(usage.back(), '\n');
    for (const int status : {kestro::kExitPrinterNotReady, kestro::kExitFileNotCreated,
                             kestro::kExitExportCancelled}) {
        EXPECT_NE(usage.find(" " + std::to_string(status) + " "), std::string::npos) << status;
    }
    for (const char* needed : {"255", "KESTRO1_LPT1", "NO_COLOR", "man kestro1", "/tmp/CAL.TXT"}) {
        EXPECT_NE(usage.find(needed), std::string::npos) << needed;
    }
}

}  // namespace
