// Wheel sets: copies of a registry template under every wheel model, the
// right-hand ones mirrored, the stock parts and radii given back by Restore.
#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_ChangableWheels.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/support/log_capture.h"
#include "tests/ui/customization_fixture.h"
#include "vexa/ui/VEXA_VehicleUpgrade_WheelManager.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using customization_test::CustomizationTest;
using platform::GameObject;
using platform::LogKind;

// Each test starts with one started test vehicle on its stock wheels and drives the wheel manager
// of that vehicle's own customizer.
class WheelSetTest : public CustomizationTest {
 protected:
  void SetUp() override {
    vehicle_test::TestVehicleOptions options;
    options.tires = true;  // the stock tyre and rim under each wheel model
    // Registering comes before spawning because Spawn copies the template under the name that
    // Register stores. The tyre option has to be set by then, or TireShown would find no "Tire" to
    // look at.
    Register({}, options);
    car = Spawn();
    wheels = CustomizerOf(*car).WheelManager();
  }
  VEXA_WheelCollider& Wheel(int i) { return *car->AllWheelColliders()[static_cast<std::size_t>(i)]; }
  // The wheel set copies and the shown stock parts below wheel i's model.
  int Copies(int i) {
    // Only direct children of the wheel model are counted, and a copy is known by the "(Clone)" in
    // its name. The stock parts and the test's own "Hubcap" don't carry it.
    int n = 0;
    platform::Transform& model = *Wheel(i).wheelModel;
    for (int c = 0; c < model.childCount(); ++c)
      if (model.GetChild(c)->gameObject().name().find("(Clone)") != std::string::npos) ++n;
    return n;
  }
  // Visibility is read through the hierarchy, so a tyre also counts as hidden when one of its
  // parents was switched off.
  bool TireShown(int i) { return Wheel(i).wheelModel->FindDeep("Tire")->gameObject().activeInHierarchy(); }
  float FinalDrive() { return car->transform().Find("Differential")->gameObject().GetComponent<VEXA_Differential>()->finalDriveRatio; }

  VEXA_CarController* car = nullptr;
  VEXA_VehicleUpgrade_WheelManager* wheels = nullptr;
};

TEST_F(WheelSetTest, FittingSetsLeavesOneMirroredCopyPerWheelAndRestoreGivesTheStockBack) {
  ASSERT_NE(VEXA_ChangableWheels::Instance(), nullptr);
  // The tests fit indices 0 and 1, so exactly two registered sets are a precondition for the rest.
  ASSERT_EQ(VEXA_ChangableWheels::Instance()->wheels.size(), 2u);
  float radii[4];
  for (int i = 0; i < 4; ++i) radii[i] = Wheel(i).FittedRadius();
  // A part hidden before the first change stays hidden.
  GameObject* hiddenBefore = GameObject::Create("Hubcap", Wheel(0).wheelModel.get());
  hiddenBefore->SetActive(false);

  // Two sets are fitted in a row so that the second has to clear the first. If it only added its
  // own, each model would hold two copies and the list eight entries.
  wheels->UpdateWheel(1);
  wheels->UpdateWheel(0);
  EXPECT_EQ(CustomizerOf(*car).GetLoadout()->wheel, 0);
  EXPECT_EQ(wheels->instantiatedWheels.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Copies(i), 1) << i;
    EXPECT_FALSE(TireShown(i)) << i;
    // A wheel with a positive local x is on the right and expects a scale of -1 along x. The list
    // must follow the order of AllWheelColliders for index i to mean the same wheel in both.
    const float mirror = Wheel(i).transform().localPosition().x > 0.0f ? -1.0f : 1.0f;
    EXPECT_EQ(wheels->instantiatedWheels[static_cast<std::size_t>(i)]->transform().localScale().x, mirror) << i;
  }

  wheels->Restore();
  EXPECT_TRUE(wheels->instantiatedWheels.empty());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Copies(i), 0) << i;
    EXPECT_TRUE(TireShown(i)) << i;
    // The comparison is exact, so Restore has to give back the very radius each wheel had, without
    // rounding from scaling it up and down.
    EXPECT_EQ(Wheel(i).FittedRadius(), radii[i]) << i;
  }
  // Restore may show only the parts that fitting a set had hidden. Switching on every child of the
  // model would wrongly reveal this one.
  EXPECT_FALSE(hiddenBefore->activeSelf());
}

TEST_F(WheelSetTest, TheLargerSetChangesTheFinalDriveOnlyWithAutomaticRatios) {
  VEXA_Engine& engine = *car->Engine();
  for (const bool automatic : {true, false}) {
    // On the second pass this takes off the set fitted by the first, so the ratio and radius read
    // below are taken on stock wheels again.
    wheels->Restore();
    engine.autoCalculateDifferentialRatio = automatic;
    const float ratio = FinalDrive();
    const float radius = Wheel(0).FittedRadius();
    wheels->UpdateWheel(1);
    EXPECT_GT(Wheel(0).FittedRadius(), radius) << automatic;
    // Both sides are booleans: the ratio must differ when the automatic calculation is on and must
    // stay exactly equal when it is off.
    EXPECT_EQ(FinalDrive() != ratio, automatic) << automatic;
  }
}

TEST_F(WheelSetTest, ADeflatedWheelKeepsItsDeflationOnTheNewRadius) {
  Wheel(0).Deflate();
  // Radius is the rolling radius, which shrinks when the tyre is flat, while FittedRadius ignores
  // the deflation. This is the flat radius on the stock wheel, kept for the last check.
  const float stockFlat = Wheel(0).Radius();
  wheels->UpdateWheel(1);
  EXPECT_TRUE(Wheel(0).deflated);
  EXPECT_FLOAT_EQ(Wheel(0).FittedRadius(), Wheel(1).FittedRadius());
  EXPECT_LT(Wheel(0).Radius(), Wheel(0).FittedRadius());
  // The flat radius must be worked out again from the larger wheel. Keeping the old flat value
  // would pass the check above but fail here.
  EXPECT_GT(Wheel(0).Radius(), stockFlat);
}

TEST_F(WheelSetTest, BadIndicesAreReportedAndAnInactiveTemplateChangesNothing) {
  platform_test::LogCapture log;
  wheels->UpdateWheel(9);
  EXPECT_EQ(log.Count(LogKind::Error, "VEXA_ChangableWheels doesn't have wheelIndex 9"), 1u);
  EXPECT_FALSE(HasStored());

  // The index is written straight into the loadout, past the range check in UpdateWheel, as a
  // loadout saved with a longer list of wheels would hold it.
  CustomizerOf(*car).GetLoadout()->wheel = 5;
  wheels->Initialize();
  EXPECT_EQ(log.Count(LogKind::Warning,
                      "VEXA: the saved wheel 5 is no longer in VEXA_ChangableWheels; using the stock wheels."),
            1u);
  EXPECT_EQ(wheels->wheelIndex, -1);
  EXPECT_TRUE(wheels->instantiatedWheels.empty());

  // This switches off the shared registry entry itself, not a copy, so it comes after the checks
  // that need the registry intact.
  VEXA_ChangableWheels::Instance()->wheels[0].wheel.get()->SetActive(false);
  const float radius = Wheel(0).FittedRadius();
  wheels->UpdateWheel(0);  // recorded and saved, the wheels stay as they are
  EXPECT_EQ(CustomizerOf(*car).GetLoadout()->wheel, 0);
  EXPECT_TRUE(HasStored());
  EXPECT_TRUE(wheels->instantiatedWheels.empty());
  EXPECT_EQ(Wheel(0).FittedRadius(), radius);
}

}  // namespace
