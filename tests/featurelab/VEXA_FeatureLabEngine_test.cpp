// The engine page on the shared test vehicle: the redline re-gearing every
// active differential in the same call with automatic gearing on and leaving
// the ratios alone with it off, the idle speed rebuilding the torque curve
// only, the top speed offered only with automatic gearing, and the fuel-cut
// lamp at the redline.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/platform/math/mathf.h"
#include "tests/featurelab/featurelab_test_support.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace featurelab_test {
namespace {

class EngineEntriesTest : public FeatureLabTest {
 protected:
  std::vector<float> FinalDrives() {
    std::vector<float> ratios;
    for (const auto& d : car->Differentials()) ratios.push_back(d->finalDriveRatio);
    return ratios;
  }
  // The final drive that makes the top gear reach maximumSpeed at the redline.
  float ExpectedFinalDrive() {
    const VEXA_Engine& engine = *car->Engine();
    float radius = 0.0f;
    for (const char* name : {vehicle_test::kWheelNames[2], vehicle_test::kWheelNames[3]})
      radius += car->transform().Find(name)->gameObject().GetComponent<VEXA_WheelCollider>()->Radius() / 2.0f;
    const float circumference = 2.0f * platform::Mathf::PI * radius;
    return circumference * (engine.maxEngineRPM / car->Gearbox()->gearRatios.back()) * 60.0f / 1000.0f /
           engine.maximumSpeed;
  }

  VEXA_CarController* car = nullptr;
  VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
};

TEST_F(EngineEntriesTest, ANewRedlineReGearsInTheSameCallOnlyWithAutomaticGearing) {
  car = SpawnPlayer();
  ASSERT_FALSE(car->Differentials().empty());
  const auto& redline = EntryAs<VEXA_FeatureLabSlider>(entries, "engine-max-rpm");
  VEXA_Engine& engine = *car->Engine();
  engine.maximumSpeed = 200.0f;

  engine.autoCalculateDifferentialRatio = false;
  const std::vector<float> before = FinalDrives();
  redline.set(context, 9000.0f);
  EXPECT_FLOAT_EQ(engine.maxEngineRPM, 9000.0f);
  EXPECT_EQ(FinalDrives(), before);

  engine.autoCalculateDifferentialRatio = true;
  redline.set(context, 8500.0f);
  for (float ratio : FinalDrives()) EXPECT_NEAR(ratio, ExpectedFinalDrive(), 1e-4f);
  EXPECT_NE(FinalDrives(), before);
  // The torque curve spans the new range: its last key sits at the redline.
  EXPECT_FLOAT_EQ(engine.NMCurve.keys().back().time, 8500.0f);
}

TEST_F(EngineEntriesTest, ANewIdleSpeedRebuildsTheTorqueCurveAndNeverTheGearing) {
  car = SpawnPlayer();
  VEXA_Engine& engine = *car->Engine();
  engine.autoCreateNMCurve = true;
  engine.autoCalculateDifferentialRatio = true;
  engine.maximumSpeed = 180.0f;  // not yet re-geared
  const std::vector<float> before = FinalDrives();
  EntryAs<VEXA_FeatureLabSlider>(entries, "engine-min-rpm").set(context, 1200.0f);
  EXPECT_FLOAT_EQ(engine.minEngineRPM, 1200.0f);
  EXPECT_FLOAT_EQ(engine.NMCurve.keys().front().time, 1200.0f);
  EXPECT_EQ(FinalDrives(), before);

  // Without the automatic curve the curve stays as it is.
  engine.autoCreateNMCurve = false;
  EntryAs<VEXA_FeatureLabSlider>(entries, "engine-min-rpm").set(context, 600.0f);
  EXPECT_FLOAT_EQ(engine.NMCurve.keys().front().time, 1200.0f);
}

TEST_F(EngineEntriesTest, TheTopSpeedIsOfferedOnlyWithAutomaticGearing) {
  car = SpawnPlayer();
  VEXA_Engine& engine = *car->Engine();
  const auto& autoGearing = EntryAs<VEXA_FeatureLabToggle>(entries, "engine-auto-diff-ratio");
  const auto& topSpeed = EntryAs<VEXA_FeatureLabSlider>(entries, "engine-max-speed");
  autoGearing.set(context, false);
  EXPECT_FALSE(topSpeed.IsAvailable(&context));
  engine.maximumSpeed = 160.0f;
  const std::vector<float> before = FinalDrives();
  autoGearing.set(context, true);
  EXPECT_TRUE(topSpeed.IsAvailable(&context));
  for (float ratio : FinalDrives()) EXPECT_NEAR(ratio, ExpectedFinalDrive(), 1e-4f);
  EXPECT_NE(FinalDrives(), before);
  // Off leaves the ratios where they are.
  const std::vector<float> geared = FinalDrives();
  autoGearing.set(context, false);
  EXPECT_EQ(FinalDrives(), geared);
}

TEST_F(EngineEntriesTest, TheRevCutLampLightsAtTheRedlineWithTheLimiterOn) {
  vehicle_test::TestVehicleOptions floating;
  floating.useGravity = false;
  car = SpawnPlayer("FloatingLabCar", floating);
  VEXA_Engine& engine = *car->Engine();
  engine.launchControlEnabled = false;
  car->StartEngine();
  auto* hook = car->gameObject().AddComponent<FeatureLabStepHook>();
  hook->onStep = [&] {
    engine.engineRPM = engine.maxEngineRPM;
    car->throttleInput_P = 1.0f;
  };
  const auto& lamp = EntryAs<VEXA_FeatureLabReadout>(entries, "engine-rev-cut-lamp");
  struct Case {
    bool limiter;
    bool lit;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.limiter);
    engine.engineRevLimiter = c.limiter;
    int lit = 0;
    for (int i = 0; i < 30; ++i) {
      Steps(1);
      const std::string text = lamp.read(context);
      EXPECT_TRUE(text == "True" || text == "False") << text;
      if (text == "True") ++lit;
    }
    EXPECT_EQ(lit > 0, c.lit);
  }
}

}  // namespace
}  // namespace featurelab_test
