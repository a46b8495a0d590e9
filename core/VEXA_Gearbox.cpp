/*
 * Works out gear ratios from the ratio table and the gear state, giving 0 for an empty table.
 */
#include "core/VEXA_Gearbox.h"

#include <algorithm>

namespace QuorvaneGames {

void VEXA_Gearbox::Reload() {}

float VEXA_Gearbox::CurrentGearRatio() const {
  if (gearRatios.empty()) return 0.0f;
  if (IsInReverseGear()) return -ReverseGearRatio();
  const int last = static_cast<int>(gearRatios.size()) - 1;
  // Out-of-range gears use the nearest end: with six ratios, currentGear 9 reads index 5.
  return gearRatios[static_cast<std::size_t>(std::clamp(currentGear, 0, last))];
}

float VEXA_Gearbox::ReverseGearRatio() const {
  if (useDedicatedReverseRatio && reverseGearRatio > 0.0f) return reverseGearRatio;
  return gearRatios.empty() ? 0.0f : gearRatios.front();
}

float VEXA_Gearbox::LastForwardGearRatio() const { return gearRatios.empty() ? 0.0f : gearRatios.back(); }

}  // namespace QuorvaneGames
