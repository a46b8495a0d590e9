/*
 * Reads the steady clock in nanoseconds, so Frequency() is 1,000,000,000.
 */
#include "vexa/platform/app/clock.h"

#include <chrono>

namespace platform {

namespace {
using SteadyTicks = std::chrono::duration<std::int64_t, std::nano>;
}

std::int64_t Clock::Timestamp() {
  return std::chrono::duration_cast<SteadyTicks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::int64_t Clock::Frequency() { return SteadyTicks::period::den / SteadyTicks::period::num; }

double Clock::SecondsBetween(std::int64_t start, std::int64_t end) {
  // Subtracting as integers first keeps large timestamps exact; the result is negative when end
  // precedes start.
  return static_cast<double>(end - start) / static_cast<double>(Frequency());
}

}  // namespace platform
