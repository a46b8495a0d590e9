// Performance upgrades: each level adds an equal step from the captured stock
// value up to stock × efficiency at level 5, per track.
#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/support/log_capture.h"
#include "tests/ui/customization_fixture.h"
#include "vexa/ui/VEXA_VehicleUpgrade_UpgradeManager.h"

namespace {

using namespace QuorvaneGames;
using customization_test::CustomizationTest;
using platform::GameObject;

// Holds one car and its upgrade manager, both null until Car() has run, so each test calls Car()
// first. The expected values follow value = stock * (1 + (efficiency - 1) * level / 5), always
// counted from the captured stock value and not from the current one.
class PerformanceUpgradeTest : public CustomizationTest {
 protected:
  // The car, its engine set to `torque` N·m and each item to `efficiency`.
  VEXA_CarController& Car(float torque, float efficiency, bool autoRatio = true) {
    // The values are set before the car is spawned, so they are what the upgrade items capture as
    // stock.
    Register([=](GameObject& root) {
      auto* engine = root.GetComponentInChildren<VEXA_Engine>(true);
      engine->maximumTorqueAsNM = torque;
      engine->autoCalculateDifferentialRatio = autoRatio;
      auto* upgrades = root.GetComponentInChildren<VEXA_VehicleUpgrade_UpgradeManager>(true);
      upgrades->Engine()->efficiency = efficiency;
      upgrades->Handling()->efficiency = efficiency;
      upgrades->Brake()->efficiency = efficiency;
      upgrades->Speed()->efficiency = efficiency;
      // A second differential on a switched-off object keeps its ratio.
      GameObject* spare = GameObject::Create("SpareDifferential", &root.transform());
      auto* differential = spare->AddComponent<VEXA_Differential>();
      differential->finalDriveRatio = 4.1f;
      // Linked to the same axle as the working differential, so being switched off is the one
      // reason for the speed upgrade to pass it by.
      differential->connectedAxle = root.GetComponentInChildren<VEXA_Differential>(true)->connectedAxle;
      spare->SetActive(false);
    });
    car = Spawn();
    manager = CustomizerOf(*car).UpgradeManager();
    return *car;
  }
  VEXA_Axle& Axle(int i) { return *car->AxleManager()->Axles[static_cast<std::size_t>(i)]; }
  // Dereferences the result of Find() directly, so the name must belong to an object that can be
  // found from the car's root.
  VEXA_Differential& Differential(const char* name) {
    return *car->transform().Find(name)->gameObject().GetComponent<VEXA_Differential>();
  }

  VEXA_CarController* car = nullptr;
  VEXA_VehicleUpgrade_UpgradeManager* manager = nullptr;
};

TEST_F(PerformanceUpgradeTest, EngineLevelsStepEvenlyToStockTimesEfficiency) {
  VEXA_Engine& engine = *Car(250.0f, 1.2f).Engine();
  struct Case {
    int level;
    float torque;  // N·m
    int levelAfter;
  };
  // With stock 250 and efficiency 1.2 the full gain is 50, or 10 per level: level 2 gives 270 and
  // level 5 gives 300. Level 7 is cut to 5. Level -3 gives stock torque but is reported back as
  // -3.
  const Case cases[] = {{2, 270.0f, 2}, {5, 300.0f, 5}, {7, 300.0f, 5}, {0, 250.0f, 0}, {-3, 250.0f, -3}};
  for (const Case& c : cases) {
    // The levels go down as well as up. Returning from 300 to 250 at level 0 works because each
    // result is computed from stock.
    manager->UpgradeEngineWithoutSave(c.level);
    EXPECT_FLOAT_EQ(engine.maximumTorqueAsNM, c.torque) << c.level;
    EXPECT_EQ(manager->EngineLevel(), c.levelAfter) << c.level;
  }
  EXPECT_FALSE(HasStored());  // the WithoutSave twins store nothing
}

TEST_F(PerformanceUpgradeTest, BrakeUpgradesWorkPerAxleAndStopAtLevelFive) {
  Car(250.0f, 1.5f);
  const float front = Axle(0).maxBrakeTorque, rear = Axle(1).maxBrakeTorque;
  for (int i = 0; i < 3; ++i) manager->UpgradeBrake();
  // Three of five steps towards 1.5 give 1 + 0.5 * 3 / 5 = 1.3, applied to each axle's own stock
  // torque.
  EXPECT_FLOAT_EQ(Axle(0).maxBrakeTorque, front * 1.3f);
  EXPECT_FLOAT_EQ(Axle(1).maxBrakeTorque, rear * 1.3f);
  EXPECT_EQ(CustomizerOf(*car).GetLoadout()->brakeLevel, 3);
  EXPECT_EQ(Stored(), WriteLoadoutText(*CustomizerOf(*car).GetLoadout()));

  manager->UpgradeBrakeWithoutSave(5);
  // The earlier upgrades had saved, so the key is removed to show that a call at the top level
  // stores nothing.
  platform::Prefs::DeleteKey(kSaveName);
  manager->UpgradeBrake();  // at level 5: nothing changes and nothing is stored
  EXPECT_EQ(manager->BrakeLevel(), 5);
  EXPECT_FLOAT_EQ(Axle(0).maxBrakeTorque, front * 1.5f);
  EXPECT_FALSE(HasStored());
}

TEST_F(PerformanceUpgradeTest, AnAxleAddedLaterGetsItsOwnStockAndTheOthersKeepTheirs) {
  Car(250.0f, 1.2f);
  const float front = Axle(0).maxBrakeTorque, rear = Axle(1).maxBrakeTorque;
  manager->UpgradeBrakeWithoutSave(3);
  GameObject* extra = GameObject::Create("ThirdAxle", &car->AxleManager()->transform());
  auto* third = extra->AddComponent<VEXA_Axle>();
  third->maxBrakeTorque = 1000.0f;
  // Adds the axle only if the list has not already picked it up, so it cannot appear twice.
  if (car->AxleManager()->Axles.size() < 3) car->AxleManager()->Axles.emplace_back(third);
  ASSERT_EQ(car->AxleManager()->Axles.size(), 3u);
  // The same level is applied again. The first two axles must stay at their share rather than
  // compound, while the new one goes from 1000 to 1120.
  manager->UpgradeBrakeWithoutSave(3);
  // Level 3 of 5 is 0.6 of the 0.2 gain, so the factor is 1.12.
  const float share = 1.0f + 0.2f * 0.6f;
  EXPECT_FLOAT_EQ(Axle(0).maxBrakeTorque, front * share);
  EXPECT_FLOAT_EQ(Axle(1).maxBrakeTorque, rear * share);
  EXPECT_FLOAT_EQ(third->maxBrakeTorque, 1000.0f * share);
}

TEST_F(PerformanceUpgradeTest, SpeedRaisesTopSpeedAndShortensActiveConnectedFinalDrives) {
  // Automatic ratios are off, so the change in the final drive comes from the speed upgrade
  // itself.
  VEXA_Engine& engine = *Car(250.0f, 1.2f, false).Engine();
  const float topSpeed = engine.maximumSpeed;
  const float ratio = Differential("Differential").finalDriveRatio;
  manager->UpgradeSpeedWithoutSave(2);
  // Level 2 gives 1 + 0.2 * 2 / 5 = 1.08. Top speed is multiplied by it and the final drive
  // divided by it.
  EXPECT_FLOAT_EQ(engine.maximumSpeed, topSpeed * 1.08f);
  EXPECT_FLOAT_EQ(Differential("Differential").finalDriveRatio, ratio / 1.08f);
  EXPECT_EQ(Differential("SpareDifferential").finalDriveRatio, 4.1f);

  // Restore puts every stock value back and leaves the loadout's levels.
  VEXA_Stability& stability = *car->Stability();
  const float traction = stability.tractionHelperStrength;
  const float brake = Axle(0).maxBrakeTorque;
  manager->UpgradeHandling();
  manager->UpgradeBrake();
  manager->UpgradeEngine();
  manager->Restore();
  EXPECT_EQ(engine.maximumSpeed, topSpeed);
  EXPECT_EQ(Differential("Differential").finalDriveRatio, ratio);
  EXPECT_EQ(engine.maximumTorqueAsNM, 250.0f);
  EXPECT_EQ(stability.tractionHelperStrength, traction);
  EXPECT_EQ(Axle(0).maxBrakeTorque, brake);
  const VEXA_CustomizationLoadout& loadout = *CustomizerOf(*car).GetLoadout();
  // Restore resets the car and the items' own levels but not the loadout: the engine item reads 0
  // below while the loadout still says 1.
  EXPECT_EQ(loadout.handlingLevel, 1);
  EXPECT_EQ(loadout.brakeLevel, 1);
  EXPECT_EQ(loadout.engineLevel, 1);
  EXPECT_EQ(manager->EngineLevel(), 0);
}

TEST_F(PerformanceUpgradeTest, WithAutomaticRatiosTheFinalDriveFollowsTheEngine) {
  VEXA_Engine& engine = *Car(250.0f, 1.2f, true).Engine();
  const float ratio = Differential("Differential").finalDriveRatio;
  manager->UpgradeSpeedWithoutSave(5);
  const float upgraded = Differential("Differential").finalDriveRatio;
  EXPECT_LT(upgraded, ratio);
  // Recalculates as the engine does on its own. An upgrade the engine did not know about would be
  // overwritten here.
  engine.UpdateMaximumSpeed();
  EXPECT_EQ(Differential("Differential").finalDriveRatio, upgraded);
}

TEST_F(PerformanceUpgradeTest, AMissingItemIsCreatedAndAMissingModuleDisablesOnlyItsTrack) {
  VEXA_Engine& engine = *Car(250.0f, 1.2f).Engine();
  GameObject* other = GameObject::Create("OtherUpgrades", &CustomizerOf(*car).transform());
  auto* fresh = other->AddComponent<VEXA_VehicleUpgrade_UpgradeManager>();
  // Asking for the level is what creates the missing item, so this call has to come before the
  // search for the "Engine" child.
  EXPECT_EQ(fresh->EngineLevel(), 0);
  ASSERT_NE(other->transform().Find("Engine"), nullptr);
  EXPECT_NE(other->transform().Find("Engine")->gameObject().GetComponent<VEXA_VehicleUpgrade_Engine>(), nullptr);

  platform::DestroyImmediate(&car->Stability()->gameObject());
  platform_test::LogCapture log;
  // With the stability module gone, the handling item logs one error and switches itself off. The
  // engine call after it still gains one level, from 250 to 260.
  manager->UpgradeHandling();
  manager->UpgradeEngine();
  EXPECT_EQ(log.Count(platform::LogKind::Error, "Stability component couldn't found in the vehicle. "
                                                "VEXA_VehicleUpgrade_Handling needs it to upgrade handling."),
            1u);
  EXPECT_FALSE(manager->Handling()->enabled());
  EXPECT_FLOAT_EQ(engine.maximumTorqueAsNM, 260.0f);
}

}  // namespace
