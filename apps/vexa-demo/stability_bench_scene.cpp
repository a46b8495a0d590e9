/*
 * Builds the stability bench's scene in two layers: a base of ground, spawn point, scene manager,
 * registered cars and cameras, which other bench scenes can share, and on top of it the bench
 * object itself.
 */
#include "apps/vexa-demo/stability_bench_scene.h"

#include "apps/vexa-demo/probe_track_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoRegistryCars.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/probes/benches/VEXA_StabilityTest.h"

namespace demo_app {

// The tuning callbacks registered below hold references to the registry's entries, so the list
// from VEXA_DemoRegistryCars must outlive the registered templates.
void BuildBenchSceneBase(DemoContent& content) {
  AddProbeGround(content, kStabilityBenchSize);
  platform::GameObject* spawnPoint = platform::GameObject::Create("VEXA_SpawnPoint");
  // The ground reaches 600 m from the centre on each side, which leaves 200 m behind the spawn
  // point and 1000 m ahead of it.
  spawnPoint->transform().SetPosition({0.0f, 0.0f, -400.0f});

  platform::GameObject* manager = platform::GameObject::Create("VEXA_SceneManager");
  manager->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  // The registry's cars (resources/VEXA_DemoVehicles.json), undressed: the
  // bench drives the first, the plain demo car.
  for (const QuorvaneGames::VEXA_DemoRegistryCar& car : QuorvaneGames::VEXA_DemoRegistryCars())
    QuorvaneGames::VEXA_DemoCar::Register(car.name, QuorvaneGames::VEXA_DemoRegistryCarOptions(car, {}),
                                          [&car](platform::GameObject& root) { QuorvaneGames::VEXA_DemoRegistryCarTune(car, root); });
  AddProbeTrackCamera(kStabilityBenchSize);
}

void BuildStabilityBenchScene(DemoContent& content) {
  // The base comes first, so the spawn point and the car templates are there when the bench object
  // is made.
  BuildBenchSceneBase(content);
  platform::GameObject::Create("VEXA_StabilityTest")->AddComponent<QuorvaneGames::VEXA_StabilityTest>();
  platform::Debug::Log(
      "Scene 'StabilityBench': 1200 x 1200 m of flat open ground, the spawn point, the demo-vehicle registry, "
      "the scene manager, the player camera and the stability bench.");
}

void RegisterStabilityBenchScene(DemoContent& content) {
  // content is held by reference and must live as long as the scene can be loaded.
  platform::SceneManager::RegisterScene(kStabilityBenchScene, "Scenes/StabilityBench",
                                        [&content](platform::Scene&) { BuildStabilityBenchScene(content); });
}

}  // namespace demo_app
