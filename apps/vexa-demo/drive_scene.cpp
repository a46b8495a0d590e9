#include "apps/vexa-demo/drive_scene.h"

#include "apps/vexa-demo/ai_route.h"
#include "apps/vexa-demo/customization_bay.h"
#include "apps/vexa-demo/hud.h"
#include "apps/vexa-demo/layout_editor.h"
#include "apps/vexa-demo/parked_trailer.h"
#include "apps/vexa-demo/parked_police.h"
#include "apps/vexa-demo/touch_controls.h"
#include "apps/vexa-demo/input_debugger.h"

#include <array>
#include <functional>
#include <string>
#include <utility>

#include "apps/vexa-demo/car_effects.h"
#include "apps/vexa-demo/audio_log.h"
#include "apps/vexa-demo/dent_log.h"
#include "apps/vexa-demo/replay_log.h"
#include "vexa/core/VEXA.h"

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CinematicCamera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_FixedCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/camera_pipeline_data.h"
#include "vexa/platform/runtime/runtime.h"

namespace demo_app {

// Stands in for an on-screen drag panel: while the right mouse button is
// held, moving the mouse drags the player camera's look-around.
class MouseDragLook : public platform::Behaviour {
  PLATFORM_TYPE(MouseDragLook, platform::Behaviour, "Demo.MouseDragLook", 10)

 public:
  MouseDragLook() = default;
  MouseDragLook(const MouseDragLook&) = default;

 protected:
  void Update() override {
    platform::Mouse* mouse = platform::Mouse::current();
    auto* camera = GetComponent<QuorvaneGames::VEXA_Camera>();
    if (mouse != nullptr && camera != nullptr && mouse->rightButton().isPressed())
      camera->OnDrag(mouse->delta().ReadVector2());
  }
};

// Photo mode from the keyboard: P enters and leaves it, M cycles its camera
// mode, F12 captures a photo. A key counts once per press, also one already
// held when the scene starts.
class PhotoKeys : public platform::Behaviour {
  PLATFORM_TYPE(PhotoKeys, platform::Behaviour, "Demo.PhotoKeys", 10)

 public:
  PhotoKeys() = default;
  PhotoKeys(const PhotoKeys&) = default;

 protected:
  void Update() override {
    platform::Keyboard* keys = platform::Keyboard::current();
    if (keys == nullptr) return;
    QuorvaneGames::VEXA_PhotoMode* photo = QuorvaneGames::VEXA_PhotoMode::Instance();
    if (Pressed(*keys, platform::Key::P, 0)) {
      if (photo->InPhotoMode())
        QuorvaneGames::VEXA::ExitPhotoMode();
      else
        QuorvaneGames::VEXA::EnterPhotoMode();
    }
    if (Pressed(*keys, platform::Key::M, 1)) QuorvaneGames::VEXA::CyclePhotoCameraMode();
    if (Pressed(*keys, platform::Key::F12, 2) && photo->InPhotoMode()) QuorvaneGames::VEXA::CapturePhoto();
  }

 private:
  bool Pressed(const platform::Keyboard& keys, platform::Key key, int slot) {
    const bool down = keys[key].isPressed();
    const bool pressed = down && !held_[static_cast<std::size_t>(slot)];
    held_[static_cast<std::size_t>(slot)] = down;
    return pressed;
  }
  std::array<bool, 3> held_{};
};

bool g_runEnded = false;

// Logs the crash camera's shots: the start with the car and the impact point,
// the end with the reason the shot ended; a shot still running when the run
// ends (the camera is torn down with the scene) is said to be cut short by it,
// one ended by another writer of the clock (a replay, photo mode) by that.
class CrashShotLog : public platform::Behaviour {
  PLATFORM_TYPE(CrashShotLog, platform::Behaviour, "Demo.CrashShotLog", 0)

 public:
  CrashShotLog() = default;
  CrashShotLog(const CrashShotLog&) = default;

 protected:
  void OnEnable() override {
    QuorvaneGames::VEXA_Events::OnVEXACrashCamStarted.Subscribe(this, &CrashShotLog::Started);
    QuorvaneGames::VEXA_Events::OnVEXACrashCamEnded.Subscribe(this, &CrashShotLog::Ended);
  }
  void OnDisable() override {
    QuorvaneGames::VEXA_Events::OnVEXACrashCamStarted.Unsubscribe(this, &CrashShotLog::Started);
    QuorvaneGames::VEXA_Events::OnVEXACrashCamEnded.Unsubscribe(this, &CrashShotLog::Ended);
  }

 private:
  void Started(QuorvaneGames::VEXA_CarController* car, platform::Vector3 point) {
    platform::Debug::Log("Crash camera: shot started on '" + (car != nullptr ? car->gameObject().name() : "") +
                         "' at " + platform::FormatVector(point));
  }
  void Ended(QuorvaneGames::VEXA_CarController*) {
    const QuorvaneGames::VEXA_CrashCamera* crash = QuorvaneGames::VEXA_CrashCamera::Existing();
    std::string reason = crash != nullptr ? crash->LastExitReason() : "";
    if (g_runEnded)
      reason = "the run ended mid-shot";
    else if (reason.empty())
      reason = "the clock was taken over mid-shot";
    platform::Debug::Log("Crash camera: shot ended (" + reason + ")");
  }
};

// Puts a vehicle that fell below the world back at its spawn point, at rest.
class FallRespawn : public platform::Behaviour {
  PLATFORM_TYPE(FallRespawn, platform::Behaviour, "Demo.FallRespawn", 10)

 public:
  static constexpr float kFloor = -50.0f;  // m; below it a vehicle has left the world

  FallRespawn() = default;
  FallRespawn(const FallRespawn&) = default;

  platform::Ref<QuorvaneGames::VEXA_CarController> vehicle;
  platform::Vector3 spawnPosition;
  platform::Quaternion spawnRotation = platform::Quaternion::identity();

 protected:
  void FixedUpdate() override {
    QuorvaneGames::VEXA_CarController* car = vehicle.get();
    if (car == nullptr || car->transform().position().y >= kFloor) return;
    if (auto* body = car->GetComponent<platform::Rigidbody>()) {
      body->SetVelocity(platform::Vector3::zero());
      body->SetAngularVelocity(platform::Vector3::zero());
      body->SetPosition(spawnPosition);
      body->SetRotation(spawnRotation);
    }
    car->transform().SetPositionAndRotation(spawnPosition, spawnRotation);
    platform::Debug::Log("Demo: the player vehicle fell below the world; it is back at the start.", car);
  }
};

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector3;

const Color kSky(0.53f, 0.70f, 0.90f);
const Color kDriveCarPaint(0.85f, 0.12f, 0.10f);
constexpr float kGroundSize = 400.0f;   // m, square
constexpr float kBankHeight = 4.0f;     // m
constexpr float kBankThickness = 4.0f;  // m, inside the ground's edge

// A drawn box with a collider of its size; with a mass it is pushed around.
GameObject* AddBox(DemoContent& content, const char* name, Color color, Vector3 position, Vector3 euler, Vector3 size,
                   float mass = 0.0f) {
  GameObject* box = AddShape(name, content.box.get(), content.Paint(color), position, euler, size);
  box->AddComponent<platform::BoxCollider>();
  if (mass > 0.0f) box->AddComponent<platform::Rigidbody>()->SetMass(mass);
  return box;
}

// The demo car's bodywork (its cabin included, shaped to the options' body)
// in the paint and camera mounts, added to its template (the car brings its
// own tyres).
void DressCar(DemoContent& content, GameObject& root, const QuorvaneGames::VEXA_DemoCarOptions& size, Color paint) {
  QuorvaneGames::VEXA_DemoCarBody::AddBody(root, size, content.Paint(paint));
  QuorvaneGames::VEXA_DemoCarBody::AddDamage(root);
  AddCarParticles(root);
  QuorvaneGames::VEXA_DemoCarBody::AddCameraMounts(root, size);
}

}  // namespace

QuorvaneGames::VEXA_DemoCarOptions DriveCarOptions() {
  // The player's car leans its body and cabin in turns and carries a hood panel.
  QuorvaneGames::VEXA_DemoCarOptions carOptions;
  carOptions.bodyTilt = true;
  carOptions.hood = true;
  carOptions.mechanics = true;  // brake calipers and a driver figure
  carOptions.presentation = true;  // wheel blur, level of detail, in-car dashboard
  return carOptions;
}

void RegisterDressedCar(DemoContent& content, const std::string& name, const QuorvaneGames::VEXA_DemoCarOptions& options,
                        Color paint, std::function<void(GameObject& root)> extra) {
  QuorvaneGames::VEXA_DemoCar::Register(name, options,
                                        [&content, options, paint, extra = std::move(extra)](GameObject& root) {
                                          DressCar(content, root, options, paint);
                                          if (extra) extra(root);
                                        });
}

void RegisterDriveCar(DemoContent& content, std::function<void(GameObject& root)> extra) {
  RegisterDressedCar(content, QuorvaneGames::VEXA_DemoCar::TemplateName, DriveCarOptions(), kDriveCarPaint,
                     std::move(extra));
}

void AddPlayerCamera() {
  GameObject* rig = GameObject::Create("VEXA_Camera");
  rig->transform().SetPosition({0.0f, 3.0f, -8.0f});
  GameObject* render = GameObject::Create("Main Camera", &rig->transform());
  render->SetTag("MainCamera");
  auto* camera = render->AddComponent<platform::Camera>();
  camera->SetClearFlags(platform::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(kSky);
  camera->SetFarClipPlane(600.0f);
  render->AddComponent<platform::CameraPipelineData>();
  render->AddComponent<platform::AudioListener>();  // the scene is heard from the player camera
  rig->AddComponent<QuorvaneGames::VEXA_Camera>();
  rig->AddComponent<MouseDragLook>();
}

void AddDriveArea(DemoContent& content) {
  AddSkyAndSun(kSky);

  GameObject* ground = AddShape("Ground", content.ground.get(), content.Ground(), {}, {}, Vector3::one());
  auto* groundCollider = ground->AddComponent<platform::BoxCollider>();
  groundCollider->SetSize({kGroundSize, 1.0f, kGroundSize});
  groundCollider->SetCenter({0.0f, -0.5f, 0.0f});

  // Banks along the edge of the ground: the drive area is closed, so a car
  // held at full throttle ends against a bank instead of falling off the world.
  const Color bank(0.45f, 0.40f, 0.34f);
  const float edge = kGroundSize * 0.5f - kBankThickness * 0.5f;
  const Vector3 alongX(kGroundSize, kBankHeight, kBankThickness);
  const Vector3 alongZ(kBankThickness, kBankHeight, kGroundSize);
  AddBox(content, "Bank (north)", bank, {0.0f, kBankHeight * 0.5f, edge}, {}, alongX);
  AddBox(content, "Bank (south)", bank, {0.0f, kBankHeight * 0.5f, -edge}, {}, alongX);
  AddBox(content, "Bank (east)", bank, {edge, kBankHeight * 0.5f, 0.0f}, {}, alongZ);
  AddBox(content, "Bank (west)", bank, {-edge, kBankHeight * 0.5f, 0.0f}, {}, alongZ);

  // Crates to hit, in a loose line along the road ahead.
  const Color crate(0.80f, 0.22f, 0.16f);
  const Color gold(0.95f, 0.75f, 0.20f);
  AddBox(content, "Crate", crate, {-3.0f, 0.5f, 30.0f}, {0.0f, 20.0f, 0.0f}, Vector3::one(), 40.0f);
  AddBox(content, "Crate (1)", gold, {2.5f, 0.75f, 45.0f}, {0.0f, -35.0f, 0.0f}, {1.5f, 1.5f, 1.5f}, 80.0f);
  AddBox(content, "Crate (2)", crate, {-1.0f, 0.5f, 60.0f}, {}, Vector3::one(), 40.0f);
  AddBox(content, "Crate (3)", gold, {0.0f, 1.5f, 60.0f}, {0.0f, 45.0f, 0.0f}, Vector3::one(), 40.0f);
  AddBox(content, "Wall", {0.20f, 0.45f, 0.85f}, {25.0f, 1.0f, 20.0f}, {0.0f, 90.0f, 0.0f}, {12.0f, 2.0f, 1.0f});

  // Ramps: a gentle one straight ahead and a steeper one to the left.
  const Color concrete(0.60f, 0.60f, 0.62f);
  AddBox(content, "Ramp", concrete, {0.0f, 0.6f, 90.0f}, {-10.0f, 0.0f, 0.0f}, {6.0f, 0.4f, 10.0f});
  AddBox(content, "Ramp (1)", concrete, {-30.0f, 1.0f, 40.0f}, {-18.0f, 0.0f, 0.0f}, {5.0f, 0.4f, 8.0f});

  // The roadside camera stands beside the start; the cinematic rig finds its place itself.
  GameObject* roadside = GameObject::Create("VEXA_FixedCamera");
  roadside->transform().SetPosition({8.0f, 2.5f, 15.0f});
  roadside->AddComponent<QuorvaneGames::VEXA_FixedCamera>();
  GameObject* cinematic = GameObject::Create("VEXA_CinematicCamera");
  cinematic->AddComponent<QuorvaneGames::VEXA_CinematicCamera>();
}

void AddCrashCamera() {
  // Hard hits of the player's car get the slow-motion shot.
  GameObject* crash = GameObject::Create("VEXA_CrashCamera");
  // Wide enough that the shot shows the car around the dent: its bonnet, windscreen and wheels.
  crash->AddComponent<QuorvaneGames::VEXA_CrashCamera>()->crashFOV = 38.0f;
  crash->AddComponent<CrashShotLog>();
  crash->AddComponent<PhotoKeys>();
}

void BuildDriveScene(DemoContent& content, DriveStart start) {
  AddDriveArea(content);
  RegisterDriveCar(content);
  const bool atWall = start == DriveStart::Wall;
  Vector3 spawn = atWall ? Vector3(-50.0f, 0.5f, 20.0f) : Vector3(0.0f, 0.5f, 0.0f);
  platform::Quaternion heading =
      atWall ? platform::Quaternion::Euler(0.0f, 90.0f, 0.0f) : platform::Quaternion::identity();
  if (start == DriveStart::Trailer) TrailerStart(spawn, heading);
  if (start == DriveStart::Station) CustomizationBayStart(spawn, heading);
  EffectStartPose(start, spawn, heading);
  ParkTrailer(content);
  AddCustomizationBay(content);
  QuorvaneGames::VEXA_CarController* car =
      QuorvaneGames::VEXA_DemoCar::Spawn(QuorvaneGames::VEXA_DemoCar::TemplateName, spawn, heading);
  LaunchForEffects(start, car);
  ParkPoliceCar();  // after the player's car, which stays the scene's first vehicle

  AddAIRoute(content);

  AddCrashCamera();
  AddDentLog();
  AddAudioLog();
  AddReplayRecording();

  GameObject* manager = GameObject::Create("VEXA_SceneManager");
  manager->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  auto* respawn = manager->AddComponent<FallRespawn>();
  respawn->vehicle = platform::Ref<QuorvaneGames::VEXA_CarController>(car);
  respawn->spawnPosition = spawn;
  respawn->spawnRotation = heading;
  AddPlayerCamera();
  platform::GameObject& uiCanvas = AddTouchControls();
  AddLayoutEditor(uiCanvas);  // shown while the mobile controller is on; U moves them
  AddHud(uiCanvas);           // the heads-up display: dashboard, buttons, popup, damage panel
  AddInformerLog();
  platform::Debug::Log("Scene 'Drive': ground closed by banks, crates, a wall and two ramps; the demo car is the player vehicle, followed by the player camera.");
}

void NoteRunEnded() { g_runEnded = true; }

bool PlayerVehiclePosition(platform::Vector3& position) {
  auto* manager = platform::FindObjectOfType<QuorvaneGames::VEXA_SceneManager>();
  QuorvaneGames::VEXA_CarController* car = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  if (car == nullptr) return false;
  position = car->transform().position();
  return true;
}

}  // namespace demo_app
