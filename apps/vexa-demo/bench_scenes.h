#pragma once
// "ESPBench" and "BehaviorBench": the scenes of the ESP bench
// (VEXA_ESPDetailedTest) and the behaviour bench (VEXA_BehaviorTest). Each
// holds what the StabilityBench scene holds but its bench (the flat open
// ground of 1200 x 1200 m, the spawn point "VEXA_SpawnPoint", the
// demo-vehicle registry with the demo car, the scene manager and the
// cameras) and its own bench on an object of the bench's name. The bench
// spawns the registry's selected car as the player vehicle when the scene
// starts; its panel drives it.

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

inline constexpr const char* kEspBenchScene = "ESPBench";
inline constexpr const char* kBehaviorBenchScene = "BehaviorBench";

void BuildEspBenchScene(DemoContent& content);
void BuildBehaviorBenchScene(DemoContent& content);

// Registers both scenes with the current runtime.
void RegisterEspAndBehaviorBenchScenes(DemoContent& content);

}  // namespace demo_app
