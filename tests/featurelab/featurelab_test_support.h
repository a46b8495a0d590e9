#pragma once
// Shared set-up of the feature lab suites: one physics step of 0.02 s per
// frame, the shared test vehicle as the player car, the host on its own
// object, and look-ups of catalog entries by id.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/featurelab/VEXA_FeatureLab.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabContext.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace featurelab_test {

using namespace QuorvaneGames;

// Counts the raises of a host's events.
struct EventCounter {
  int rebounds = 0;
  int ticks = 0;
  std::function<void()> onRebound;  // runs inside each OnRebound
  void Rebound() {
    ++rebounds;
    if (onRebound) onRebound();
  }
  void Tick() { ++ticks; }
  void Watch(VEXA_FeatureLab& host) {
    host.OnRebound.Subscribe(this, &EventCounter::Rebound);
    host.OnTick.Subscribe(this, &EventCounter::Tick);
  }
};

// Runs its action in every physics step after the vehicle root copied its
// inputs and before the drivetrain reads them.
class FeatureLabStepHook : public platform::Behaviour {
  PLATFORM_TYPE(FeatureLabStepHook, platform::Behaviour, "Tests.FeatureLabStepHook", -9)
 public:
  std::function<void()> onStep;
  void FixedUpdate() override {
    if (onStep) onStep();
  }
};

class FeatureLabTest : public platform_test::RuntimeTest {
 protected:
  FeatureLabTest() {
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    settings->overrideBehavior = false;
    VEXA_SceneManager::Instance();
  }

  // Spawns a test vehicle; it becomes the player car when it is enabled.
  VEXA_CarController* SpawnCar(const std::string& name = "LabCar", vehicle_test::TestVehicleOptions options = {},
                               std::function<void(platform::GameObject&)> extra = {}) {
    options.damage = false;
    options.particles = false;
    options.audio = false;
    vehicle_test::RegisterTestVehicle(name, options, std::move(extra));
    return vehicle_test::SpawnTestVehicle(name, {0.0f, 0.6f, 0.0f});
  }
  // Spawns the player car and runs until the host (if any) has captured its defaults.
  VEXA_CarController* SpawnPlayer(const std::string& name = "LabCar", vehicle_test::TestVehicleOptions options = {},
                                  std::function<void(platform::GameObject&)> extra = {}) {
    VEXA_CarController* car = SpawnCar(name, options, std::move(extra));
    Steps(4);
    EXPECT_EQ(VEXA_SceneManager::Instance()->activePlayerVehicle.get(), car);
    return car;
  }
  // A vehicle root with its rigid body and no module at all, made the player car.
  VEXA_CarController* SpawnBareCar() {
    platform::GameObject* root = platform::GameObject::Create("BareCar");
    root->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
    VEXA_CarController* car = root->AddComponent<VEXA_CarController>();
    VEXA_SceneManager::Instance()->RegisterPlayer(car);
    return car;
  }
  // A player camera rig following the car, with its rendering camera below it.
  VEXA_Camera* AddPlayerCamera(VEXA_CarController* car) {
    platform::GameObject* rig = platform::GameObject::Create("Player Camera");
    platform::GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
    auto* camera = rig->AddComponent<VEXA_Camera>();
    camera->SetTarget(car);
    VEXA_SceneManager::Instance()->activePlayerCamera = platform::Ref<VEXA_Camera>(camera);
    return camera;
  }
  VEXA_FeatureLab* AddHost(const char* name = "VEXA_FeatureLab") {
    return platform::GameObject::Create(name)->AddComponent<VEXA_FeatureLab>();
  }
  void Steps(int frames) { rt().RunFrames(frames); }

  static const VEXA_FeatureLabEntry& Entry(const VEXA_FeatureLabEntries& entries, std::string_view id) {
    for (const auto& entry : entries)
      if (entry->id == id) return *entry;
    ADD_FAILURE() << "no entry " << id;
    throw std::out_of_range(std::string(id));
  }
  template <class Kind>
  static const Kind& EntryAs(const VEXA_FeatureLabEntries& entries, std::string_view id) {
    const Kind* kind = dynamic_cast<const Kind*>(&Entry(entries, id));
    if (kind == nullptr) {
      ADD_FAILURE() << id << " is of another kind";
      throw std::out_of_range(std::string(id));
    }
    return *kind;
  }

  VEXA_Settings* settings = nullptr;
  VEXA_FeatureLabContext context;
};

}  // namespace featurelab_test
