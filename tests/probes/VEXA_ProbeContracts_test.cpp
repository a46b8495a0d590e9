// What the harnesses rely on of the other subsystems, against the real
// types: a behaviour preset chosen by name (the first match, any case; an
// empty or unknown name warns and changes nothing), the camera modes only
// their owners enter (refused with a warning, the mode kept), the engine
// sound's held pair stepping only past 2 % beyond a reference, and the
// version text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/assets/VEXA_Version.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using namespace QuorvaneGames;
using ProbeContractsTest = platform_test::RuntimeTest;

TEST_F(ProbeContractsTest, ABehaviourPresetIsChosenByItsNameOrNotAtAll) {
  VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  ASSERT_NE(settings, nullptr);
  settings->behaviorTypes.resize(3);
  settings->behaviorTypes[0].behaviorName = "Simulator";
  settings->behaviorTypes[1].behaviorName = "Race";
  settings->behaviorTypes[2].behaviorName = "RACE";
  settings->behaviorSelectedIndex = 0;
  settings->overrideBehavior = false;
  struct Case {
    const char* name;
    int selected;        // index after the call
    bool overridden;     // overrideBehavior after the call
    const char* warning;  // nullptr: none
  };
  const Case cases[] = {
      {"", 0, false, "Behavior preset '' not found."},
      {"Street", 0, false, "Behavior preset 'Street' not found."},
      {"race", 1, true, nullptr},
      {"SIMULATOR", 0, true, nullptr},
  };
  for (const Case& c : cases) {
    platform_test::LogCapture log;
    VEXA::SetBehavior(std::string(c.name));
    EXPECT_EQ(settings->behaviorSelectedIndex, c.selected) << c.name;
    EXPECT_EQ(settings->overrideBehavior, c.overridden) << c.name;
    EXPECT_EQ(log.Count(platform::LogKind::Warning), c.warning != nullptr ? 1u : 0u) << c.name;
    if (c.warning != nullptr) {
      EXPECT_TRUE(log.Contains(platform::LogKind::Warning, c.warning)) << c.name;
    }
  }
}

TEST_F(ProbeContractsTest, TheCrashAndReplayViewsAreRefusedWithAWarningAndTheModeStays) {
  vehicle_test::RegisterTestVehicle("ContractCar");
  VEXA_CarController* car = vehicle_test::SpawnTestVehicle("ContractCar");
  platform::GameObject* rig = platform::GameObject::Create("Player Camera");
  platform::GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
  auto* camera = rig->AddComponent<VEXA_Camera>();
  camera->TPSAutoFocus = false;
  camera->SetTarget(car);
  rt().Frame();
  for (const VEXA_Camera::CameraMode mode : {VEXA_Camera::CameraMode::CRASH, VEXA_Camera::CameraMode::REPLAY}) {
    platform_test::LogCapture log;
    camera->ChangeCamera(mode);
    EXPECT_EQ(camera->cameraMode, VEXA_Camera::CameraMode::TPS);
    EXPECT_EQ(log.Count(platform::LogKind::Warning), 1u);
  }
}

TEST(ProbeContracts, TheHeldEnginePairStepsOnlyPastTwoPercentBeyondAReference) {
  const std::vector<float> refs = {1000.0f, 2000.0f, 4000.0f};
  struct Case {
    int held;
    float rpm;
    int pair;
  };
  const Case cases[] = {{0, 2030.0f, 0}, {0, 2050.0f, 1}, {1, 1970.0f, 1}, {1, 1950.0f, 0}};
  for (const Case& c : cases) {
    int held = c.held;
    EXPECT_EQ(VEXA_Audio::PickPair(c.rpm, refs, held), c.pair) << c.held << " at " << c.rpm;
    EXPECT_EQ(held, c.pair) << c.held << " at " << c.rpm;
  }
}

TEST(ProbeContracts, TheVersionText) { EXPECT_STREQ(VEXA_Version::version, "V4.0.0"); }

}  // namespace
