// The floor of a page turn: a program that answers a key with a frame captured from kestro1 in
// one write, and does nothing else. Its terminal is in raw mode; each argument is one frame, its
// first byte the key it answers (the last byte of the key's sequence: ' ' for Space, 'A' for Up)
// and the rest the bytes kestro1 wrote for that key. The frames of a key are sent in turn, over
// and over. A lone ESC, or the end of the input, ends it. run_bench.py times it beside kestro1.
#include <termios.h>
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

}  // namespace

int main(int argc, char** argv) {
    static Frame frames[kMaxFrames];
    int count = 0;
    for (int i = 1; i < argc && count < kMaxFrames; ++i) {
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
