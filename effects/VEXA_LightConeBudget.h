#pragma once
// VEXA_LightConeBudget: caps how many vehicles draw their fake beams and
// ground pools at once. Each vehicle whose beams could be drawn reports its
// camera distance in its late pass; at the first report of a new frame the
// reports of the last reporting frame are ranked, and the distance of the
// MaxVehicles-th nearest becomes the cutoff every vehicle of this frame
// compares with (farther hides, equal draws). Static, main thread only.

#include <array>
#include <cstdint>

namespace QuorvaneGames {

class VEXA_LightConeBudget {
 public:
  static constexpr int Capacity = 64;
  static constexpr int DefaultMaxVehicles = 8;

  // One vehicle's camera distance for the current frame; past Capacity
  // reports in a frame the rest are dropped.
  static void Report(float distance);
  static float CutoffDistance();
  static int MaxVehicles();
  // Stores max(value, 0).
  static void SetMaxVehicles(int value);
  static int CandidateCount();
  // Forgets the reports and the cutoff; MaxVehicles stays.
  static void Reset();
  // Process start (registered with the static resets): also MaxVehicles = 8.
  static void ResetStatics();
};

}  // namespace QuorvaneGames
