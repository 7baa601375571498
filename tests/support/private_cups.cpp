#include "support/private_cups.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/sheet_oracle.h"

namespace private_cups {

namespace {

std::string ScriptPath() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "cups" /
            "private_cups.sh")
        .string();
}

// One line from `fd` (without its end); empty at end of file.
std::string ReadLine(int fd) {
    std::string line;
    char ch = 0;
    while (::read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
    return line;
}

}  // namespace

Server::Server() {
    int in[2], out[2];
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
    if (line.rfind("ready ", 0) == 0) dir_ = line.substr(6);
    else why_ = line.empty() ? "the script ended" : line;
}

Server::~Server() {
    if (to_script_ >= 0)
        ::close(to_script_);  // the script stops everything and removes its directory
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
    if (lpstat == nullptr) return -1;
    int lines = 0;
    for (int ch = std::fgetc(lpstat); ch != EOF; ch = std::fgetc(lpstat))
        if (ch == '\n') ++lines;
    ::pclose(lpstat);
    return lines;
}

void Server::stop_cupsd() {
    const char command[] = "stop\n";
    if (::write(to_script_, command, sizeof command - 1) < 0) return;
    (void)ReadLine(from_script_);  // "stopped"
}

}  // namespace private_cups
