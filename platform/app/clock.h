#pragma once
// The high-resolution clock: a steady tick count for measuring spans of real
// time (never goes back, unaffected by changes of the wall clock).

#include <cstdint>

namespace platform {

class Clock {
 public:
  // Ticks since an arbitrary fixed point in the past.
  static std::int64_t Timestamp();
  // Ticks per second.
  static std::int64_t Frequency();
  // The span between two timestamps in seconds.
  static double SecondsBetween(std::int64_t start, std::int64_t end);
};

}  // namespace platform
