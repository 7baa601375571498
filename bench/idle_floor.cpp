// The floor of an idle clock: a program that does nothing but what an idle calendar must, one
// wake-up at each wall-clock second and two bytes to the terminal (a backspace and a digit), and
// ends when a key arrives. Its CPU time per minute is the least the kernel charges for a clock line
// on this machine, measured beside kestro1 by run_bench.py.
#include <ctime>
#include <poll.h>
#include <unistd.h>

int main() {
    pollfd keys{STDIN_FILENO, POLLIN, 0};
    char digit = '0';
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const int until_next_second = 1000 - static_cast<int>(now.tv_nsec / 1000000);
        if (poll(&keys, 1, until_next_second) != 0) return 0;
        const char tick[2] = {'\b', digit};
        digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
        if (write(STDOUT_FILENO, tick, sizeof tick) != static_cast<ssize_t>(sizeof tick)) return 1;
    }
}
