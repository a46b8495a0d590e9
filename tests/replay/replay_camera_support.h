#pragma once
// Shared set-up of the replay camera suites. CameraReplayTest: a floating test
// car template without particles, audio or lamps ("DirectedCar"), quiet
// settings and a player camera with its render camera. CameraDirectionTest
// adds two of those cars over a flat ground (car a, the player, drives along
// +z; car b along -z 12 m to the side), recorded impacts added to the buffer
// before the replay starts, static walls that block a sightline, and the
// director ticked by hand on real time (the playhead only moves by seeking,
// so a tick sees one fixed frame).

#include <functional>

#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "tests/replay/replay_test_support.h"

namespace replay_test {

class CameraReplayTest : public ReplayTest {
 protected:
  CameraReplayTest() {
    RegisterDirectedCar();
    WriteSettings(R"("verboseLog": false)");
  }
  // (Re-)registers the template; `extra` runs last on its root.
  static void RegisterDirectedCar(std::function<void(platform::GameObject& root)> extra = {}) {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.particles = false;
    options.audio = false;
    options.lamps = false;
    vehicle_test::RegisterTestVehicle("DirectedCar", options, std::move(extra));
  }
  ~CameraReplayTest() override { platform::Time::SetTimeScale(1.0f); }

  // A player camera with its render camera, optionally under `parent`.
  QuorvaneGames::VEXA_Camera* MakeCamera(platform::Transform* parent = nullptr) {
    platform::GameObject* rig = platform::GameObject::Create("Player Camera", parent);
    platform::GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
    camera = rig->AddComponent<QuorvaneGames::VEXA_Camera>();
    Manager()->activePlayerCamera = platform::Ref<QuorvaneGames::VEXA_Camera>(camera);
    return camera;
  }

  QuorvaneGames::VEXA_Camera* camera = nullptr;
};

class CameraDirectionTest : public CameraReplayTest {
 protected:
  using CD = QuorvaneGames::VEXA_ReplayCameraDirector;
  using Shot = QuorvaneGames::VEXA_ReplayDirector::ReplayShot;

  // Records `frames` steps of both cars, with a player camera unless
  // `withCamera` is false; `configure` sets the director's authored values
  // before it wakes.
  void Record(int frames, std::function<void(VEXA_ReplayDirector&)> configure = {}, bool withCamera = true) {
    Ground();
    a = vehicle_test::SpawnTestVehicle("DirectedCar", {0.0f, 1.0f, 0.0f});
    b = vehicle_test::SpawnTestVehicle("DirectedCar", {12.0f, 1.0f, 0.0f});
    Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(a);
    if (withCamera) {
      MakeCamera();
      camera->SetTarget(a);
    }
    d = Director(std::move(configure));
    a->Rigid()->SetVelocity({0.0f, 0.0f, 4.0f});
    b->Rigid()->SetVelocity({0.0f, 0.0f, -3.0f});
    Steps(frames);
  }

  int SlotOf(const VEXA_CarController* car) const { return d->Capture()->SlotOf(car); }

  // A recorded impact on the car `seconds` after its first recorded frame,
  // hard enough to be listed on the replay's timeline.
  void AddImpact(const VEXA_CarController* car, float seconds) {
    QuorvaneGames::VEXA_ReplayEvent hit;
    hit.slot = SlotOf(car);
    hit.frame = d->Capture()->SlotFirstFrame(hit.slot) + static_cast<std::int64_t>(std::lround(seconds / 0.02f));
    hit.localPoint = {0.0f, 0.0f, 2.0f};
    hit.localNormal = {0.0f, 0.0f, 1.0f};
    hit.localImpulse = {0.0f, 0.0f, -2000.0f};
    hit.relativeVelocity = 10.0f;
    d->Buffer()->AddEvent(hit);
  }

  CD& Cam() { return *d->CameraDirector(); }
  QuorvaneGames::VEXA_ReplayPlayback& Play() { return *d->Playback(); }

  // Ticks the camera director `count` times with the frame time `dt`.
  void Tick(int count, float dt) {
    for (int i = 0; i < count; ++i) Cam().Tick(dt);
  }

  // A static box standing across the line between two points, half-way.
  static platform::GameObject* Wall(platform::Vector3 from, platform::Vector3 to, float size = 1.0f) {
    platform::GameObject* g = platform::GameObject::Create("Wall");
    g->transform().SetPosition((from + to) * 0.5f);
    g->AddComponent<platform::BoxCollider>()->SetSize({size, size, size});
    platform::Physics::SyncTransforms();
    return g;
  }
  static void Remove(platform::GameObject* g) {
    platform::DestroyImmediate(g);
    platform::Physics::SyncTransforms();
  }

  static platform::Vector3 LookPoint(const VEXA_CarController& car) {
    return car.transform().position() + platform::Vector3::up() * CD::LOOK_HEIGHT;
  }

  VEXA_CarController* a = nullptr;
  VEXA_CarController* b = nullptr;
  VEXA_ReplayDirector* d = nullptr;
};

}  // namespace replay_test
