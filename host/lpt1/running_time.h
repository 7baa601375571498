// The time a print has waited on its server, as the program lived it: time while the process was
// stopped (Ctrl-Z, SIGSTOP) does not count, so a user who suspends a print and resumes it later
// finds the server's bound where it left it. A waiter looks at the clock at least every slice of
// its wait; each look adds the time since the last one, but never more than kMostStepMs: a longer
// gap is time the process did not run. A wait that is told a pause (a child known to be stopped)
// adds nothing for it.
#pragma once

#include <cstdint>

namespace platform::lpt1 {

class RunningTime {
public:
    static constexpr std::int64_t kMostStepMs = 400;

    RunningTime();
    // The time counted so far, the time since the last look added.
    std::int64_t elapsed();
    // The time since the last look is not counted (it was spent stopped).
    void skip();

private:
    std::int64_t last_;
    std::int64_t counted_ = 0;
};

}  // namespace platform::lpt1
