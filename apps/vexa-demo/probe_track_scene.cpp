#include "apps/vexa-demo/probe_track_scene.h"

#include <string>

#include "core/scene/VEXA_SceneManager.h"
#include "core/vehicle/VEXA_CarController.h"
#include "demo/VEXA_DemoCar.h"
#include "drivers/cameras/VEXA_Camera.h"
#include "platform/app/debug.h"
#include "platform/app/text_format.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/render/camera.h"
#include "platform/render/camera_pipeline_data.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"

namespace demo_app {
namespace {

using platform::GameObject;
using platform::Vector3;

constexpr int kProbeTrackTiles = 4;  // ground colliders along each side

}  // namespace

void AddProbeGround(DemoContent& content, float size) {
  const platform::Color sky(0.60f, 0.72f, 0.86f);
  AddSkyAndSun(sky);

  // The ground: one drawn plane (the demo's 400 m plane, scaled) over a grid
  // of flat box colliders, their tops at y = 0.
  AddShape("Ground", content.ground.get(), content.Ground(), {}, {}, {size / 400.0f, 1.0f, size / 400.0f});
  const float tile = size / static_cast<float>(kProbeTrackTiles);
  for (int x = 0; x < kProbeTrackTiles; ++x)
    for (int z = 0; z < kProbeTrackTiles; ++z) {
      GameObject* part = GameObject::Create("Ground Collider");
      part->transform().SetPosition({(static_cast<float>(x) + 0.5f) * tile - size * 0.5f, -0.5f,
                                     (static_cast<float>(z) + 0.5f) * tile - size * 0.5f});
      part->AddComponent<platform::BoxCollider>()->SetSize({tile, 1.0f, tile});
    }
}

void AddProbeTrackCamera(float farClip) {
  GameObject* rig = GameObject::Create("VEXA_Camera");
  rig->transform().SetPosition({0.0f, 3.0f, -8.0f});
  GameObject* pivot = GameObject::Create("Pivot", &rig->transform());
  GameObject* render = GameObject::Create("Main Camera", &pivot->transform());
  render->SetTag("MainCamera");
  auto* camera = render->AddComponent<platform::Camera>();
  camera->SetFarClipPlane(farClip);
  render->AddComponent<platform::CameraPipelineData>();
  render->AddComponent<platform::AudioListener>();  // the probes listen from the player camera
  rig->AddComponent<QuorvaneGames::VEXA_Camera>();
}

void BuildProbeTrackScene(DemoContent& content) {
  AddProbeGround(content, kProbeTrackSize);

  const Vector3 spawn(0.0f, 0.5f, 0.0f);
  GameObject* spawnPoint = GameObject::Create("VEXA_SpawnPoint");
  spawnPoint->transform().SetPosition(spawn);

  GameObject* manager = GameObject::Create("VEXA_SceneManager");
  manager->AddComponent<QuorvaneGames::VEXA_SceneManager>();

  QuorvaneGames::VEXA_DemoCar::Register(QuorvaneGames::VEXA_DemoCar::TemplateName);
  QuorvaneGames::VEXA_CarController* car =
      QuorvaneGames::VEXA_DemoCar::Spawn(QuorvaneGames::VEXA_DemoCar::TemplateName, spawn);
  AddProbeTrackCamera(kProbeTrackSize);
  platform::Debug::Log("Scene 'ProbeTrack': " + platform::FormatFloat(kProbeTrackSize) + " x " +
                       platform::FormatFloat(kProbeTrackSize) + " m of flat open ground, the spawn point, the demo car '" +
                       (car != nullptr ? car->gameObject().name() : std::string("none")) +
                       "' with its sound as the player vehicle, the scene manager and the player camera.");
}

void RegisterProbeTrackScene(DemoContent& content) {
  platform::SceneManager::RegisterScene(kProbeTrackScene, "Scenes/ProbeTrack",
                                        [&content](platform::Scene&) { BuildProbeTrackScene(content); });
}

}  // namespace demo_app
