// The systems page on the shared test vehicle: photo mode and recorder
// availability by state, the telemetry panel made once from its template,
// the time scale put back by the host, the settings reset, the deformation
// budget's entries and status text, the replay status, and the respawn.

#include <string>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/ui/VEXA_Telemetry.h"
#include "tests/featurelab/featurelab_test_support.h"
#include "tests/support/replay_director_access.h"

namespace featurelab_test {
namespace {

using Budget = VEXA_DeformationBudget;

// The entries are tried straight from the catalogue, without the panel: the helpers look an entry
// up by id and call its own callbacks with the fixture's context. What an entry offers or reads
// therefore depends on the car, settings and static state that a test has set up just before.
class SystemsEntriesTest : public FeatureLabTest {
 protected:
  bool Available(const char* id) { return Entry(entries, id).IsAvailable(&context); }
  std::string Read(const char* id) { return EntryAs<VEXA_FeatureLabReadout>(entries, id).read(context); }
  // Must go on counting a panel that has been switched off, since the telemetry test expects 1
  // after it writes false.
  int Panels() { return static_cast<int>(platform::FindObjectsOfType<VEXA_Telemetry>(true).size()); }

  // GoogleTest makes a new fixture object for each test, so a test starts with a freshly built
  // list.
  VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
};

TEST_F(SystemsEntriesTest, PhotoModeEntriesAreOfferedByWhetherPhotoModeIsActive) {
  SpawnPlayer();
  for (bool active : {false, true}) {
    VEXA_PhotoMode::IsActive = active;
    EXPECT_EQ(Available("photo-enter"), !active);
    EXPECT_EQ(Available("photo-capture"), active);
    EXPECT_EQ(Available("photo-exit"), active);
  }
  // The flag is static and the last pass leaves it true, so it is put back before another test can
  // see it.
  VEXA_PhotoMode::IsActive = false;
}

TEST_F(SystemsEntriesTest, StoppingTheRecorderIsOfferedOnlyWhileItRecordsOrPlays) {
  // The recorder is hung below the addons object while the car is being set up. The test then
  // reaches it through the addons manager and dereferences the result unchecked, so it has to
  // exist by then.
  VEXA_CarController* car = SpawnPlayer("RecCar", {}, [](platform::GameObject& root) {
    auto* addons = root.GetComponentInChildren<VEXA_OtherAddons>(true);
    platform::GameObject::Create("Recorder", &addons->transform())->AddComponent<VEXA_Recorder>();
  });
  VEXA_Recorder& recorder = *car->OtherAddonsManager()->Recorder();
  using M = VEXA_Recorder::RecorderMode;
  for (auto [mode, offered, name] :
       {std::tuple{M::Neutral, false, "Neutral"}, std::tuple{M::Play, true, "Play"}, std::tuple{M::Record, true, "Record"}}) {
    // The mode is written directly, so no recording has to be made or played to reach the three
    // states.
    recorder.mode = mode;
    EXPECT_EQ(Available("recorder-stop"), offered) << name;
    EXPECT_EQ(Read("recorder-mode"), name);
  }
}

// The order matters: first no template, then a registered one, then a write of false before the
// first write of true. In this way the count of 0 shows that neither the availability check nor
// the false write built a panel.
TEST_F(SystemsEntriesTest, TheTelemetryPanelIsMadeOnceFromItsTemplate) {
  SpawnPlayer();
  settings->VEXATelemetry = platform::TemplateRef();
  EXPECT_FALSE(Available("telemetry-toggle"));

  // The component sits on a child of the template's root, not on the root itself.
  rt().RegisterTemplate("LabTelemetry", [](platform::GameObject& root) {
    platform::GameObject::Create("Panel", &root.transform())->AddComponent<VEXA_Telemetry>();
  });
  settings->VEXATelemetry = platform::TemplateRef("LabTelemetry");
  ASSERT_TRUE(Available("telemetry-toggle"));
  const auto& toggle = EntryAs<VEXA_FeatureLabToggle>(entries, "telemetry-toggle");
  toggle.set(context, false);  // writing false never makes one
  EXPECT_EQ(Panels(), 0);
  toggle.set(context, true);
  // The second write of true finds the panel already there, so the count stays at 1 instead of
  // going to 2.
  toggle.set(context, true);
  EXPECT_EQ(Panels(), 1);
  EXPECT_TRUE(toggle.get(context));
  toggle.set(context, false);
  EXPECT_FALSE(toggle.get(context));
  // Switching off hides the panel but keeps its object.
  EXPECT_EQ(Panels(), 1);
}

TEST_F(SystemsEntriesTest, TheHostPutsASlowMotionBackWhenItIsDisabled) {
  VEXA_FeatureLab* host = AddHost();
  SpawnPlayer();
  // The slider is taken from the host's own list, as it is the host that has to undo the change
  // when it is disabled.
  EntryAs<VEXA_FeatureLabSlider>(host->Entries(), "time-scale").set(context, 0.5f);
  EXPECT_FLOAT_EQ(platform::Time::timeScale(), 0.5f);
  host->SetEnabled(false);
  EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.0f);
}

TEST_F(SystemsEntriesTest, TheSettingsResetBringsBackTheStoredTouchControlsAndLeavesTheCar) {
  VEXA_CarController* car = SpawnPlayer();
  const VEXA_Settings& stored = *VEXA_Settings::Instance();
  // The working settings must be another object than the stored ones. If they were the same, the
  // comparisons after the reset would compare a value with itself.
  ASSERT_NE(&stored, settings);
  EntryAs<VEXA_FeatureLabToggle>(entries, "mobile-enabled").set(context, !stored.mobileControllerEnabled);
  settings->mobileControllerEnabled = true;
  // Index 3 has to write Joystick. The ASSERT below stops the test if it does not, since the reset
  // would then start from an unknown scheme.
  EntryAs<VEXA_FeatureLabEnum>(entries, "mobile-scheme").set(context, 3);
  ASSERT_EQ(settings->mobileController, VEXA_Settings::MobileController::Joystick);
  const platform::Vector3 at = car->transform().position();
  EntryAs<VEXA_FeatureLabAction>(entries, "factory-reset").invoke(context);
  EXPECT_EQ(settings->mobileControllerEnabled, stored.mobileControllerEnabled);
  EXPECT_EQ(settings->mobileController, stored.mobileController);
  // Compared without a tolerance: the reset must not touch the car's position at all.
  EXPECT_EQ(car->transform().position(), at);
}

TEST_F(SystemsEntriesTest, TheBudgetMillisecondsAreOfferedOnceTheBudgetIsOn) {
  SpawnPlayer();
  // The override is static, so the test starts from a known state rather than from what ran
  // before.
  Budget::SetEnabledOverride(false);
  EXPECT_FALSE(Available("systems-deformation-budget-ms"));
  EXPECT_EQ(Read("systems-deformation-budget-status"), "disabled");
  EntryAs<VEXA_FeatureLabToggle>(entries, "systems-deformation-budget").set(context, true);
  EXPECT_TRUE(Available("systems-deformation-budget-ms"));
  // Before anything is written, the slider reads the budget held in the settings.
  EXPECT_FLOAT_EQ(EntryAs<VEXA_FeatureLabSlider>(entries, "systems-deformation-budget-ms").get(context),
                  VEXA_Settings::Instance()->deformationBudgetMs);
  EntryAs<VEXA_FeatureLabSlider>(entries, "systems-deformation-budget-ms").set(context, 4.0f);

  // Two solvers at full quality in the last recompute, a third registered since.
  auto idleSolver = [](const char* name) {
    platform::GameObject* host = platform::GameObject::Create(name);
    // The object is switched off before the solver is added, so the solver stays idle and the test
    // registers it by hand.
    host->SetActive(false);
    return host->AddComponent<VEXA_DeformationSolver>();
  };
  Budget::Register(idleSolver("A"));
  Budget::Register(idleSolver("B"));
  Steps(1);
  Budget::TickIfNeeded();
  Budget::Register(idleSolver("C"));
  Budget::SubmitSolveSample(1.234f, 1000, VEXA_DeformationTier::Full);
  // The sample of 1.234 is shown with two decimals and the budget of 4 with one. C raises the
  // total to 3 but has had no recompute yet, so the count at full quality stays at 2.
  EXPECT_EQ(Read("systems-deformation-budget-status"), "1.23 / 4.0 ms   \u00b7   2 of 3 at full quality");
}

TEST_F(SystemsEntriesTest, TheReplayStatusFollowsTheDirector) {
  SpawnPlayer();
  EXPECT_EQ(Read("replay-status"), "No Director");
  auto* director = platform::GameObject::Create("Replay Director")->AddComponent<VEXA_ReplayDirector>();
  Steps(1);
  EXPECT_EQ(Read("replay-status"), "Recording");
  // The flag is set through the test access, so no replay has to be recorded first.
  ReplayDirectorTestAccess::SetReplaying(*director, true);
  EXPECT_EQ(Read("replay-status"), "Replaying");
  ReplayDirectorTestAccess::SetReplaying(*director, false);
}

TEST_F(SystemsEntriesTest, RespawnPutsTheCarOnTheSpawnAnchorAtRest) {
  VEXA_FeatureLab* host = AddHost();
  VEXA_CarController* car = SpawnPlayer();
  // A host and a car are not enough: without an anchor there is nowhere to respawn to.
  EXPECT_FALSE(Available("respawn"));
  platform::GameObject* anchor = platform::GameObject::Create("Spawn");
  // The anchor is turned as well as moved, so a respawn that copied the position alone would fail
  // the angle check.
  anchor->transform().SetPositionAndRotation({5.0f, 1.0f, -3.0f}, platform::Quaternion::Euler(0.0f, 90.0f, 0.0f));
  host->spawnAnchor = platform::Ref<platform::Transform>(&anchor->transform());
  ASSERT_TRUE(Available("respawn"));
  // The car is given a speed first, so that being at rest afterwards is the work of the respawn.
  car->Rigid()->SetVelocity({0.0f, 0.0f, 10.0f});
  EntryAs<VEXA_FeatureLabAction>(entries, "respawn").invoke(context);
  EXPECT_LT((car->transform().position() - anchor->transform().position()).magnitude(), 1e-4f);
  EXPECT_LT(platform::Quaternion::Angle(car->transform().rotation(), anchor->transform().rotation()), 0.01f);
  EXPECT_LT(car->Rigid()->velocity().magnitude(), 1e-4f);
}

}  // namespace
}  // namespace featurelab_test
