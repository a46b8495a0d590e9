// Full self-test runs over the audio, effects and damage pages: engine layers
// of different volumes, exhaust tips with their own windows, a car without
// damage mechanics or solver, and a solver in Custom with its own compliances
// all leave as they came, with no object added.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_Exhaust.h"
#include "vexa/effects/VEXA_Exhausts.h"
#include "tests/featurelab/featurelab_selftest_fixture.h"

namespace featurelab_test {
namespace {

using Solver = VEXA_DeformationSolver;

class SoundDamageSelfTest : public LabSelfTestRun {
 protected:
  // The test vehicle with sound and damage, without damage mechanics, with
  // the demo car's soft body when `solver`.
  VEXA_CarController* SpawnFull(bool solver) {
    vehicle_test::TestVehicleOptions options;
    options.particles = false;
    // The flag is captured by value, so the callback stays valid whenever the vehicle is built,
    // even after this function has returned.
    vehicle_test::RegisterTestVehicle("FullCar", options, [solver](platform::GameObject& root) {
      auto* damage = root.GetComponentInChildren<VEXA_Damage>(true);
      damage->mechanicalDamage = false;
      if (solver) VEXA_DemoCarBody::AddDeformationSolver(*damage, true);
    });
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("FullCar", {0.0f, 0.6f, 0.0f});
    Steps(4);
    // The lab acts on the context's vehicle. Were that another car, the checks on this one would
    // hold without the run having touched it.
    EXPECT_EQ(context.V(), car);
    return car;
  }
  // Borrowed pointers in the order of the car's own list; the tests tell the tips apart by index.
  static std::vector<VEXA_Exhaust*> Tips(VEXA_CarController& car) {
    std::vector<VEXA_Exhaust*> tips;
    for (const auto& tip : car.OtherAddonsManager()->Exhausts()->Exhaust()) tips.push_back(tip.get());
    return tips;
  }
};

// Gives layers and tips different values, so that a single value written to all of them and read
// from one could not restore the rest, then runs every page and compares each part with its start.
TEST_F(SoundDamageSelfTest, AFullRunLeavesTheLayersTipsAndDamageModulesAsItFoundThem) {
  AddHost();
  VEXA_CarController* car = SpawnFull(false);
  VEXA_Audio& audio = *car->Audio();
  audio.engineSounds.resize(3);
  const float volumes[] = {0.9f, 0.3f, 0.6f};
  for (std::size_t i = 0; i < 3; ++i) {
    // Growing the list leaves new slots empty. Only those are filled, so a layer the vehicle
    // already has keeps its other settings.
    if (!audio.engineSounds[i]) audio.engineSounds[i].emplace();
    audio.engineSounds[i]->maxVolume = volumes[i];
  }
  std::vector<VEXA_Exhaust*> tips = Tips(*car);
  ASSERT_EQ(tips.size(), 2u);
  tips[0]->flameOnCutOff = true;
  tips[0]->backfireMinRPM = 3000.0f;
  tips[0]->backfireMaxRPM = 4000.0f;
  tips[1]->flameOnCutOff = false;
  tips[1]->backfireMinRPM = 5000.0f;
  tips[1]->backfireMaxRPM = 6500.0f;
  VEXA_Damage& damage = *car->Damage();
  // Both modules must be absent at the start: switching them on has to create them, and the run
  // has to take them away again.
  ASSERT_EQ(car->DamageMechanics().get(), nullptr);
  ASSERT_EQ(car->DeformationSolver().get(), nullptr);
  // Counted before RunSelfTest adds its object, hence the 1. Any module object left behind would
  // raise the final count above this.
  const std::size_t objects = Objects() + 1;  // with the self-test's own object

  const nlohmann::json report = RunSelfTest();
  // A pass shows that the entry was really written and read back. Without it, an unavailable entry
  // would leave the values alone and the checks below would prove nothing.
  for (const char* id : {"audio-engine-volume", "fx-exhaust-flames", "fx-backfire-min-rpm", "fx-backfire-max-rpm",
                         "damage-mechanics-enabled", "damage-deformation-solver"})
    EXPECT_EQ(Result(report, id)["outcome"], "pass") << id << ": " << Result(report, id)["detail"];
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(audio.engineSounds[i]->maxVolume, volumes[i]) << i;
  EXPECT_TRUE(tips[0]->flameOnCutOff);
  EXPECT_FALSE(tips[1]->flameOnCutOff);
  EXPECT_FLOAT_EQ(tips[0]->backfireMinRPM, 3000.0f);
  EXPECT_FLOAT_EQ(tips[0]->backfireMaxRPM, 4000.0f);
  EXPECT_FLOAT_EQ(tips[1]->backfireMinRPM, 5000.0f);
  EXPECT_FLOAT_EQ(tips[1]->backfireMaxRPM, 6500.0f);
  EXPECT_EQ(car->DamageMechanics().get(), nullptr);
  EXPECT_EQ(car->DeformationSolver().get(), nullptr);
  EXPECT_FALSE(damage.mechanicalDamage);
  EXPECT_FALSE(damage.softBodyDeformation);
  EXPECT_EQ(Objects(), objects);
}

// The car already has a solver here, so the run must switch it off and on, and step through the
// stiffness presets, without losing the five values set by hand.
TEST_F(SoundDamageSelfTest, AFullRunLeavesACustomSolversOwnComplianceAlone) {
  AddHost();
  VEXA_CarController* car = SpawnFull(true);
  Solver& solver = *car->DeformationSolver();
  // The preset has to come back as Custom together with the numbers; the numbers alone would not
  // show that the choice was restored.
  solver.stiffnessPreset = Solver::BodyStiffnessPreset::Custom;
  solver.anchorCompliance = 0.01f;
  solver.stretchCompliance = 0.00002f;
  solver.bendCompliance = 0.0003f;
  solver.plasticYield = 0.004f;
  solver.plasticRate = 0.5f;
  const std::size_t objects = Objects() + 1;

  const nlohmann::json report = RunSelfTest();
  for (const char* id : {"damage-deformation-stiffness", "damage-deformation-solver"})
    EXPECT_EQ(Result(report, id)["outcome"], "pass") << id << ": " << Result(report, id)["detail"];
  // Compares addresses: the solver must be the same component, not a new one with equal values.
  // The reference used below depends on that too.
  EXPECT_EQ(car->DeformationSolver().get(), &solver);
  EXPECT_TRUE(solver.enabled());
  EXPECT_TRUE(car->Damage()->softBodyDeformation);
  EXPECT_EQ(solver.stiffnessPreset, Solver::BodyStiffnessPreset::Custom);
  EXPECT_FLOAT_EQ(solver.anchorCompliance, 0.01f);
  EXPECT_FLOAT_EQ(solver.stretchCompliance, 0.00002f);
  EXPECT_FLOAT_EQ(solver.bendCompliance, 0.0003f);
  EXPECT_FLOAT_EQ(solver.plasticYield, 0.004f);
  EXPECT_FLOAT_EQ(solver.plasticRate, 0.5f);
  EXPECT_EQ(Objects(), objects);
}

}  // namespace
}  // namespace featurelab_test
