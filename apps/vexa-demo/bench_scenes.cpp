/*
 * Builds two test scenes that share one base and differ in the bench component placed on top.
 * Registration stores a callback for each scene, which builds it when the scene is loaded.
 */
#include "apps/vexa-demo/bench_scenes.h"

#include "apps/vexa-demo/stability_bench_scene.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/probes/benches/VEXA_BehaviorTest.h"
#include "vexa/probes/benches/VEXA_ESPDetailedTest.h"

namespace demo_app {

void BuildEspBenchScene(DemoContent& content) {
  // The base supplies the ground, spawn point and car registry that the bench works with.
  BuildBenchSceneBase(content);
  platform::GameObject::Create("VEXA_ESPDetailedTest")->AddComponent<QuorvaneGames::VEXA_ESPDetailedTest>();
  platform::Debug::Log(
      "Scene 'ESPBench': 1200 x 1200 m of flat open ground, the spawn point, the demo-vehicle registry, "
      "the scene manager, the player camera and the ESP bench.");
}

void BuildBehaviorBenchScene(DemoContent& content) {
  BuildBenchSceneBase(content);
  auto* bench = platform::GameObject::Create("VEXA_BehaviorTest")->AddComponent<QuorvaneGames::VEXA_BehaviorTest>();
  // The scene's bench starts on the registry's first car, the demo's sedan,
  // on which the shipped "Race" and "Drift" presets are tuned.
  bench->selectedVehicleIndex = 0;
  platform::Debug::Log(
      "Scene 'BehaviorBench': 1200 x 1200 m of flat open ground, the spawn point, the demo-vehicle registry, "
      "the scene manager, the player camera and the behaviour bench.");
}

// Both callbacks hold `content` by reference, so it must stay alive for as long as either scene
// can be loaded.
void RegisterEspAndBehaviorBenchScenes(DemoContent& content) {
  platform::SceneManager::RegisterScene(kEspBenchScene, "Scenes/ESPBench",
                                        [&content](platform::Scene&) { BuildEspBenchScene(content); });
  platform::SceneManager::RegisterScene(kBehaviorBenchScene, "Scenes/BehaviorBench",
                                        [&content](platform::Scene&) { BuildBehaviorBenchScene(content); });
}

}  // namespace demo_app
