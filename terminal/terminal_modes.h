// The terminal's modes while the program runs, and the strings that set and clear them, put
// together once at start from the terminal's terminfo strings, so every way out, a signal
// handler's too, can write them without asking terminfo again:
// - keypad transmit (smkx / rmkx), which the key sequences of terminfo are given for;
// - bracketed paste (BE / BD), where the entry has it, so a paste arrives marked as one;
// - the alternate screen (smcup / rmcup), which the screen output enters and leaves
//   (terminal_output.h); held here to leave it on a crash.
#pragma once

#include <string>
#include <string_view>

#include "terminal/key_sequences.h"
#include "terminal/terminal_strings.h"

namespace platform::terminal {

class TerminalModes {
public:
    // `strings` are the terminal's strings (ReadTerminalStrings); BE and BD come from
    // `capability` (tigetstr once setupterm has run).
    void prepare(const TerminalStrings& strings, CapabilityLookup capability);

    std::string_view input_on() const { return input_on_; }    // smkx BE
    std::string_view input_off() const { return input_off_; }  // BD rmkx
    // Everything back as a shell expects it, for a crash: BD rmkx sgr0 rmacs cnorm rmcup.
    std::string_view crash_exit() const { return crash_exit_; }

private:
    std::string input_on_, input_off_, crash_exit_;
};

}  // namespace platform::terminal
