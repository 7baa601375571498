// The private CUPS server of tests/cups/private_cups.sh for in-process tests: started by the
// constructor, stopped by the destructor, and also when the test process ends in any other way
// (the script serves only while our end of its standard input is open).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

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
    // Every job of `queue` cancelled and purged (cancel -a -x).
    void cancel_all(const std::string& queue) const;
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

// The server of `server` behind a relay of its own (tests/cups/stall_relay.py) that answers the
// operations its `rules` name ("0x0006=flood", "0x4002=dribble", "0x0006=hold") as told: started
// by the constructor, stopped by the destructor (and with the test process).
class Relay {
public:
    Relay(const Server& server, const std::vector<std::string>& rules);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    bool ready() const { return ready_; }
    const std::string& socket() const { return socket_; }
    // The operations it saw, one "op 0xNNNN" line each, and how it answered ("held", "flood" ...).
    std::string log() const;

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string socket_;
};

// Runs `body` in a child process and gives what it returns (0-255), or nothing when it has not
// ended within `seconds` (it is killed then), so a call that never ends fails its test instead of
// holding it.
std::optional<int> WithinSeconds(int seconds, const std::function<int()>& body);

}  // namespace private_cups
