// Costs of the open chassis rig's linkage kinematics, run every frame per
// shown rig (the rack solve and both front uprights), and of its geometry
// validation, run once at set-up.
#include <benchmark/benchmark.h>

#include "vexa/effects/VEXA_OpenChassisRig.h"

namespace {

using QuorvaneGames::VEXA_OpenChassisRig;

void BM_SolveRack(benchmark::State& state) {
  const VEXA_OpenChassisRig::Geometry g;
  float angle = -28.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VEXA_OpenChassisRig::SolveRack(g, angle));
    angle = angle > 28.0f ? -28.0f : angle + 0.7f;
  }
}
BENCHMARK(BM_SolveRack);

// One frame's front linkage: the rack, then each side's upright and yaw.
void BM_FrontLinkageFrame(benchmark::State& state) {
  const VEXA_OpenChassisRig::Geometry g;
  float angle = -20.0f;
  float travel = -0.06f;
  for (auto _ : state) {
    const float rack = VEXA_OpenChassisRig::SolveRack(g, angle);
    for (int side : {-1, 1}) {
      benchmark::DoNotOptimize(VEXA_OpenChassisRig::FrontKnuckle(g, side, travel));
      benchmark::DoNotOptimize(VEXA_OpenChassisRig::SolveSteer(g, side, travel, rack));
    }
    angle = angle > 20.0f ? -20.0f : angle + 0.9f;
    travel = travel > 0.06f ? -0.06f : travel + 0.01f;
  }
}
BENCHMARK(BM_FrontLinkageFrame);

void BM_ValidateGeometry(benchmark::State& state) {
  const VEXA_OpenChassisRig::Geometry g;
  for (auto _ : state) benchmark::DoNotOptimize(VEXA_OpenChassisRig::ValidateGeometry(g));
}
BENCHMARK(BM_ValidateGeometry);

}  // namespace
