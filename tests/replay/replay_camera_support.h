#pragma once
// Shared set-up of the replay camera suites: a floating test car template
// without particles, audio or lamps ("DirectedCar"), quiet settings and a
// player camera with its render camera.

#include "drivers/cameras/VEXA_Camera.h"
#include "platform/render/camera.h"
#include "platform/runtime/time.h"
#include "tests/replay/replay_test_support.h"

namespace replay_test {

class CameraReplayTest : public ReplayTest {
 protected:
  CameraReplayTest() {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.particles = false;
    options.audio = false;
    options.lamps = false;
    vehicle_test::RegisterTestVehicle("DirectedCar", options);
    WriteSettings(R"("verboseLog": false)");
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

}  // namespace replay_test
