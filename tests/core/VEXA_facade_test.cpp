// The static facade: its guards, presets by name, spawning, the crash camera
// through it.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/storage/resources.h"
#include "tests/core/vehicle_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::Ref;
using platform::Time;
using platform::Vector3;
using vehicle_test::RegisterTestVehicle;
using vehicle_test::SpawnTestVehicle;

// Checks the static facade from both sides, by what it returns or logs and by the state left in
// the settings, the scene manager and the crash camera. The fixture registers the default test
// vehicle before a test body runs, so a test can spawn it or pass its template to the facade.
// Simulated time moves only through Steps, and a result that depends on startup, destruction or
// timing is read after stepping. Log captures are scoped, so a count covers only the calls made
// while that capture lives.
class FacadeTest : public core_test::VehicleTest {
 protected:
  FacadeTest() { RegisterTestVehicle(); }
  static VEXA_CarController* Template() {
    return platform::Resources::LoadTemplate("TestVehicle")->GetComponent<VEXA_CarController>();
  }
};

// Each guard logs exactly one warning and changes nothing.
TEST_F(FacadeTest, GuardsNameTheOperationTheModuleAndTheVehicle) {
  vehicle_test::TestVehicleOptions options;
  options.damage = false;
  // The modules are stripped from the template before anything is spawned from it.
  // DestroyImmediate matters here: the deferred Destroy could leave them in place for the spawn
  // that follows. Passing true also finds modules on inactive children.
  RegisterTestVehicle("Bare", options, [](platform::GameObject& root) {
    for (auto* gearbox : root.GetComponentsInChildren<VEXA_Gearbox>(true)) platform::DestroyImmediate(gearbox);
    for (auto* input : root.GetComponentsInChildren<VEXA_Input>(true)) platform::DestroyImmediate(input);
  });
  VEXA_CarController* bare = SpawnTestVehicle("Bare");
  const std::string name = bare->gameObject().name();
  VEXA_CarController* gone = SpawnTestVehicle();
  // Both the reference and the engine state are taken while the vehicle still exists. Destroy is
  // deferred, so one step has to pass before the reference reads as null, and the engine can no
  // longer be asked after that.
  const Ref<VEXA_CarController> goneRef(gone);
  const bool wasRunning = gone->Engine()->engineRunning;
  platform::Destroy(&gone->gameObject());
  Steps(1);

  struct Case {
    std::function<void()> call;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {[&] { VEXA::SetEngine(goneRef, !wasRunning); }, "VEXA.SetEngine skipped: target vehicle is null."},
      {[&] { VEXA::SetAutomaticGear(bare, true); }, "VEXA.SetAutomaticGear skipped: no Gearbox on '" + name + "'."},
      {[&] { VEXA::SetHillStartAssist(bare, true); }, "VEXA.SetHillStartAssist skipped: no Inputs on '" + name + "'."},
      {[&] { VEXA::Repair(bare); }, "VEXA.Repair skipped: no Damage on '" + name + "'."},
      {[&] { VEXA::StartStopRecord(bare); }, "VEXA.StartStopRecord skipped: no Recorder on '" + name + "'."},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the count of one from including warnings of earlier cases.
    platform_test::LogCapture log;
    c.call();
    EXPECT_EQ(log.Count(platform::LogKind::Warning), 1u) << c.warning;
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning, c.warning));
  }
  // With no damage module, or no vehicle at all, the answer is true, so code waiting for a repair
  // to finish does not wait forever.
  EXPECT_TRUE(VEXA::IsRepaired(bare));
  EXPECT_TRUE(VEXA::IsRepaired(goneRef));
}

TEST_F(FacadeTest, PresetsAreFoundByNameIgnoringCase) {
  // The unnamed middle preset keeps its slot, so "drift" has to resolve to index 2, not 1.
  WriteSettings(R"("verboseLog": true, "behaviorSelectedIndex": 0,
                   "behaviorTypes": [{"behaviorName": "Simulator"}, {}, {"behaviorName": "Drift"}])");
  VEXA_Settings* runtime = VEXA_RuntimeSettings::VEXASettingsInstance();
  ASSERT_NE(runtime, nullptr);
  ASSERT_EQ(runtime->behaviorTypes.size(), 3u);
  platform_test::LogCapture log;
  VEXA::SetBehavior("drift");
  EXPECT_EQ(runtime->behaviorSelectedIndex, 2);
  EXPECT_TRUE(runtime->overrideBehavior);
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "Behavior has been changed to 2"));
  // A failed lookup only warns; the selection stays at 2 from the call before.
  VEXA::SetBehavior("nope");
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "Behavior preset 'nope' not found."));
  EXPECT_EQ(runtime->behaviorSelectedIndex, 2);
  EXPECT_EQ(VEXA::GetBehaviorIndexByName(""), -1);
  // Comparing addresses shows that the lookup returns the entry inside the runtime settings, not a
  // copy.
  EXPECT_EQ(VEXA::GetBehaviorByName("SIMULATOR"), &runtime->behaviorTypes[0]);

  // Read before the change, to show that only the runtime settings take the new value and the
  // stored asset keeps its own.
  const auto stored = VEXA_Settings::Instance()->mobileController;
  VEXA::SetMobileController(VEXA_Settings::MobileController::Joystick);
  EXPECT_EQ(runtime->mobileController, VEXA_Settings::MobileController::Joystick);
  EXPECT_EQ(VEXA_Settings::Instance()->mobileController, stored);
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "Mobile Controller has been changed to Joystick"));
}

TEST_F(FacadeTest, ASpawnedCarLeftOutOfRegistrationNeverBecomesThePlayerOnItsOwn) {
  VEXA_SceneManager::Instance();
  VEXA_CarController* player = SpawnTestVehicle();
  Steps(1);
  VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
  ASSERT_EQ(manager->activePlayerVehicle.get(), player);
  VEXA_CarController* copy = VEXA::SpawnVEXO(Template(), {10, 0, 0}, platform::Quaternion::identity(), false, true,
                                             false);
  ASSERT_NE(copy, nullptr);
  Steps(2);
  EXPECT_EQ(manager->activePlayerVehicle.get(), player);
  EXPECT_FALSE(copy->Engine()->engineRunning);
  // Enabling the car a second time must not make it the player either.
  copy->SetEnabled(false);
  copy->SetEnabled(true);
  Steps(2);
  EXPECT_EQ(manager->activePlayerVehicle.get(), player);

  platform_test::LogCapture log;
  // A null template returns null and logs an error, where the guards above log warnings.
  EXPECT_EQ(VEXA::SpawnVEXO(nullptr, {}, platform::Quaternion::identity(), true, true, true), nullptr);
  EXPECT_EQ(log.Count(platform::LogKind::Error), 1u);
}

TEST_F(FacadeTest, TheCrashCameraThroughTheFacade) {
  VEXA_SceneManager::Instance();
  // With no player vehicle spawned yet, the trigger is refused and nothing becomes active.
  EXPECT_FALSE(VEXA::TriggerCrashCam());
  EXPECT_FALSE(VEXA_CrashCamera::IsActive);

  VEXA_CarController* player = SpawnTestVehicle();
  platform::GameObject* rig = platform::GameObject::Create("Player Camera");
  platform::GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
  rig->AddComponent<VEXA_Camera>();
  Steps(1);
  ASSERT_TRUE(VEXA::TriggerCrashCam());
  VEXA_CrashCamera* crash = VEXA_CrashCamera::Existing();
  // The default anchor lies 2 m ahead of the player and its normal points back at the car. For a
  // car at the origin facing +z that is (0, 0, 2) and (0, 0, -1), so normal plus forward is zero.
  const Vector3 ahead = player->transform().position() + player->transform().forward() * 2.0f;
  EXPECT_LT((crash->AnchorPoint() - ahead).magnitude(), 1e-3f);
  EXPECT_LT((crash->AnchorNormal() + player->transform().forward()).magnitude(), 1e-3f);

  // Ten steps outlast the shortened shot but not the clock ramp after it, so the camera is
  // inactive while it still owns the time scale.
  crash->maximumDuration = 0.1f;
  Steps(10);
  ASSERT_FALSE(VEXA_CrashCamera::IsActive);
  ASSERT_TRUE(VEXA_CrashCamera::OwnsTimeNow);  // ramping the clock back
  // Cancelling during the ramp gives up the clock and restores normal speed at once; no step runs
  // before the checks.
  VEXA::CancelCrashCam();
  EXPECT_FALSE(VEXA_CrashCamera::OwnsTimeNow);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
