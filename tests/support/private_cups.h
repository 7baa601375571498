// The private CUPS server of tests/cups/private_cups.sh for in-process tests: started by the
// constructor, stopped by the destructor, and also when the test process ends in any other way
// (the script serves only while our end of its standard input is open).
#pragma once

#include <string>
#include <sys/types.h>

namespace private_cups {

class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool ready() const { return !dir_.empty(); }
    const std::string& why() const { return why_; }  // when not ready
    std::string socket() const { return dir_ + "/cups.sock"; }
    // The same server behind a relay that never answers the request carrying a job's document.
    std::string stalling_socket() const { return dir_ + "/stall.sock"; }
    // The jobs of `queue` not yet completed, cancelled or aborted (lpstat -o).
    int unfinished_jobs(const std::string& queue) const;
    // The bytes that reached the device of `queue` so far.
    std::string captured(const std::string& queue) const;
    // The documents the IPP Everywhere printer received, by path.
    std::string everywhere_dir() const { return dir_ + "/eve"; }
    // cupsd goes away; the rest stays until the destructor.
    void stop_cupsd();

private:
    pid_t pid_ = -1;
    int to_script_ = -1;
    int from_script_ = -1;
    std::string dir_, why_;
};

}  // namespace private_cups
