// The damage page on the shared test vehicle with its damage component:
// the mechanics and solver switches making one child each and reusing it,
// their read-backs and resets, the faces the dent tests aim at on a box-bodied car, a
// dent test on a soft body with its status, repair, the front-zone test down
// to zero and with a short zone array (an error for the self-test), the
// stiffness clamp, and the rounded figures of the fuel and zone readouts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/featurelab/VEXA_FeatureLabSelfTest.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/transform.h"
#include "tests/featurelab/featurelab_test_support.h"

namespace featurelab_test {
namespace {

using platform::Vector3;
using Solver = VEXA_DeformationSolver;

// The front test comes first, and a check below uses index 0 for it.
const char* const kDentIds[] = {"damage-deformation-impact-front", "damage-deformation-impact-rear",
                                "damage-deformation-impact-left", "damage-deformation-impact-right"};

// Builds the catalog when the fixture is made and looks entries up in it by id. The car is null
// until one of the spawn helpers has run, so a test calls a helper before anything that reaches
// the vehicle or its damage component.
class DamageEntriesTest : public FeatureLabTest {
 protected:
  // The test vehicle with its damage component and a fuel tank, a soft body
  // built on the main thread when `solver`.
  VEXA_CarController* SpawnWithDamage(bool solver = false) {
    vehicle_test::TestVehicleOptions options;
    options.audio = false;
    options.particles = false;
    vehicle_test::RegisterTestVehicle("DamageCar", options, [solver](platform::GameObject& root) {
      if (auto* addOns = root.GetComponentInChildren<VEXA_OtherAddons>(true))
        platform::GameObject::Create("FuelTank", &addOns->transform())->AddComponent<VEXA_FuelTank>();
      auto* damage = root.GetComponentInChildren<VEXA_Damage>(true);
      // Starts the car with the mechanics off, which the tests rely on: the switch must first read
      // false, and false is the default that a reset goes back to.
      damage->mechanicalDamage = false;
      // Gives the car its solver up front; without it the page's own switch has to make one, and
      // the stiffness entry is unavailable until then.
      if (solver) VEXA_DemoCarBody::AddDeformationSolver(*damage, true);
    });
    car = vehicle_test::SpawnTestVehicle("DamageCar", {0.0f, 0.6f, 0.0f});
    // The scene manager announces a new car in a later frame, so the context has no vehicle until
    // some frames have run.
    Steps(4);
    // An EXPECT because a fatal gtest assertion returns without a value and would not compile in a
    // function that returns a pointer.
    EXPECT_EQ(context.V(), car);
    return car;
  }
  // A bare car turned and moved, with a 2 x 1 x 4 m box drawn 0.5 m above its
  // root, and a trail and particles drawn far away.
  VEXA_CarController* SpawnBoxCar() {
    car = SpawnBareCar();
    // The turn lays the car's local z axis along the world x axis, and the offset moves it off the
    // origin, so a point computed in the wrong frame cannot match by chance.
    car->transform().SetPositionAndRotation({10.0f, 0.0f, 5.0f}, platform::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    platform::GameObject* box = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
    box->transform().SetParent(&car->transform(), false);
    box->transform().SetLocalPosition({0.0f, 0.5f, 0.0f});
    // With the centre at height 0.5, the box spans -1 to 1 in x, 0 to 1 in y and -2 to 2 in z in
    // the car's frame. The expected face centres further down come from these numbers.
    box->transform().SetLocalScale({2.0f, 1.0f, 4.0f});
    AddFarEffects(*car);
    return car;
  }
  // The bounds lie about 50 m away, so if either renderer were counted into the car's box, the
  // face centres would move by metres and the comparison would fail.
  static void AddFarEffects(VEXA_CarController& vehicle) {
    platform::GameObject* trail = platform::GameObject::Create("Trail", &vehicle.transform());
    trail->AddComponent<platform::TrailRenderer>()->SetWorldBounds(platform::Bounds({50.0f, 50.0f, 50.0f}, Vector3::one()));
    platform::GameObject* smoke = platform::GameObject::Create("Smoke", &vehicle.transform());
    smoke->AddComponent<platform::ParticleSystemRenderer>()->SetWorldBounds(
        platform::Bounds({-50.0f, 9.0f, 0.0f}, Vector3::one()));
  }
  // Allows a small error because the points have gone through a rotation.
  static void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
  }
  // Goes by transforms, so an object counts once whatever components it carries.
  int ObjectsNamed(const char* name) {
    int count = 0;
    for (const platform::Transform* t : platform::FindObjectsOfType<platform::Transform>(true))
      if (t->gameObject().name() == name) ++count;
    return count;
  }
  VEXA_Damage& damage() { return *car->Damage(); }
  const VEXA_FeatureLabEntry& entry(const char* id) { return Entry(entries, id); }
  const VEXA_FeatureLabToggle& toggle(const char* id) { return EntryAs<VEXA_FeatureLabToggle>(entries, id); }
  const VEXA_FeatureLabAction& action(const char* id) { return EntryAs<VEXA_FeatureLabAction>(entries, id); }
  // Calls the readout's function directly without asking whether the entry is available, so it
  // shows the text alone.
  std::string read(const char* id) { return EntryAs<VEXA_FeatureLabReadout>(entries, id).read(context); }

  VEXA_CarController* car = nullptr;
  VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
};

TEST_F(DamageEntriesTest, TheMechanicsSwitchMakesOneChildOnTheCarAndReusesIt) {
  SpawnWithDamage();
  // Establishes that there is no module at first, so the one counted below is the switch's doing.
  ASSERT_EQ(car->DamageMechanics().get(), nullptr);
  EXPECT_EQ(read("damage-fire-status"), "\u2014 (turn Damage Mechanics on)");
  const VEXA_FeatureLabToggle& mechanics = toggle("damage-mechanics-enabled");
  EXPECT_FALSE(mechanics.get(context));

  mechanics.set(context, true);
  EXPECT_EQ(ObjectsNamed("VEXA_DamageMechanics"), 1);
  VEXA_DamageMechanics* made = car->DamageMechanics().get();
  ASSERT_NE(made, nullptr);
  // The new object hangs under the damage component, not directly under the car's root.
  EXPECT_EQ(made->transform().parent(), &damage().transform());
  EXPECT_EQ(made->gameObject().name(), "VEXA_DamageMechanics");
  EXPECT_EQ(made->CarController(), car);
  EXPECT_TRUE(mechanics.get(context));
  EXPECT_EQ(read("damage-fire-status"), "Not burning (heat 0%)");

  // Switching off disables the module and clears the damage flag but keeps the object, which is
  // why switching on again below must give back the same pointer and still a count of one.
  mechanics.set(context, false);
  EXPECT_FALSE(made->enabled());
  EXPECT_FALSE(damage().mechanicalDamage);
  mechanics.set(context, true);
  EXPECT_EQ(car->DamageMechanics().get(), made);
  EXPECT_TRUE(made->enabled());
  EXPECT_EQ(ObjectsNamed("VEXA_DamageMechanics"), 1);

  damage().mechanicalDamage = false;  // the module still enabled
  EXPECT_FALSE(mechanics.get(context));
}

TEST_F(DamageEntriesTest, AResetToACapturedFalseLeavesTheMadeChildrenOnTheCarDisabled) {
  // The host is added before the car, so both are present in the frames the spawn helper runs. The
  // assertions after it make sure that defaults exist, since the resets below depend on them.
  VEXA_FeatureLab* host = AddHost();
  SpawnWithDamage();
  ASSERT_TRUE(host->HasDefaultFor("damage-mechanics-enabled"));
  ASSERT_TRUE(host->HasDefaultFor("damage-deformation-solver"));
  for (const char* id : {"damage-mechanics-enabled", "damage-deformation-solver"}) {
    SCOPED_TRACE(id);
    toggle(id).set(context, true);
    // The switch was set through the fixture's catalog and is reset through the host's own list.
    // The two lists are separate objects but act on the same car.
    EXPECT_TRUE(host->ResetEntry(&Entry(host->Entries(), id)));
    EXPECT_FALSE(toggle(id).get(context));
  }
  // A reset to false is not an undo of the creation: both children are still there, only disabled,
  // with their flags on the damage component cleared.
  ASSERT_NE(car->DamageMechanics().get(), nullptr);
  ASSERT_NE(car->DeformationSolver().get(), nullptr);
  EXPECT_FALSE(car->DamageMechanics()->enabled());
  EXPECT_FALSE(car->DeformationSolver()->enabled());
  EXPECT_FALSE(damage().mechanicalDamage);
  EXPECT_FALSE(damage().softBodyDeformation);
}

TEST_F(DamageEntriesTest, ASolverOnAnInactiveObjectReadsOffAndTakesTheDentTestsAway) {
  SpawnWithDamage();
  const VEXA_FeatureLabToggle& soft = toggle("damage-deformation-solver");
  EXPECT_FALSE(entry("damage-deformation-stiffness").IsAvailable(&context));
  soft.set(context, true);
  Solver* solver = car->DeformationSolver().get();
  ASSERT_NE(solver, nullptr);
  EXPECT_EQ(solver->transform().parent(), &damage().transform());
  EXPECT_EQ(solver->CarController(), car);
  EXPECT_TRUE(soft.get(context));
  // Made this frame: its islands are not built yet.
  EXPECT_EQ(action(kDentIds[0]).status(context), "building");
  EXPECT_EQ(read("damage-deformation-state"), "building...");
  for (const char* id : kDentIds) EXPECT_TRUE(entry(id).IsAvailable(&context)) << id;

  // Deactivates the object and not the component, so the switch must look at more than the
  // solver's own enabled flag.
  solver->gameObject().SetActive(false);
  EXPECT_FALSE(soft.get(context));
  // The stiffness needs only a solver to exist, whereas the dent tests and the state readout need
  // an active one.
  EXPECT_TRUE(entry("damage-deformation-stiffness").IsAvailable(&context));
  for (const char* id : kDentIds) EXPECT_FALSE(entry(id).IsAvailable(&context)) << id;
  EXPECT_FALSE(entry("damage-deformation-state").IsAvailable(&context));
}

TEST_F(DamageEntriesTest, TheSurfacePointIsTheCentreOfTheFaceTheFirstNonZeroComponentPicks) {
  SpawnBoxCar();
  struct Case {
    Vector3 direction;
    Vector3 local;  // the expected point in the car's frame
  };
  // Components are tried in the order z, x, y, and only the sign of the first non-zero one counts.
  // For {0.5, 3, 0}, z is zero and x is positive, so the point is on the +x face at x = 1 although
  // y is larger. A zero direction gives the centre of the box.
  const Case cases[] = {
      {{1.0f, 0.0f, -1.0f}, {0.0f, 0.5f, -2.0f}},  // z decides first: the rear face
      {{0.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 2.0f}},
      {{-1.0f, 0.0f, 0.0f}, {-1.0f, 0.5f, 0.0f}},
      {{0.5f, 3.0f, 0.0f}, {1.0f, 0.5f, 0.0f}},  // x before y
      {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::FormatVector(c.direction));
    // The direction is in the car's frame but the result is a world point, so the expected local
    // point is transformed before comparing.
    ExpectNear(VEXA_FeatureLabCatalog::GetVehicleSurfacePoint(*car, c.direction),
               car->transform().TransformPoint(c.local));
  }

  VEXA_CarController* effectsOnly = SpawnBareCar();
  effectsOnly->transform().SetPosition({-4.0f, 2.0f, 7.0f});
  AddFarEffects(*effectsOnly);
  // With only a trail and particles there is no box to aim at, and the car's own position is the
  // answer.
  ExpectNear(VEXA_FeatureLabCatalog::GetVehicleSurfacePoint(*effectsOnly, {0.0f, 0.0f, 1.0f}), {-4.0f, 2.0f, 7.0f});
}

TEST_F(DamageEntriesTest, ADentTestHitsTheSoftBodyMarksTheCarAndRepairClearsIt) {
  SpawnWithDamage(true);
  const VEXA_FeatureLabAction& front = action("damage-deformation-impact-front");
  Solver& solver = *car->DeformationSolver();
  // The islands may already be built after the spawn frames, so the texts for the building state
  // are checked only if they are not.
  if (!solver.IslandsBuilt()) {
    EXPECT_EQ(front.status(context), "building");
    EXPECT_EQ(read("damage-deformation-state"), "building...");
  }
  // The frame limit turns a build that never finishes into a failed assertion instead of an
  // endless loop.
  for (int frame = 0; frame < 200 && !solver.IslandsBuilt(); ++frame) Steps(1);
  ASSERT_TRUE(solver.IslandsBuilt());
  // Lets movement left from the spawn die down, so that movement after the dent test can be put
  // down to that test.
  for (int frame = 0; frame < 600 && solver.AwakeIslandCount() > 0; ++frame) Steps(1);
  EXPECT_EQ(front.status(context), "0 moving");
  EXPECT_EQ(action("damage-repair").status(context), "Intact");

  ASSERT_TRUE(front.IsAvailable(&context));
  front.invoke(context);
  EXPECT_EQ(solver.LastImpactEnergy(), 2.0f);
  EXPECT_FALSE(damage().repaired);
  EXPECT_EQ(action("damage-repair").status(context), "Damaged");
  EXPECT_EQ(front.status(context), std::to_string(solver.AwakeIslandCount()) + " moving");
  EXPECT_GT(solver.AwakeIslandCount(), 0);
  // Only the fixed part of the text is looked for, as the figures around it depend on the
  // simulation.
  EXPECT_NE(read("damage-deformation-state").find(" moving, "), std::string::npos);

  action("damage-repair").invoke(context);
  // The action only requests the repair; the work takes place over later frames, so the loop waits
  // for it with an upper limit.
  EXPECT_TRUE(damage().repairNow);
  for (int frame = 0; frame < 1000 && !damage().repaired; ++frame) Steps(1);
  EXPECT_EQ(action("damage-repair").status(context), "Intact");
}

TEST_F(DamageEntriesTest, TheFrontZoneTestStepsDownToZeroAndRefusesAShortZoneArray) {
  SpawnWithDamage();
  const VEXA_FeatureLabAction& test = action("damage-front-zone-test");
  // Each press takes 25 off, from 100 to 75, 50, 25 and 0. The fifth press shows that the value
  // stays at zero and does not go negative.
  for (const char* expected : {"Front 75/100", "Front 50/100", "Front 25/100", "Front 0/100", "Front 0/100"}) {
    test.invoke(context);
    EXPECT_EQ(test.status(context), expected);
  }
  EXPECT_FALSE(damage().repaired);

  // Set back to true so that the check at the end can tell whether the refused press marked the
  // car as damaged.
  damage().repaired = true;
  damage().zoneHealth = {80.0f, 90.0f};
  EXPECT_THROW(test.invoke(context), std::runtime_error);
  auto* selfTest = platform::GameObject::Create("SelfTest")->AddComponent<VEXA_FeatureLabSelfTest>();
  selfTest->invokeActions = true;
  const VEXA_FeatureLabSelfTest::EntryResult judged = selfTest->Judge(test, context);
  // The self-test has to catch the same exception and report it as a result. The zones and the
  // repaired flag must come out unchanged, so the array's length is checked before anything is
  // written.
  EXPECT_EQ(judged.outcome, "error");
  EXPECT_NE(judged.detail.find("fewer than the four zones"), std::string::npos) << judged.detail;
  EXPECT_EQ(damage().zoneHealth, (std::vector<float>{80.0f, 90.0f}));
  EXPECT_TRUE(damage().repaired);
  EXPECT_EQ(test.status(context), "Front 100/100");  // a short array counts as intact
}

TEST_F(DamageEntriesTest, TheStiffnessIsClampedToThePresets) {
  SpawnWithDamage(true);
  const auto& stiffness = EntryAs<VEXA_FeatureLabEnum>(entries, "damage-deformation-stiffness");
  // 7 lies above the last preset and becomes Custom, -1 lies below the first and becomes Soft, and
  // 2 is in range and stays Stiff. Reading back gives the applied preset, not the number written.
  for (const auto& [written, applied] : {std::pair{7, Solver::BodyStiffnessPreset::Custom},
                                         std::pair{-1, Solver::BodyStiffnessPreset::Soft},
                                         std::pair{2, Solver::BodyStiffnessPreset::Stiff}}) {
    stiffness.set(context, written);
    EXPECT_EQ(car->DeformationSolver()->stiffnessPreset, applied) << written;
    EXPECT_EQ(stiffness.get(context), static_cast<int>(applied));
  }
}

TEST_F(DamageEntriesTest, FiguresRoundHalvesToTheEvenNeighbour) {
  SpawnWithDamage();
  VEXA_FuelTank& tank = *car->OtherAddonsManager()->FuelTank();
  tank.fuelTankCapacity = 12.34f;
  // Exactly 12.5%, a true tie because 0.125 has an exact float form. It must show as 12, where
  // rounding halves up would give 13. The litres shown are the capacity, 12.34 cut to 12.3, not
  // the amount left.
  tank.fuelTankFillAmount = 0.125f;
  EXPECT_EQ(read("fuel-level"), "12.3 L (12%)");
  // 12.5 goes down to 12 and 37.5 goes up to 38. Both ties are needed, since one alone would also
  // fit a rule that rounds halves down or up.
  damage().zoneHealth = {100.0f, 12.5f, 37.5f, 50.0f};
  EXPECT_EQ(read("damage-zone-health"), "F 100  R 12  L 38  Rt 50");
  // Without zone tracking, both the readout and the front-zone test must disappear.
  damage().trackZoneHealth = false;
  EXPECT_FALSE(entry("damage-zone-health").IsAvailable(&context));
  EXPECT_FALSE(entry("damage-front-zone-test").IsAvailable(&context));
}

}  // namespace
}  // namespace featurelab_test
