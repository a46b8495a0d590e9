// Full self-test runs over the physics, lamp and light-cone pages: a car with
// an absolute inertia override, hazards on, mixed breakable lamps and no beam
// component leaves as it came, and a handling preset in force is not
// re-applied over the car's tuning (its entry is skipped, with the reason).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/effects/VEXA_Lights.h"
#include "tests/featurelab/featurelab_selftest_fixture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace featurelab_test {
namespace {

using platform::Vector3;

class BodyPagesSelfTest : public LabSelfTestRun {
 protected:
  // Strips the beams in the setup callback. The loop ends when the lookup finds none, which relies
  // on immediate destruction: with a deferred one it would find the same component for ever.
  VEXA_CarController* SpawnWithoutBeams() {
    return SpawnPlayer("NoBeams", {}, [](platform::GameObject& root) {
      while (VEXA_LightCones* cones = root.GetComponentInChildren<VEXA_LightCones>(true))
        platform::DestroyImmediate(&cones->gameObject());
    });
  }
};

TEST_F(BodyPagesSelfTest, AFullRunLeavesTheBodyLampsAndBeamsAsItFoundThem) {
  // Two presets with the second selected but no override in force, so the preset entry can be
  // tested, and a run that left another index behind would show.
  settings->behaviorTypes.resize(2);
  settings->behaviorSelectedIndex = 1;
  AddHost();
  VEXA_CarController* car = SpawnWithoutBeams();
  VEXA_AeroDynamics& aero = *car->AeroDynamics();
  aero.overrideInertiaTensor = true;
  aero.inertiaTensorMode = VEXA_AeroDynamics::InertiaTensorMode::AbsoluteOverride;
  aero.inertiaTensorScale = Vector3(0.8f, 1.1f, 1.4f);
  // Applies the three fields above to the body. It must come before `inertia` is recorded below,
  // or the comparison would start from a tensor without the override.
  aero.RecomputeInertia();
  VEXA_Lights& lights = *car->Lights();
  lights.indicatorsAll = true;
  std::vector<bool> breakable;
  for (std::size_t i = 0; i < lights.lights.size(); ++i) {
    // Alternating values, so restoring all lamps to one common value would fail.
    lights.lights[i]->isBreakable = i % 2 == 0;
    breakable.push_back(i % 2 == 0);
  }
  std::vector<float> heights;
  for (const auto& wheel : car->AllWheelColliders()) {
    // Each wheel gets its own height, 0.05, 0.07, 0.09 and so on, as the list grows. The value is
    // read back from the wheel, so the later exact comparison is against what the wheel really
    // holds.
    wheel->SetForceAppPointDistance(0.05f + 0.02f * static_cast<float>(heights.size()));
    heights.push_back(wheel->ForceAppPointDistance());
  }
  const Vector3 inertia = car->Rigid()->inertiaTensor();
  const int selected = settings->behaviorSelectedIndex;
  Steps(1);
  const std::size_t objects = Objects() + 1;  // with the self-test's own object

  const nlohmann::json report = RunSelfTest();
  // The entry passes although the car has no beam component. The null Cones check and the object
  // count further down show that nothing made for the test stays behind.
  EXPECT_EQ(Result(report, "lightcones-enabled")["outcome"], "pass");
  EXPECT_EQ(Result(report, "phys-inertia-yaw")["outcome"], "pass");
  EXPECT_EQ(Result(report, "phys-behavior-preset")["outcome"], "pass");
  Steps(3);  // past any preset application the run set off
  EXPECT_TRUE(aero.overrideInertiaTensor);
  EXPECT_EQ(aero.inertiaTensorMode, VEXA_AeroDynamics::InertiaTensorMode::AbsoluteOverride);
  EXPECT_EQ(aero.inertiaTensorScale, Vector3(0.8f, 1.1f, 1.4f));
  EXPECT_EQ(car->Rigid()->inertiaTensor(), inertia);
  EXPECT_FALSE(lights.indicatorsLeft);
  EXPECT_FALSE(lights.indicatorsRight);
  EXPECT_TRUE(lights.indicatorsAll);
  for (std::size_t i = 0; i < breakable.size(); ++i) EXPECT_EQ(lights.lights[i]->isBreakable, breakable[i]) << i;
  std::vector<float> heightsAfter;
  for (const auto& wheel : car->AllWheelColliders()) heightsAfter.push_back(wheel->ForceAppPointDistance());
  EXPECT_EQ(heightsAfter, heights);
  EXPECT_EQ(VEXA_FeatureLabCatalog::Cones(context), nullptr);
  EXPECT_EQ(Objects(), objects);
  EXPECT_FALSE(settings->overrideBehavior);
  EXPECT_EQ(settings->behaviorSelectedIndex, selected);
}

TEST_F(BodyPagesSelfTest, APresetInForceIsNotReappliedOverTheCarsTuning) {
  settings->behaviorTypes.resize(1);
  settings->behaviorTypes[0].behaviorName = "Sport";
  settings->behaviorTypes[0].ABS = true;
  settings->overrideBehavior = true;
  // Index and override are set before the spawn, so the car comes up with the preset applied. The
  // ABS assertion after the spawn confirms it.
  settings->behaviorSelectedIndex = 0;
  AddHost();
  VEXA_CarController* car = SpawnPlayer();
  ASSERT_TRUE(car->Stability()->ABS);
  // The preset would set ABS to true, so false serves as the marker: any re-application during the
  // run flips it back.
  car->Stability()->ABS = false;  // tuned after the preset was applied

  const nlohmann::json report = RunSelfTest();
  const nlohmann::json preset = Result(report, "phys-behavior-preset");
  EXPECT_EQ(preset["outcome"], "skipped");
  EXPECT_NE(preset["detail"].get<std::string>().find("preset is in force"), std::string::npos);
  // A preset application may land some steps after it is requested, so checking at once could miss
  // one.
  Steps(3);
  EXPECT_FALSE(car->Stability()->ABS);
  EXPECT_TRUE(settings->overrideBehavior);
  EXPECT_EQ(settings->behaviorSelectedIndex, 0);
}

}  // namespace
}  // namespace featurelab_test
