// Loaded into a program with LD_PRELOAD, it measures the program's own time for a key: from the
// return of a read() that brought a key (1 to 8 bytes) to the start of the next write() of a
// frame (more than 256 bytes), on the monotonic clock. Each time is appended, in microseconds,
// one line a key, to the file named by KESTRO1_KEY_CLOCK_FILE, after the frame's write has gone
// out, so the writing of the figure falls outside the time it measures. run_bench.py starts a
// kestro1 of its own with it, apart from the timed page turns, to show how much of a page turn is
// the program's own work and how much the kernel's.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);

constexpr ssize_t kLongestKey = 8;
constexpr size_t kShortestFrame = 256;

timespec g_key_read{};
bool g_key_pending = false;

// Looked up at the first call (plain pointers, so that nothing here needs the C++ run-time).
ReadFunction g_real_read = nullptr;
WriteFunction g_real_write = nullptr;

ReadFunction RealRead() {
    if (g_real_read == nullptr)
        g_real_read = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    return g_real_read;
}

WriteFunction RealWrite() {
    if (g_real_write == nullptr) {
        g_real_write = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    }
    return g_real_write;
}

double MicrosecondsSince(const timespec& then) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - then.tv_sec) * 1e6 +
           static_cast<double>(now.tv_nsec - then.tv_nsec) / 1e3;
}

void Note(double microseconds) {
    const char* path = std::getenv("KESTRO1_KEY_CLOCK_FILE");
    if (path == nullptr) return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char line[32];
    const int size = std::snprintf(line, sizeof line, "%.2f\n", microseconds);
    if (size > 0) (void)RealWrite()(fd, line, static_cast<size_t>(size));
    close(fd);
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    const ssize_t got = RealRead()(fd, buffer, count);
    if (got > 0 && got <= kLongestKey) {
        clock_gettime(CLOCK_MONOTONIC, &g_key_read);
        g_key_pending = true;
    }
    return got;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    if (!g_key_pending || count <= kShortestFrame) return RealWrite()(fd, buffer, count);
    const double taken = MicrosecondsSince(g_key_read);
    g_key_pending = false;
    const ssize_t written = RealWrite()(fd, buffer, count);
    Note(taken);
    return written;
}
