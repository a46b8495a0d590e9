#include "vexa/ui/VEXA_UIFormat.h"

#include <cmath>

namespace QuorvaneGames::ui_format {

long long RoundHalfEven(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = 9.0e18;
  if (value > kLimit) return static_cast<long long>(kLimit);
  if (value < -kLimit) return -static_cast<long long>(kLimit);
  // The floating-point environment's default rounding is to nearest, ties
  // to even; it is set explicitly nowhere, so spell the rule out.
  const double floor = std::floor(value);
  const double fraction = value - floor;
  double rounded = floor;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1.0;
  return static_cast<long long>(rounded);
}

std::string Whole(double value) { return std::to_string(RoundHalfEven(value)); }

}  // namespace QuorvaneGames::ui_format
