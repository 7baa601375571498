// The terminal machine's one wait, which the machine and LPT1 both hold: a poll of the keys'
// descriptor, the signal pipe and, for output that can block, the descriptor written to, until
// input, a signal, room for the output or the time-out comes. What came is taken at once:
// the signals (SIGINT a Ctrl-Break among the keys, an ending signal the halt to come), the
// terminal's bytes into the key queue, and what only the machine can act on handed to it
// (WaitListener: the terminal handed back and the process stopped, the picture shown again,
// what the keys read brought besides keys).
//
// The key wait, the writes of a sheet to a FIFO, a device or standard output, and every wait of
// LPT1 (PortWait: a printer that takes nothing at once, a print server's exchange) wait here, so
// the program answers signals and keeps the keys typed meanwhile whatever holds it up. A
// terminal that hangs up ends the program as SIGHUP does, at any wait, whatever the signal mask;
// a script's keys that end make every later wait for a key take Esc.
//
// The writes to the terminal itself wait here too (OutputRoom), and so does the closing wait
// for the terminal's answers: both take signals and keys without handing anything to the
// listener (what they wait in may be the listener's own drawing), which gets what came at the
// next wait for a key. An ending signal ends those waits at once.
#pragma once

#include <cstdint>

#include "host/lpt1/port_wait.h"
#include "terminal/signal_pipe.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_output.h"

namespace platform::terminal {

// What a wait brings that the machine itself acts on, called from within the wait.
class WaitListener {
public:
    virtual void stop() = 0;       // SIGTSTP: hand the terminal back; returns once continued
    virtual void continued() = 0;  // SIGCONT, also after stop(): the modes again, a repaint
    virtual void resized() = 0;    // SIGWINCH: the new size asked, the picture shown again
    virtual void keys_read() = 0;  // the terminal's bytes were taken (bells, a cursor report)

protected:
    ~WaitListener() = default;
};

class Waiter : public lpt1::PortWait, public OutputRoom {
public:
    explicit Waiter(SignalPipe& signals) : signals_(signals) {}
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // From here on the waits read `input` from `keys_fd` (-1: no keys at all) and hand what the
    // machine acts on to `listener`. With `keys_end` the keys are a script's, whose end is no
    // hang-up: every wait for a key then takes Esc. `hangup_fd` (-1: none) is a terminal that is
    // not read (a script's picture on it) whose hang-up still ends the program.
    void start(TerminalInput& input, int keys_fd, bool keys_end, int hangup_fd,
               WaitListener& listener);

    // The wait for a key: at most `timeout_ms`, until a key, a signal or the time-out. Throws the
    // kit's halt for a signal that ends the program (exit code 128 + the signal).
    void wait_for_keys(int timeout_ms);
    // Takes what came since the last wait (signals, the terminal's bytes), then ends the program
    // for an ending signal as wait_for_keys does.
    void take_what_came();
    // Ends the program (the kit's halt) when an ending signal or a hang-up has come; else notes
    // the signals that came.
    void take_signals();
    // The last wait ended by its time-out alone: nothing came that needs taking before the next
    // wait, which sees whatever comes meanwhile.
    bool last_wait_timed_out() const { return last_wait_timed_out_; }
    // The script's keys are all read: every wait for a key takes Esc from now on.
    bool keys_ended() const { return keys_ended_; }

    // --- PortWait (also the machine's own writes that can block) ------------------------------
    bool wait_writable(int fd, int timeout_ms) override;
    bool keep_waiting() override;
    // --- OutputRoom: the terminal's own writes ---------------------------------------------------
    // Waits until `fd` can take output; false at once when an ending signal has come (the
    // program ends, and what it still had to show is not waited for). Never ends the program.
    bool wait_for_room(int fd) override;

    // The closing wait: one wait for the terminal's input (an answer still expected) until the
    // steady clock's `until_ms`, keys read meanwhile kept. False when the time is up or the
    // terminal is gone; a signal ends the wait too (endings_taken() tells whether it was an
    // ending one). Never ends the program.
    bool wait_for_input_until(std::int64_t until_ms);
    // The ending signals taken so far, each one counted (also those after the first).
    int endings_taken() const { return endings_taken_; }
    // The ending signal that came (0: none), also one that came only while the program was
    // already on its way out.
    int ending_signal() const { return halt_signal_; }

private:
    // One poll of the keys, the signal pipe and `out_fd`'s room for output (when >= 0), then the
    // signals noted and the terminal's input taken; a terminal that hung up is noted as SIGHUP.
    // True when out_fd can take output. Never ends the program itself.
    bool poll_once(int out_fd, int timeout_ms);
    // The one poll behind every wait; `keys_taken` says whether the keys' descriptor was read.
    bool poll_fds(int out_fd, int timeout_ms, bool& keys_taken);
    // poll_once, then a signal or hang-up that ends the program ends it.
    bool wait_once(int out_fd, int timeout_ms);
    // Signals caught become keys (SIGINT), a stop, a repaint or the pending halt; while the
    // listener is not to be called (quiet_) the stop and repaint wait for the next wait.
    void note_signals();
    void take_input();  // the keys queued; a hang-up becomes the pending halt (SIGHUP)
    // What a quiet wait took, handed to the listener now.
    void hand_over();
    // The keys read (take_ready when poll said so), a hang-up noted as take_input does.
    void keys_taken(bool alive);
    void end_of_keys();  // the script's input has ended: what waited for more bytes is decided

    SignalPipe& signals_;
    TerminalInput* input_ = nullptr;  // none before start: nothing to wait for
    WaitListener* listener_ = nullptr;
    int keys_fd_ = -1;
    bool keys_end_ = false;
    int hangup_fd_ = -1;
    bool keys_ended_ = false;
    bool keys_gone_ = false;  // the terminal the keys came from hung up
    bool last_wait_timed_out_ = false;
    int halt_signal_ = 0;  // an ending signal caught: the program ends at its next wait
    int endings_taken_ = 0;
    // A wait that hands nothing to the listener, and what it left for the listener.
    bool quiet_ = false;
    bool held_stop_ = false, held_continued_ = false, held_resized_ = false, held_keys_ = false;
};

}  // namespace platform::terminal
