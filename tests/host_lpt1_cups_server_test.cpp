// LPT1 as a CUPS destination against a real CUPS server of the test's own (tests/cups): each
// queue's state as its status byte, the job as it reaches the device (the stream, or the page as
// text), a refused job and a server that goes away as the printer's write fault and general
// failure, a document the server never answers for, a wait that is told to stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/lpt1/cups_printer.h"
#include "host/lpt1/lpt1_choice.h"
#include "host/lpt1/printer_port.h"
#include "host/lpt1/server_exchange.h"
#include "tests/support/private_cups.h"
#include "tests/support/sheet_oracle.h"

#if defined(__SANITIZE_ADDRESS__)
#define KESTRO1_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRO1_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using platform::lpt1::CupsPrinter;

// The writes to devices are not waited for here (LPT1 is always a CUPS destination).
struct CountedWait : platform::lpt1::PortWait {
    bool answer = true;
    int asked = 0;
    bool wait_writable(int, int) override { return true; }
    bool keep_waiting() override {
        ++asked;
        return answer;
    }
};

class CupsServer : public ::testing::Test {
protected:
    // libcups takes HOME once, when it is first used: the suite's own, for the user's lpoptions.
    static void SetUpTestSuite() {
        server = new private_cups::Server();
        const char* home = std::getenv("HOME");
        saved_home = home != nullptr ? home : "";
        home_dir = fs::temp_directory_path() / ("kestro1-cups-home-" + std::to_string(::getpid()));
        fs::create_directories(home_dir / ".cups");
        ::setenv("HOME", home_dir.c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        ::setenv("HOME", saved_home.c_str(), 1);
        fs::remove_all(home_dir);
    }
    void SetUp() override {
        ASSERT_TRUE(server->ready()) << server->why();
        const char* old = std::getenv("CUPS_SERVER");
        old_server = old != nullptr ? old : "";
        ::setenv("CUPS_SERVER", server->socket().c_str(), 1);
        ::unsetenv("PRINTER");
        ::unsetenv("LPDEST");
    }
    void TearDown() override {
        ::unsetenv("KESTRO1_LPT1");
        if (old_server.empty()) ::unsetenv("CUPS_SERVER");
        else ::setenv("CUPS_SERVER", old_server.c_str(), 1);
    }
    // Waits (bounded) until the device of `queue` has `size` bytes: the server prints after the
    // job is accepted.
    static std::string captured_when_complete(const std::string& queue, std::size_t size) {
        for (int i = 0; i < 200 && server->captured(queue).size() < size; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return server->captured(queue);
    }
    static private_cups::Server* server;
    static fs::path home_dir;
    static std::string saved_home;
    std::string old_server;
};
private_cups::Server* CupsServer::server = nullptr;
fs::path CupsServer::home_dir;
std::string CupsServer::saved_home;

TEST_F(CupsServer, EachQueueStateIsItsStatusByte) {
    struct Case {
        const char* queue;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"raw", 0x90},     {"epson", 0x90},      {"eve", 0x90},     {"lowtoner", 0x90},
        {"paper", 0x30},   {"needed", 0x30},     {"jam", 0x30},     {"door", 0x30},
        {"offline", 0x18}, {"connecting", 0x18}, {"stopped", 0x18}, {"rejecting", 0x18},
        {"failing", 0x08},
    };
    CountedWait wait;
    CupsPrinter printer(wait);
    for (const Case& c : cases) {
        EXPECT_TRUE(printer.look_up(c.queue)) << c.queue;
        EXPECT_EQ(printer.status(), c.status) << c.queue;
    }
    EXPECT_FALSE(printer.look_up("no-such-queue"));
    EXPECT_EQ(printer.status(), 0x28)
        << "a destination that does not exist is a printer that is not there";
    EXPECT_FALSE(printer.look_up("")) << "the server has no default destination";
    ::setenv("PRINTER", "paper", 1);
    EXPECT_TRUE(printer.look_up("")) << "$PRINTER names the default destination";
    EXPECT_EQ(printer.status(), 0x30);
}

TEST_F(CupsServer, RawAndEscpQueuesGetTheExactStream) {
    const std::string stream = sheet_oracle::ReadWholeFile(sheet_oracle::DataPath("LPT1_1991.PRN"));
    ASSERT_FALSE(stream.empty());
    CountedWait wait;
    CupsPrinter printer(wait);
    for (const char* queue : {"raw", "epson"}) {
        const std::size_t before = server->captured(queue).size();
        ASSERT_TRUE(printer.look_up(queue));
        EXPECT_EQ(printer.submit("KESTRO1 1991", stream), 0) << queue;
        EXPECT_EQ(captured_when_complete(queue, before + stream.size()).substr(before), stream)
            << queue;
    }
}

// A printer that is not ESC/P gets the page as text: on a queue whose device takes text as it is,
// the 54 lines of the sheet arrive, the two empty ones that close it too.
TEST_F(CupsServer, ATextQueueGetsTheFiftyFourLinesOfTheSheet) {
    std::string text;
    for (const std::string& line : sheet_oracle::PrintedPageLines(1991)) text += line + "\n";
    CountedWait wait;
    CupsPrinter printer(wait);
    ASSERT_TRUE(printer.look_up("laser"));
    EXPECT_EQ(printer.submit("KESTRO1 1991", sheet_oracle::PrinterStream(1991)), 0);
    EXPECT_EQ(captured_when_complete("laser", text.size()), text);
}

// A server that accepts the job and never answers the request carrying its document: the print
// fails (162), whether the wait is given up at its limit or stopped because the program ends,
// and the job is cancelled, so nothing stays queued (job-incoming, 0 bytes).
TEST_F(CupsServer, ADocumentNeverAnsweredFailsAndItsJobIsCancelled) {
    const struct {
        const char* what;
        bool keep_waiting;
        long limit_ms;
    } cases[] = {
        {"given up at the limit", true, 1000},
        {"stopped: the program ends", false, CupsPrinter::kRequestLimitMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("CUPS_SERVER", server->stalling_socket().c_str(), 1);
        CountedWait wait;
        CupsPrinter printer(wait, c.limit_ms);
        ASSERT_TRUE(printer.look_up("raw"));
        wait.answer = c.keep_waiting;
        EXPECT_EQ(printer.submit("KESTRO1 1991", sheet_oracle::PrinterStream(1991)), 162);
        EXPECT_GT(wait.asked, 0);
        EXPECT_EQ(server->unfinished_jobs("raw"), 0) << "the job stays queued";
    }
}

// A server that answers without end, an answer announced as 10^9 bytes whose attributes never
// stop (flood) or one that comes 14 bytes every 50 ms (dribble), to whichever request: the
// look-up of a destination with its state (CUPS-Get-Printers), the job's creation, its document,
// the cancel of the job that failed. It is a server that does not answer: each call ends within
// its limit, or at the first slice once the wait says stop (a signal, a closed terminal), and the
// job is cancelled. Each run happens in a child of the test that must end within 30 s.
TEST_F(CupsServer, AServerThatAnswersWithoutEndIsOneThatDoesNotAnswer) {
    constexpr int kLookUpFailed = 1;
    const struct {
        std::vector<std::string> rules;
        int outcome;  // kLookUpFailed, or what submit returns
    } cases[] = {
        {{"0x4002=flood"}, kLookUpFailed},
        {{"0x4002=dribble"}, kLookUpFailed},
        {{"0x0005=flood"}, 162},
        {{"0x0005=dribble"}, 162},
        {{"0x0006=flood"}, 162},
        {{"0x0006=dribble"}, 162},
        {{"0x0006=hold", "0x0008=flood"}, 162},  // the cancel bounded by its own second
    };
    for (const auto& c : cases) {
        for (const bool stop : {false, true}) {
            std::string rules;
            for (const std::string& rule : c.rules) rules += rule + " ";
            SCOPED_TRACE(rules + (stop ? "stopped: the program ends" : "given up at the limit"));
            private_cups::Relay relay(*server, c.rules);
            ASSERT_TRUE(relay.ready());
            const auto outcome = private_cups::WithinSeconds(30, [&] {
                ::setenv("CUPS_SERVER", relay.socket().c_str(), 1);
                struct StopAfter : platform::lpt1::PortWait {
                    bool stop;
                    int asked = 0;
                    bool wait_writable(int, int) override { return true; }
                    bool keep_waiting() override { return !stop || ++asked < 3; }
                } wait;
                wait.stop = stop;
                CupsPrinter printer(wait, 1000);
                if (!printer.look_up("raw")) return kLookUpFailed;
                return printer.submit("KESTRO1 1991", sheet_oracle::PrinterStream(1991));
            });
            ASSERT_TRUE(outcome.has_value()) << "the call did not end within 30 s";
            EXPECT_EQ(*outcome, c.outcome);
            const bool cancel_answered = c.rules.size() == 1;
            if (cancel_answered) {
                EXPECT_EQ(server->unfinished_jobs("raw"), 0) << "the job stays queued";
            }
            server->cancel_all("raw");
        }
    }
}

// A flood given all the time it wants: the exchange ends when its child has used the address
// space it may grow by (libcups keeps every attribute it reads), long before the limit, and no
// child of the exchange ever held much more than that. (Under AddressSanitizer, whose allocator
// maps its memory in advance, only the time bounds it.)
TEST_F(CupsServer, AFloodEndsWithinTheMemoryOfItsExchange) {
#if defined(KESTRO1_TEST_UNDER_ASAN)
    GTEST_SKIP() << "AddressSanitizer's allocator is not bound by the address space limit";
#endif
    private_cups::Relay relay(*server, {"0x4002=flood"});
    ASSERT_TRUE(relay.ready());
    constexpr long kSlackKb = 16 * 1024;  // the pages of the libraries it touches
    const auto outcome = private_cups::WithinSeconds(60, [&] {
        ::setenv("CUPS_SERVER", relay.socket().c_str(), 1);
        rusage self{};
        ::getrusage(RUSAGE_SELF, &self);
        CountedWait wait;
        CupsPrinter printer(wait, 120'000);
        if (printer.look_up("raw")) return 1;
        rusage children{};
        ::getrusage(RUSAGE_CHILDREN, &children);
        const long grown_kb = children.ru_maxrss - self.ru_maxrss;
        return grown_kb < platform::lpt1::kExchangeMemoryBytes / 1024 + kSlackKb ? 0 : 2;
    });
    ASSERT_TRUE(outcome.has_value()) << "the flood held the call for 60 s";
    EXPECT_EQ(*outcome, 0) << (*outcome == 2 ? "the exchange grew beyond its bound" : "found");
}

// The user's lpoptions: its instances and its default, below $PRINTER.
TEST_F(CupsServer, InstancesAndTheDefaultComeFromLpoptions) {
    const fs::path lpoptions = home_dir / ".cups" / "lpoptions";
    std::ofstream(lpoptions) << "Dest raw/draft cpi=17\nDefault epson\n";

    CountedWait wait;
    CupsPrinter printer(wait);
    EXPECT_TRUE(printer.look_up("raw/draft"));
    EXPECT_FALSE(printer.look_up("raw/no-such-instance"))
        << "an instance nobody made is no destination";
    ASSERT_TRUE(printer.look_up(""));
    EXPECT_EQ(printer.status(), 0x90) << "epson";
    ::setenv("PRINTER", "paper", 1);
    ASSERT_TRUE(printer.look_up(""));
    EXPECT_EQ(printer.status(), 0x30) << "$PRINTER before lpoptions";

    fs::remove(lpoptions);
}

TEST_F(CupsServer, ARefusedJobIsAWriteFaultAndLeavesNothingQueued) {
    CountedWait wait;
    CupsPrinter printer(wait);
    ASSERT_TRUE(printer.look_up("refusing"));
    EXPECT_EQ(printer.status(), 0x90) << "it looks ready";
    EXPECT_EQ(printer.submit("KESTRO1 1991", "\x1b@\r\n"), 160);
    EXPECT_EQ(server->captured("refusing"), "");
}

// A server that takes the connection and never answers: the wait asks after its first slice and
// stops when told to.
TEST_F(CupsServer, AWaitThatIsToldToStopStops) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string silent = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ::setenv("CUPS_SERVER", silent.c_str(), 1);

    CountedWait wait;
    wait.answer = false;
    CupsPrinter printer(wait);
    EXPECT_FALSE(printer.look_up("raw"));
    EXPECT_EQ(wait.asked, 1);
    EXPECT_EQ(printer.status(), 0x28);
    ::close(listener);
}

// LPT1 as the printer port chooses it: a named destination, the default one before the printer
// devices, and a job that is collected, then submitted whole when it ends or dropped.
TEST_F(CupsServer, ThePrinterPortPrintsOnCupsDestinations) {
    const std::string stream = sheet_oracle::PrinterStream(1991);
    ::setenv("KESTRO1_LPT1", "raw", 1);
    CountedWait wait;
    platform::lpt1::PrinterPort port(wait, platform::lpt1::PrinterPort::kDefaultTimeoutMs);
    const std::size_t before = server->captured("raw").size();
    EXPECT_EQ(port.status(), 0x90);
    EXPECT_EQ(port.write(stream.data(), 1000), 0);
    EXPECT_EQ(port.write(stream.data() + 1000, stream.size() - 1000), 0);
    EXPECT_EQ(server->captured("raw").size(), before) << "nothing goes out before the job ends";
    EXPECT_EQ(port.end_job("KESTRO1 1991"), 0);
    EXPECT_EQ(captured_when_complete("raw", before + stream.size()).substr(before), stream);

    // A job dropped half-way (the program ended) leaves nothing on the server.
    EXPECT_EQ(port.status(), 0x90);
    EXPECT_EQ(port.write(stream.data(), 500), 0);
    port.abandon_job();

    ::setenv("KESTRO1_LPT1", "paper", 1);
    EXPECT_EQ(port.status(), 0x30);
    ::setenv("KESTRO1_LPT1", "no-such-queue", 1);
    EXPECT_EQ(port.status(), 0x28);

    ::unsetenv("KESTRO1_LPT1");
    ::setenv("PRINTER", "jam", 1);
    EXPECT_EQ(port.status(), 0x30)
        << "the CUPS default destination comes before the printer devices";
    ::unsetenv("PRINTER");
    if (platform::lpt1::FirstPrinterDevice() == nullptr) {
        EXPECT_EQ(port.status(), 0x28) << "no default destination, no printer device";
    }
    EXPECT_EQ(captured_when_complete("raw", before + stream.size()).size(), before + stream.size());
}

// Last: the server goes away between the status test and the job.
TEST_F(CupsServer, ZzAServerThatGoesAwayIsAGeneralFailure) {
    CountedWait wait;
    CupsPrinter printer(wait);
    ASSERT_TRUE(printer.look_up("raw"));
    server->stop_cupsd();
    EXPECT_EQ(printer.submit("KESTRO1 1991", "\x1b@\r\n"), 162);
    EXPECT_FALSE(printer.look_up("raw"));
    EXPECT_EQ(printer.status(), 0x28);
}

}  // namespace
