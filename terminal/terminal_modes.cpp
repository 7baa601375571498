// The terminal's modes and the strings that set and clear them.
#include "terminal/terminal_modes.h"

namespace platform::terminal {

void TerminalModes::prepare(const TerminalStrings& strings, CapabilityLookup capability) {
    input_on_ = strings.smkx + PlainCap(capability("BE"));
    input_off_ = PlainCap(capability("BD")) + strings.rmkx;
    crash_exit_ = input_off_ + strings.sgr0 + strings.rmacs + strings.cnorm + strings.rmcup;
}

}  // namespace platform::terminal
