// Writing to a host file descriptor until every byte is taken: the one loop behind the text
// files' devices and pipes, the printer port and the terminal's output.
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

// How a write of many bytes ended.
enum class WriteEnd : unsigned char {
    Done,     // every byte was taken
    Failed,   // a call failed; errno says why
    Stalled,  // a call took no byte (a full device, a terminal that is gone)
};

// Hands `bytes` to `write_some` (called as write_some(const char*, std::size_t), answering like
// write(2)) until all `count` are taken: a pipe or a device may take part of them at a time, and a
// call interrupted by a signal (EINTR) is made again.
template <typename WriteSome>
WriteEnd WriteAllWith(WriteSome&& write_some, const char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t written = write_some(bytes + done, count - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return WriteEnd::Failed;
        if (written == 0) return WriteEnd::Stalled;
        done += static_cast<std::size_t>(written);
    }
    return WriteEnd::Done;
}

// WriteAllWith write(2) on `fd`.
inline WriteEnd WriteAll(int fd, const char* bytes, std::size_t count) {
    return WriteAllWith(
        [fd](const char* from, std::size_t size) { return ::write(fd, from, size); }, bytes, count);
}

}  // namespace platform
