// LPT1 as a CUPS destination, the parts that need no server: the status byte of each IPP printer
// state, which printers take the ESC/P stream as it is, the page as text for the others, and the
// child process an exchange with the server runs in.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/lpt1/cups_document.h"
#include "host/lpt1/escp_text.h"
#include "host/lpt1/ipp_printer_state.h"
#include "host/lpt1/server_exchange.h"
#include "tests/support/sheet_oracle.h"

namespace {

using platform::lpt1::BiosStatusOfIppState;
using platform::lpt1::DocumentFor;
using platform::lpt1::RenderEscpAsText;
using platform::lpt1::TakesEscpAsIs;

TEST(CupsPrinterState, EachStateGivesTheStatusOfItsMessage) {
    struct Case {
        const char* state;
        const char* accepting;
        const char* reasons;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"3", "true", "none", 0x90},
        {"4", "true", "none", 0x90},
        {"3", "true", "", 0x90},
        {"5", "true", "none", 0x18},  // stopped
        {"5", "true", "paused", 0x18},
        {"3", "false", "none", 0x18},  // not accepting jobs
        {"4", "true", "offline-report", 0x18},
        {"4", "true", "connecting-to-device", 0x18},
        {"3", "true", "paused", 0x18},
        {"4", "true", "media-empty-error", 0x30},
        {"4", "true", "media-empty", 0x30},
        {"4", "true", "media-needed", 0x30},
        {"4", "true", "media-jam-error", 0x30},
        {"4", "true", "door-open-error", 0x30},
        {"4", "true", "other-error", 0x08},
        {"4", "true", "cups-missing-filter-error", 0x08},
        // Warnings and reports say the printer can go on.
        {"4", "true", "toner-low-warning", 0x90},
        {"4", "true", "media-empty-warning", 0x90},
        {"4", "true", "media-low-report", 0x90},
        {"4", "true", "cups-waiting-for-job-completed", 0x90},
        // Several reasons: off line before I/O error before paper, as the status test weighs them.
        {"4", "true", "media-empty-error,other-error", 0x08},
        {"4", "true", "other-error,offline-report", 0x18},
        {"4", "true", "toner-low-warning,door-open-error", 0x30},
        {"3", "false", "media-empty-error", 0x18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BiosStatusOfIppState({c.state, c.accepting, c.reasons}), c.status)
            << "printer-state " << c.state << ", accepting " << c.accepting << ", reasons "
            << c.reasons;
    }
}

TEST(CupsDocument, RawQueuesAndEscpPrintersTakeTheStreamAsItIs) {
    for (const char* escp : {"Local Raw Printer", "Epson LX-300+ Foomatic/epson",
                             "EPSON FX-890 - CUPS+Gutenprint v5.3.4", "Epson LQ-570",
                             "Generic ESC/P Dot Matrix Printer", "Star NL-10 ESC/P 2"}) {
        EXPECT_TRUE(TakesEscpAsIs(escp)) << escp;
    }
    for (const char* other :
         {"Printer - IPP Everywhere", "HP LaserJet 4 Plus, hpcups 3.22", "Epson WF-2810 Series",
          "Epson ET-2750 ESC/P-R", "Epson Stylus Photo 1400", "", "Remote Printer"}) {
        EXPECT_FALSE(TakesEscpAsIs(other)) << other;
    }
    const std::string stream = sheet_oracle::PrinterStream(1991);
    const auto raw = DocumentFor("Local Raw Printer", stream);
    EXPECT_STREQ(raw.format, "application/vnd.cups-raw");
    EXPECT_EQ(raw.data, stream) << "byte for byte";
    EXPECT_EQ(raw.cpi, nullptr);
}

// The text of a laser queue: the 54 lines of the sheet, its two empty closing lines too, and
// nothing else, at a pitch that fits.
TEST(CupsDocument, OtherPrintersGetThePrintedPageAsText) {
    const auto lines = sheet_oracle::PrintedPageLines(1991);
    ASSERT_EQ(lines.size(), 54u);
    ASSERT_EQ(lines[53], "");
    std::string expected;
    for (const std::string& line : lines) expected += line + "\n";

    const auto text = DocumentFor("Printer - IPP Everywhere", sheet_oracle::PrinterStream(1991));
    EXPECT_STREQ(text.format, "text/plain");
    EXPECT_EQ(text.data, expected) << "54 lines; the closing line feeds only advance the paper";
    EXPECT_STREQ(text.cpi, "12") << "the widest line is not condensed";
    EXPECT_STREQ(text.lpi, "6");
}

TEST(EscpText, ControlsAndParametersNeverReachTheText) {
    struct Case {
        std::string stream;
        std::string text;
        bool condensed;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"\x1bS\0AB\r\n"s, "AB\n", false},  // ESC S NUL: the NUL is a parameter
        {"\x1b"
         "E\x1bG\x1b@X\a\a\r\n"s,
         "X\n", false},  // modes and bells print nothing
        {"\x1b\x0fwide\x12 narrow\r\n"s, "wide narrow\n", true},
        {"\x0fsmall\x12\r\nlonger line\r\n"s, "small\nlonger line\n", false},
        {"\x1b"
         "C\0\x0bpage\r\n"s,
         "page\n", false},  // ESC C NUL n: two parameter bytes
        {"\x1b"
         "C\x42page\r\n"s,
         "page\n", false},
        {"one\r\n\n\ntwo\r\n\n\n\n\f"s, "one\n\n\ntwo\n", false},
        // Empty lines ended by CR LF after the last print are lines of the page; from the first
        // bare feed on, the paper only moves to the next form.
        {"one\r\n\r\n\r\n\n\n\a\x1b@"s, "one\n\n\n", false},
        {"one\r\n\r\n\f\r\n"s, "one\n\n", false},
        {"one\n\r\n"s, "one\n\n", false},
        {"abc\rX\r\n"s, "Xbc\n", false},                   // printed over after CR
        {"\x82t\xe9\r\n"s, "\xc3\xa9t\xce\x98\n", false},  // code page 437: é, Θ
        {"no line end"s, "no line end\n", false},
        {"\n\n\n"s, "", false},
        {"\x1b"s, "", false},
    };
    for (const Case& c : cases) {
        const auto page = RenderEscpAsText(c.stream);
        EXPECT_EQ(page.text, c.text) << testing::PrintToString(c.stream);
        EXPECT_EQ(page.widest_condensed, c.condensed) << testing::PrintToString(c.stream);
    }
}

// An exchange in a child process ends as its child does, or is ended: when its time is up, when
// the wait says stop, when the child says more than it may; the child gets the default action
// of a signal the program would catch (SIGTERM ends it), and what it said before is kept.
TEST(ServerExchange, TheChildIsEndedWhenItsTimeIsUpItIsToldToStopOrItSaysTooMuch) {
    using platform::lpt1::ExchangeResult;
    using platform::lpt1::RunExchange;
    struct Asking : platform::lpt1::PortWait {
        int stop_at = 0;  // 0: never
        int asked = 0;
        bool wait_writable(int, int) override { return true; }
        bool keep_waiting() override { return stop_at == 0 || ++asked < stop_at; }
    };
    const auto say = [](int fd, const char* text) {
        // A short or failed write shows in what the parent reads, which each case checks.
        [[maybe_unused]] const ssize_t written = ::write(fd, text,
                                                         std::char_traits<char>::length(text));
    };
    const auto forever = [&](int fd) {
        say(fd, "hello");
        for (;;) ::pause();
    };
    Asking never;
    ExchangeResult result = RunExchange([&](int fd) { say(fd, "all"); }, 5000, &never, 16);
    EXPECT_EQ(result.end, ExchangeResult::End::Finished);
    EXPECT_EQ(result.said, "all");

    result = RunExchange(forever, 300, nullptr, 16);
    EXPECT_EQ(result.end, ExchangeResult::End::GivenUp);
    EXPECT_EQ(result.said, "hello");

    Asking twice;
    twice.stop_at = 2;
    result = RunExchange(forever, 60'000, &twice, 16);
    EXPECT_EQ(result.end, ExchangeResult::End::Stopped);
    EXPECT_EQ(twice.asked, 2);

    result = RunExchange([&](int fd) { say(fd, "more than sixteen bytes"); }, 5000, &never, 16);
    EXPECT_EQ(result.end, ExchangeResult::End::Failed);

    // The program's handler would note a signal and go on; the child ends of SIGTERM, and
    // ignores the signals of the terminal's keys, which are the program's to answer.
    struct SignalCase {
        int signal_number;
        const char* said;
    };
    const SignalCase signal_cases[] = {
        {SIGTERM, ""},
        {SIGINT, "survived"},
        {SIGQUIT, "survived"},
        {SIGTSTP, "survived"},  // not stopped: a stopped child would be given up, not finished
    };
    for (const SignalCase& c : signal_cases) {
        struct sigaction noting {
        }, previous{};
        noting.sa_handler = [](int) {};
        sigemptyset(&noting.sa_mask);
        ASSERT_EQ(::sigaction(c.signal_number, &noting, &previous), 0);
        result = RunExchange(
            [&](int fd) {
                ::raise(c.signal_number);
                say(fd, "survived");
            },
            1000, &never, 16);
        ::sigaction(c.signal_number, &previous, nullptr);
        EXPECT_EQ(result.end, ExchangeResult::End::Finished) << strsignal(c.signal_number);
        EXPECT_EQ(result.said, c.said) << strsignal(c.signal_number);
    }
}

// Time the exchange did not run does not count against it: a child stopped (SIGSTOP) for longer
// than the limit finishes once continued, and an answer that came while the program itself did
// not look (stopped, here a wait that takes its time) is read before the exchange is given up.
TEST(ServerExchange, TimeStoppedDoesNotCountAndAnAnswerThereIsRead) {
    using platform::lpt1::ExchangeResult;
    using platform::lpt1::RunExchange;
    int side[2];
    ASSERT_EQ(::pipe(side), 0);
    // Continues the child, whose id it read from `side`, once asked `after` times.
    struct Continuing : platform::lpt1::PortWait {
        int side_fd = -1;
        int after = 0;
        int asked = 0;
        bool wait_writable(int, int) override { return true; }
        bool keep_waiting() override {
            if (++asked == after) {
                pid_t child = 0;
                if (::read(side_fd, &child, sizeof child) == sizeof child) ::kill(child, SIGCONT);
            }
            return true;
        }
    };
    Continuing continuing;
    continuing.side_fd = side[0];
    continuing.after = 15;  // some 1.5 s in, well past the limit
    ExchangeResult result = RunExchange(
        [&](int fd) {
            const pid_t self = ::getpid();
            (void)::write(side[1], &self, sizeof self);
            ::raise(SIGSTOP);
            (void)::write(fd, "done", 4);
        },
        500, &continuing, 16);
    EXPECT_EQ(result.end, ExchangeResult::End::Finished);
    EXPECT_EQ(result.said, "done");
    ::close(side[0]);
    ::close(side[1]);

    // The program looks again only long after the child answered and the limit passed.
    struct Sleeping : platform::lpt1::PortWait {
        bool wait_writable(int, int) override { return true; }
        bool keep_waiting() override {
            ::usleep(800'000);
            return true;
        }
    };
    Sleeping sleeping;
    result = RunExchange(
        [&](int fd) {
            ::usleep(200'000);
            (void)::write(fd, "late", 4);
        },
        300, &sleeping, 16);
    EXPECT_EQ(result.said, "late");
    EXPECT_NE(result.end, ExchangeResult::End::GivenUp);
}

}  // namespace
