#pragma once
// "StabilityBench": the stability bench's scene. Flat open ground of
// 1200 x 1200 m (room for the run-ups to 120 km/h, 6 s of coasting on a
// circle and a lane change at 70 km/h), the spawn point "VEXA_SpawnPoint"
// 400 m behind the centre facing +z, the demo-vehicle registry with the demo
// car, the scene manager, the player camera and the main camera, and the
// bench (VEXA_StabilityTest) on its own object. The bench spawns the
// registry's selected car as the player vehicle when the scene starts; its
// panel runs the tests.

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

inline constexpr const char* kStabilityBenchScene = "StabilityBench";
inline constexpr float kStabilityBenchSize = 1200.0f;  // m, each side of the square ground

// What every bench scene holds but its bench: the ground, the spawn point,
// the scene manager, the demo-vehicle registry's demo car and the cameras.
void BuildBenchSceneBase(DemoContent& content);

void BuildStabilityBenchScene(DemoContent& content);

// Registers the scene with the current runtime.
void RegisterStabilityBenchScene(DemoContent& content);

}  // namespace demo_app
