#include "apps/vexa-demo/probe_track_scene.h"

#include <string>

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "apps/vexa-demo/replay_panel.h"

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/demo/VEXA_DemoHud.h"
#include "vexa/demo/VEXA_RepairStation.h"
#include "vexa/demo/VEXA_Teleporter.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/camera_pipeline_data.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"

namespace demo_app {
namespace {

using platform::GameObject;
using platform::Vector3;

constexpr int kProbeTrackTiles = 4;  // ground colliders along each side
// Far from the spawn point and from anything the probes drive into or build.
const Vector3 kProbeTrackParkedCar(-120.0f, 0.5f, -120.0f);
constexpr const char* kProbeTrackSedanName = "Sedan";

// A trigger volume on the ground at `position` carrying the component T.
template <class T>
void AddProbeTrackVolume(const char* name, Vector3 position) {
  GameObject* volume = GameObject::Create(name);
  volume->transform().SetPosition(position);
  auto* box = volume->AddComponent<platform::BoxCollider>();
  box->SetSize({6.0f, 3.0f, 6.0f});
  box->SetIsTrigger(true);
  volume->AddComponent<T>();
}

// The probes' second car: the demo car with a longer, lower, heavier body
// and its own paint, listed in the loaded demo-vehicle registry for this
// scene only (the shipped registry, and so the other scenes' menus, never
// name it).
void RegisterProbeTrackSedan(DemoContent& content) {
  QuorvaneGames::VEXA_DemoCarOptions options;
  options.mass = 1450.0f;
  options.bodySize = {1.85f, 0.62f, 4.7f};
  options.wheelbase = 2.8f;
  platform::Material* paint = content.Paint({0.15f, 0.30f, 0.75f});
  QuorvaneGames::VEXA_DemoCar::Register(kProbeTrackSedanName, options, [options, paint](GameObject& root) {
    QuorvaneGames::VEXA_DemoCarBody::AddBody(root, options, paint);
    QuorvaneGames::VEXA_DemoCarBody::AddDamage(root);
  });
  QuorvaneGames::VEXA_DemoVehicles* registry = QuorvaneGames::VEXA_DemoVehicles::Instance();
  if (registry == nullptr) return;
  for (const platform::TemplateRef& entry : registry->vehicles)
    if (entry.name() == kProbeTrackSedanName) return;
  registry->vehicles.emplace_back(std::string(kProbeTrackSedanName));
}

// The heads-up canvas: the event system, the modern dashboard (its settings
// page, gear buttons and recorder indicators) and the replay panel in both
// layouts, which also hides the gear-up button while a replay plays.
void AddProbeTrackHud() {
  GameObject* eventSystem = GameObject::Create("EventSystem");
  eventSystem->AddComponent<platform::EventSystem>();
  eventSystem->AddComponent<platform::PointerInputModule>();
  GameObject* uiCanvas = GameObject::Create("VEXA UI Canvas");
  uiCanvas->AddComponent<platform::Canvas>();
  QuorvaneGames::VEXA_UI_ModernDashboard* ui = QuorvaneGames::VEXA_DemoHud::Build(*uiCanvas, nullptr);
  const GameObject* dashboard = ui != nullptr ? ui->dashboard.get() : nullptr;
  const platform::Transform* hudCanvas = dashboard != nullptr ? dashboard->transform().parent() : nullptr;
  if (hudCanvas == nullptr) return;
  QuorvaneGames::VEXA_UI_ReplayPanel* panel = AddReplayPanel(hudCanvas->gameObject(), *ui);
  if (GameObject* gearUp = ui->gearUpButton.get(); gearUp != nullptr && panel != nullptr) {
    gearUp->SetName("GearUpButton");
    panel->hideWhileReplaying.emplace_back(gearUp);
  }
}

// The probe car with detachable panels: the demo car with its hinged,
// detachable hood, its sound (crash clips included) and its damage module,
// registered under the key the replay probe's broken-part and prop-purge
// gates look up, and listed in the loaded demo-vehicle registry for this
// scene only (the shipped registry, and so the menus, never name it).
void RegisterProbeTrackPartCar(DemoContent& content) {
  constexpr const char* kPartCarKey = "M3_E46";
  QuorvaneGames::VEXA_DemoCarOptions options;
  options.hood = true;
  platform::Material* paint = content.Paint({0.20f, 0.55f, 0.25f});
  QuorvaneGames::VEXA_DemoCar::Register(kPartCarKey, options, [options, paint](GameObject& root) {
    QuorvaneGames::VEXA_DemoCarBody::AddBody(root, options, paint);
    QuorvaneGames::VEXA_DemoCarBody::AddDamage(root);
  });
  QuorvaneGames::VEXA_DemoVehicles* registry = QuorvaneGames::VEXA_DemoVehicles::Instance();
  if (registry == nullptr) return;
  for (const platform::TemplateRef& entry : registry->vehicles)
    if (entry.name() == kPartCarKey) return;
  registry->vehicles.emplace_back(std::string(kPartCarKey));
}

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

  // The demo car with its dentable body, its damage module with its
  // deformation solver, its hood and its hood and wheel camera mounts; the
  // damage dressing gives it the damage mechanics (engine zone, staged
  // deflation, leak, fire).
  QuorvaneGames::VEXA_DemoCarOptions carOptions;
  carOptions.hood = true;
  carOptions.presentation = true;  // its level-of-detail component, for the replay probe's skid-mark gate
  platform::Material* paint = content.Paint({0.85f, 0.12f, 0.10f});
  QuorvaneGames::VEXA_DemoCar::Register(QuorvaneGames::VEXA_DemoCar::TemplateName, carOptions,
                                        [carOptions, paint](GameObject& root) {
                                          QuorvaneGames::VEXA_DemoCarBody::AddBody(root, carOptions, paint);
                                          QuorvaneGames::VEXA_DemoCarBody::AddDeformationSolver(
                                              *QuorvaneGames::VEXA_DemoCarBody::AddDamage(root), false);
                                          QuorvaneGames::VEXA_DemoCarBody::AddCameraMounts(root, carOptions);
                                        });
  RegisterProbeTrackSedan(content);
  RegisterProbeTrackPartCar(content);
  QuorvaneGames::VEXA_CarController* car =
      QuorvaneGames::VEXA_DemoCar::Spawn(QuorvaneGames::VEXA_DemoCar::TemplateName, spawn);
  // A second demo car parked off to the side, never the player: the
  // crash-camera probe's non-player vehicle. And the crash camera itself.
  // It has a name of its own, so a replay clip matches its vehicles to the
  // two cars by name and the only live car named like the demo template is
  // the player.
  if (QuorvaneGames::VEXA_CarController* parked = QuorvaneGames::VEXA_DemoCar::Spawn(
          QuorvaneGames::VEXA_DemoCar::TemplateName, kProbeTrackParkedCar)) {
    parked->neverAutoRegister = true;
    parked->gameObject().SetName(kProbeTrackParkedCarName);
  }
  AddProbeTrackCamera(kProbeTrackSize);
  // A repair station and a teleporter, far from the spawn point and the
  // lanes beside it.
  AddProbeTrackVolume<QuorvaneGames::VEXA_RepairStation>("VEXA_RepairStation", {-60.0f, 1.5f, 60.0f});
  AddProbeTrackVolume<QuorvaneGames::VEXA_Teleporter>("VEXA_Teleporter", {60.0f, 1.5f, 60.0f});
  QuorvaneGames::VEXA_CrashCamera::Instance();
  AddProbeTrackHud();
  platform::Debug::Log("Scene 'ProbeTrack': " + platform::FormatFloat(kProbeTrackSize) + " x " +
                       platform::FormatFloat(kProbeTrackSize) + " m of flat open ground, the spawn point, the demo car '" +
                       (car != nullptr ? car->gameObject().name() : std::string("none")) +
                       "' with its sound, body, damage, deformation solver, hood, level of detail and camera mounts as the player vehicle, a second demo car parked at " +
                       platform::FormatVector(kProbeTrackParkedCar) +
                       ", the probes' second car template 'Sedan', the probe car with detachable panels, the scene manager, the player camera, the crash camera, a repair station, a teleporter and the heads-up canvas with the dashboard and the replay panel.");
}

void RegisterProbeTrackScene(DemoContent& content) {
  platform::SceneManager::RegisterScene(kProbeTrackScene, "Scenes/ProbeTrack",
                                        [&content](platform::Scene&) { BuildProbeTrackScene(content); });
}

}  // namespace demo_app
