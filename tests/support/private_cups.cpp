/*
 * Runs helper processes for tests and ties their lives to objects. Server starts a bash script
 * with pipes on its standard input and output, takes the working directory from the script's first
 * line, and derives the socket and capture paths from it. Relay puts another process in front of
 * that socket, so it needs a Server that is ready. WithinSeconds uses neither and bounds a call by
 * running it in a forked child.
 */
#include "tests/support/private_cups.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/sheet_oracle.h"

namespace private_cups {

namespace {

std::string CupsScript(const char* name) {
    return (std::filesystem::path(KESTRO1_TESTS_DIR) / "cups" / name).string();
}

std::string ScriptPath() { return CupsScript("private_cups.sh"); }

// One line from `fd` (without its end); empty at end of file.
std::string ReadLine(int fd) {
    // Reads byte by byte, so nothing after the newline is taken from the pipe and the next call
    // starts at the next line.
    std::string line;
    char ch = 0;
    while (::read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
    return line;
}

}  // namespace

Server::Server() {
    int in[2], out[2];
    // Close-on-exec keeps these ends out of other programs the test starts. A stray copy of in[1]
    // would hold the script's input open after the destructor closes ours.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        why_ = "pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string script = ScriptPath();
    char bash[] = "bash";
    char* const argv[] = {bash, const_cast<char*>(script.c_str()), nullptr};
    const int spawned = posix_spawnp(&pid_, "bash", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_script_ = in[1];
    from_script_ = out[0];
    if (spawned != 0) {
        pid_ = -1;
        why_ = "bash could not be started";
        return;
    }
    const std::string line = ReadLine(from_script_);
    // "ready /tmp/c" gives dir_ "/tmp/c". Any other line is kept as the reason, and dir_ stays
    // empty, which is what ready() tests.
    if (line.rfind("ready ", 0) == 0) dir_ = line.substr(6);
    else why_ = line.empty() ? "the script ended" : line;
}

Server::~Server() {
    if (to_script_ >= 0)
        ::close(to_script_);  // the script stops everything and removes its directory
    // The wait must follow the close above: the script serves until its input ends, so waiting
    // first would block.
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (from_script_ >= 0) ::close(from_script_);
}

std::string Server::captured(const std::string& queue) const {
    return sheet_oracle::ReadWholeFile(dir_ + "/capture/" + queue + ".prn");
}

int Server::unfinished_jobs(const std::string& queue) const {
    const std::string command = "lpstat -h '" + socket() + "' -o '" + queue + "' 2>/dev/null";
    FILE* lpstat = ::popen(command.c_str(), "r");
    // -1 means the command could not be started, as distinct from 0, no job listed.
    if (lpstat == nullptr) return -1;
    int lines = 0;
    for (int ch = std::fgetc(lpstat); ch != EOF; ch = std::fgetc(lpstat))
        if (ch == '\n') ++lines;
    ::pclose(lpstat);
    return lines;
}

void Server::cancel_all(const std::string& queue) const {
    const std::string command = "cancel -h '" + socket() + "' -a -x '" + queue + "' 2>/dev/null";
    if (FILE* cancel = ::popen(command.c_str(), "r")) ::pclose(cancel);
}

void Server::stop_cupsd() {
    const char command[] = "stop\n";
    // The terminating zero is left out, so 5 bytes are sent. Reading the reply then holds the
    // caller until the script has answered.
    if (::write(to_script_, command, sizeof command - 1) < 0) return;
    (void)ReadLine(from_script_);  // "stopped"
}

Relay::Relay(const Server& server, const std::vector<std::string>& rules) {
    // Numbers the relays of this process, so several on one server get sockets of their own:
    // ".relay1", ".relay2".
    static int relays = 0;
    socket_ = server.socket() + ".relay" + std::to_string(++relays);
    const std::string script = CupsScript("stall_relay.py");
    const std::string cupsd = server.socket();
    // The relay ends with the test process, however that ends.
    std::vector<std::string> words = {"setpriv", "--pdeathsig", "KILL", "python3",
                                      script,    socket_,       cupsd};
    words.insert(words.end(), rules.begin(), rules.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // These pointers lead into the strings of `words`, which must stay unchanged until the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int spawned = posix_spawnp(&pid_, "setpriv", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        pid_ = -1;
        return;
    }
    // Waits up to 5 seconds (200 times 25 ms) for the socket to appear; after that ready_ stays
    // false.
    for (int i = 0; i < 200 && !ready_; ++i) {
        ready_ = std::filesystem::exists(socket_);
        if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

Relay::~Relay() {
    // setpriv replaces itself with python3, so pid_ is the relay's own process.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // A killed relay cannot tidy up, so its socket and log go here.
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
    std::filesystem::remove(socket_ + ".log", ignored);
}

std::string Relay::log() const { return sheet_oracle::ReadWholeFile(socket_ + ".log"); }

std::optional<int> WithinSeconds(int seconds, const std::function<int()>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(fds[0]);
        // No destructors of the parent's objects run here: they own the test's server.
        ::_exit(body() & 0xFF);
    }
    ::close(fds[1]);
    // The child's end of the pipe closes when it ends.
    pollfd ended{fds[0], POLLIN, 0};
    int ready = 0;
    do {
        // The child writes nothing; poll wakes on the hang-up, which it reports whatever events
        // were asked for.
        ready = ::poll(&ended, 1, seconds * 1000);
    } while (ready < 0 && errno == EINTR);
    ::close(fds[0]);
    if (ready == 0) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives nothing, just like one that ran out of time.
    if (ready == 0 || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace private_cups
