/*
 * Sums the gaps between looks at a monotonic clock, each gap bounded.
 */
#include "host/lpt1/running_time.h"

#include <algorithm>

#include "host/steady_clock.h"

namespace platform::lpt1 {

RunningTime::RunningTime() : last_(MonotonicMilliseconds()) {}

std::int64_t RunningTime::elapsed() {
    const std::int64_t now = MonotonicMilliseconds();
    // A gap of 5000 ms adds 400; the rest is dropped, as last_ moves to now.
    counted_ += std::clamp<std::int64_t>(now - last_, 0, kMostStepMs);
    last_ = now;
    return counted_;
}

void RunningTime::skip() { last_ = MonotonicMilliseconds(); }

}  // namespace platform::lpt1
