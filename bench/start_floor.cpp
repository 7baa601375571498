// The floor of a start: a program that writes the bytes it is given (kestro1's first page, or
// what `kestro1 x` writes, captured by run_bench.py in the same run) to its terminal in one write
// and exits. Built dynamic, against the C library alone, and static; timed beside kestro1.
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::size_t size = std::strlen(argv[1]);
    return write(STDOUT_FILENO, argv[1], size) == static_cast<ssize_t>(size) ? 0 : 1;
}
