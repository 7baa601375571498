// The floor of a page turn: a program that answers a key with a frame captured from kestro1 in
// one write, and does nothing else. Its terminal is in raw mode; each argument is one frame, its
// first byte the key it answers (the last byte of the key's sequence: ' ' for Space, 'A' for Up)
// and the rest the bytes kestro1 wrote for that key. The frames of a key are sent in turn, over
// and over. A lone ESC, or the end of the input, ends it. run_bench.py times it beside kestro1.
//
// With --clock first, it also waits as a program with a live clock must: before each read, one
// poll() on the terminal and on a pipe of its own (where a signal would be noted), with a timeout
// to the next wall-clock second, at which it would draw its clock (here it draws nothing). That
// is the least a calendar with a clock line and signals to answer does for a key beyond the plain
// floor.
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {

struct Frame {
    char key;
    const char* bytes;
    std::size_t size;
};

constexpr int kMaxFrames = 512;

bool WriteAll(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, size);
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Waits until the terminal has a key (true) or something failed (false), as the clock's wait does.
bool WaitLikeTheClock(int signal_pipe) {
    for (;;) {
        timespec now{};
        if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
        const int to_next_second = 1000 - static_cast<int>(now.tv_nsec / 1000000);
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe, POLLIN, 0}};
        const int ready = poll(fds, 2, to_next_second);
        if (ready < 0) return false;
        if (ready > 0 && fds[0].revents != 0) return true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    static Frame frames[kMaxFrames];
    int count = 0;
    int first = 1;
    int signal_pipe[2] = {-1, -1};
    const bool clock = argc > 1 && std::strcmp(argv[1], "--clock") == 0;
    if (clock) {
        if (pipe(signal_pipe) != 0) return 1;
        first = 2;
    }
    for (int i = first; i < argc && count < kMaxFrames; ++i) {
        const std::size_t size = std::strlen(argv[i]);
        if (size > 1) frames[count++] = {argv[i][0], argv[i] + 1, size - 1};
    }
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return 1;
    cfmakeraw(&modes);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) return 1;

    int last_sent = -1;  // the frame sent last, where the search for the next one starts
    char keys[64];
    for (;;) {
        if (clock && !WaitLikeTheClock(signal_pipe[0])) return 1;
        const ssize_t got = read(STDIN_FILENO, keys, sizeof keys);
        if (got <= 0 || (got == 1 && keys[0] == '\x1b')) return 0;
        const char key = keys[got - 1];
        for (int step = 1; step <= count; ++step) {
            const int at = (last_sent + step) % count;
            if (frames[at].key != key) continue;
            if (!WriteAll(frames[at].bytes, frames[at].size)) return 1;
            last_sent = at;
            break;
        }
    }
}
