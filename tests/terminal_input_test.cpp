// The host's key queue, filled from a descriptor as the terminal machine fills it: a burst of any
// size arrives whole and in order, a flood is read a part at a time without losing a byte, a full
// queue is not read into (the rest waits in the pipe), the end of input is a hang-up with what
// came before still queued, and Ctrl-Breaks are counted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "terminal/key_sequences.h"
#include "terminal/terminal_input.h"

namespace {

using platform::HostKey;
using platform::terminal::KeySequenceTable;
using platform::terminal::TerminalInput;

class TerminalInputTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::pipe(fds), 0); }
    void TearDown() override {
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
    }
    void send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
    }
    void close_writer() {
        ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
    KeySequenceTable table;
};

TEST_F(TerminalInputTest, AThousandKeysInOneWriteAllArriveInOrder) {
    std::string burst;
    for (int i = 0; i < 1000; ++i) burst += i % 2 == 0 ? "\x1b[A" : "\x1bOB";
    send(burst + "q");
    TerminalInput input(fds[0], table, true, 100);
    ASSERT_TRUE(input.take(0));
    ASSERT_EQ(input.size(), 1001u);
    HostKey key;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(input.pop(key));
        ASSERT_EQ(key.word, i % 2 == 0 ? 0x4800 : 0x5000) << "key " << i;
    }
    ASSERT_TRUE(input.pop(key));
    EXPECT_EQ(key.word, 0x1071);
    EXPECT_FALSE(input.pop(key));
}

TEST_F(TerminalInputTest, AFloodIsReadInPartsWithoutLosingAByte) {
    constexpr int kPipeSize = 1 << 20;
    ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, kPipeSize), kPipeSize);
    const std::string flood(300'000, 'a');
    send(flood);
    TerminalInput input(fds[0], table, true, 100);
    int takes = 0;
    std::size_t keys = 0;
    HostKey key;
    do {
        ASSERT_TRUE(input.take(0));
        ++takes;
        while (input.pop(key)) {
            ASSERT_EQ(key.word, 0x1E61);
            ++keys;
        }
    } while (keys < flood.size() && takes < 100);
    EXPECT_EQ(keys, flood.size());
    EXPECT_GT(takes, 1) << "the flood was read at once; the program would not answer meanwhile";
}

TEST_F(TerminalInputTest, EndOfInputIsAHangUpAndKeepsWhatCameBefore) {
    send("ab\x1b");
    close_writer();
    TerminalInput input(fds[0], table, true, 100);
    EXPECT_FALSE(input.take(0));
    EXPECT_EQ(input.size(), 2u);
    EXPECT_EQ(input.deadline_ms(), 100) << "the ESC still waits for its delay";
    EXPECT_FALSE(input.take(100));
    EXPECT_EQ(input.size(), 3u);
}

TEST_F(TerminalInputTest, CtrlBreaksAreCountedUntilTaken) {
    TerminalInput input(fds[0], table, true, 100);
    EXPECT_FALSE(input.ctrl_break_waiting());
    send("x\x03");
    ASSERT_TRUE(input.take(0));
    input.push(HostKey{0, true});  // SIGINT's Ctrl-Break
    HostKey key;
    ASSERT_TRUE(input.pop(key));
    EXPECT_TRUE(input.ctrl_break_waiting());
    ASSERT_TRUE(input.pop(key));
    EXPECT_TRUE(key.ctrl_break);
    EXPECT_TRUE(input.ctrl_break_waiting());
    ASSERT_TRUE(input.pop(key));
    EXPECT_FALSE(input.ctrl_break_waiting());
}

}  // namespace

// A queue that is full reads nothing more: the rest waits in the pipe (whose writer then waits
// for room), and comes in order once the program has taken keys.
TEST_F(TerminalInputTest, AFullQueueLeavesTheRestWhereItIs) {
    constexpr int kPipeSize = 1 << 20;
    ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, kPipeSize), kPipeSize);
    const std::size_t most = TerminalInput::kMostKeysQueued;
    send(std::string(5 * most, 'a') + "q");
    TerminalInput input(fds[0], table, true, 100);
    ASSERT_TRUE(input.take(0));
    EXPECT_EQ(input.size(), most);
    EXPECT_FALSE(input.has_room());
    ASSERT_TRUE(input.take(0));
    ASSERT_TRUE(input.take_ready(0));
    EXPECT_EQ(input.size(), most) << "a full queue was read into";
    EXPECT_TRUE(input.more_may_wait());
    std::size_t keys = 0;
    HostKey key;
    for (int takes = 0; takes < 100 && keys <= 5 * most; ++takes) {
        for (int i = 0; i < 1000 && input.pop(key); ++i, ++keys) {
            ASSERT_EQ(key.word, keys < 5 * most ? 0x1E61 : 0x1071) << "key " << keys;
        }
        ASSERT_TRUE(input.take(0));
        ASSERT_LE(input.size(), most);
    }
    EXPECT_EQ(keys, 5 * most + 1);
}
