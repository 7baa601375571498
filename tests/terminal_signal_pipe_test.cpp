// The signal pipe puts back exactly the dispositions it found: handler, flags and mask.
#include <csignal>
#include <gtest/gtest.h>

#include "terminal/signal_pipe.h"

namespace {

// Both handlers do nothing: the test raises no signal and only compares their addresses.
extern "C" void OtherHandler(int /*signal_number*/) {}
extern "C" void OtherAction(int /*signal_number*/, siginfo_t* /*info*/, void* /*context*/) {}

// A null new action makes sigaction report the current disposition without changing it.
struct sigaction Disposition(int signal_number) {
    struct sigaction now {};
    EXPECT_EQ(sigaction(signal_number, nullptr, &now), 0);
    return now;
}

// Each case is set as a disposition, the pipe is installed and destroyed over them, and every one
// is then read back and compared.
TEST(SignalPipe, PutsBackTheDispositionsItFound) {
    struct Case {
        int signal_number;
        void (*handler)(int);
        void (*action)(int, siginfo_t*, void*);
        int flags;
        int blocked[2];  // signals the handler blocks while it runs, 0: none
    };
    const Case cases[] = {
        {SIGUSR1, nullptr, OtherAction, SA_SIGINFO | SA_RESTART, {SIGTERM, SIGRTMAX}},
        {SIGUSR2, OtherHandler, nullptr, SA_NODEFER, {SIGRTMIN, 0}},
        {SIGHUP, SIG_IGN, nullptr, 0, {0, 0}},
        {SIGRTMIN + 3, SIG_DFL, nullptr, 0, {0, 0}},
        {SIGPIPE, SIG_DFL, nullptr, 0, {0, 0}},  // one the pipe ignores
    };
    struct sigaction before[sizeof cases / sizeof cases[0]];  // the test's own, put back at the end
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        struct sigaction set {};
        sigemptyset(&set.sa_mask);
        for (const int blocked : c.blocked) {
            // 0 is no signal number, so unused slots are skipped.
            if (blocked != 0) sigaddset(&set.sa_mask, blocked);
        }
        set.sa_flags = c.flags;
        // The two handler members may share storage, so just one is written, the one SA_SIGINFO in
        // the case's flags calls for.
        if (c.action != nullptr) {
            set.sa_sigaction = c.action;
        } else {
            set.sa_handler = c.handler;
        }
        ASSERT_EQ(sigaction(c.signal_number, &set, &before[i]), 0);
    }
    {
        // The inner block ends the pipe's life before the comparisons below.
        platform::terminal::SignalPipe pipe;
        ASSERT_TRUE(pipe.install());
        // Shows that install() did replace the handler; otherwise the comparisons below would pass
        // without anything being put back.
        EXPECT_NE(Disposition(SIGUSR1).sa_sigaction, &OtherAction);
        EXPECT_EQ(Disposition(SIGPIPE).sa_handler, SIG_IGN);
    }
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        const struct sigaction now = Disposition(c.signal_number);
        if (c.action != nullptr) {
            EXPECT_EQ(now.sa_sigaction, c.action) << c.signal_number;
        } else {
            EXPECT_EQ(now.sa_handler, c.handler) << c.signal_number;
        }
        // Only the flags the cases use are compared, as the system may report further bits of its
        // own.
        EXPECT_EQ(now.sa_flags & (SA_SIGINFO | SA_RESTART | SA_NODEFER), c.flags)
            << c.signal_number;
        // Every signal number is tried, so an extra blocked signal fails as a lost one does: for
        // SIGUSR1 just SIGTERM and SIGRTMAX may be members.
        for (int s = 1; s < NSIG; ++s) {
            const bool blocked = s == c.blocked[0] || s == c.blocked[1];
            EXPECT_EQ(sigismember(&now.sa_mask, s) == 1, blocked)
                << c.signal_number << " blocks " << s;
        }
        (void)sigaction(c.signal_number, &before[i], nullptr);
    }
}

}  // namespace
