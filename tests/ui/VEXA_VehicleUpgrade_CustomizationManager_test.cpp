// The customization manager: setters writing to the wheels, lamps and tire
// smoke and into the record it shares with the loadout; the end-of-frame
// initialization, Restore and Repair.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/effects/VEXA_WheelSlipParticles.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/key_value_store.h"
#include "tests/ui/customization_fixture.h"
#include "vexa/ui/VEXA_VehicleUpgrade_CustomizationManager.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using customization_test::CustomizationTest;
using platform::Color;

// Adds shortcuts to the parts the customization manager touches: the manager itself, single
// wheels, the stored record, smoke systems and a behaviour preset. The tests call a setter and
// then check both ends, the car component and the record. Saving is checked by deleting the stored
// key just before the call and looking for it afterwards.
class CustomizationManagerTest : public CustomizationTest {
 protected:
  static VEXA_VehicleUpgrade_CustomizationManager& ManagerOf(VEXA_CarController& car) {
    return *car.Customizer()->CustomizationManager();
  }
  // Returns a reference through the axle's wheel link, so the link must be set. The test that
  // clears the front right wheel therefore asks for the left one only.
  static VEXA_WheelCollider& Wheel(VEXA_CarController& car, bool front, bool left) {
    VEXA_Axle& axle = front ? *car.FrontAxle() : *car.RearAxle();
    return left ? *axle.leftWheelCollider : *axle.rightWheelCollider;
  }
  // Once the manager is initialized, its customizationData points at this same object, so reading
  // here also shows what would be saved.
  static VEXA_CustomizationData& Record(VEXA_CarController& car) {
    return *car.Customizer()->GetLoadout()->customizationData;
  }
  // Puts `count` tire-smoke systems of its own into the car's particles module.
  static std::vector<platform::ParticleSystem*> SmokeSystems(VEXA_CarController& car, int count) {
    VEXA_Particles& particles = *car.Particles();
    particles.wheelParticles.clear();
    std::vector<platform::ParticleSystem*> systems;
    VEXA_Particles::WheelParticles entry;
    // The empty first slot makes the colour setter step over a missing entry before it reaches a
    // real system. With a count of 0 it is the sole slot, so there is nothing to colour.
    entry.allWheelParticles.emplace_back();  // a surface without smoke
    for (int i = 0; i < count; ++i) {
      platform::GameObject* object = platform::GameObject::Create("Smoke", &particles.transform());
      systems.push_back(object->AddComponent<platform::ParticleSystem>());
      // The slip component sits on the same object as the particle system, which lets a test get
      // from the system to its slip component with GetComponent.
      entry.allWheelParticles.emplace_back(object->AddComponent<VEXA_WheelSlipParticles>());
    }
    particles.wheelParticles.push_back(entry);
    return systems;
  }
  // Puts the car on entry 0 of a one-entry preset list, with the global override off so that the
  // car's own choice applies. The returned reference points into the vector and is invalid once
  // that list is resized to a larger size. The settings object is shared, so the change is not
  // limited to this car.
  static VEXA_Settings::BehaviorType& UsePreset(VEXA_CarController& car) {
    VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    settings->overrideBehavior = false;
    settings->behaviorTypes.resize(1);
    car.useCustomBehavior = true;
    car.customBehaviorIndex = 0;
    return settings->behaviorTypes[0];
  }
};

TEST_F(CustomizationManagerTest, SettersWriteTheWheelsStoreInTheSharedRecordAndSaveWhenAutoSaveIsOn) {
  struct Case {
    const char* name;
    std::function<void(VEXA_VehicleUpgrade_CustomizationManager&)> set;
    std::function<void(VEXA_CarController&)> check;
  };
  const std::vector<Case> cases = {
      {"travel at the floor", [](auto& m) { m.SetFrontSuspensionsDistances(0.01f); },
       [](VEXA_CarController& car) {
         // A travel of 0.01 is replaced by 0.05, while the 0.012 of the next case is kept. The
         // floor is thus a substitute for values that are too small, not a clamp to 0.05.
         EXPECT_FLOAT_EQ(Wheel(car, true, true).SuspensionDistance(), 0.05f);
         EXPECT_FLOAT_EQ(Wheel(car, true, false).SuspensionDistance(), 0.05f);
         EXPECT_FLOAT_EQ(Record(car).suspensionDistanceFront, 0.05f);
       }},
      {"travel above the floor", [](auto& m) { m.SetRearSuspensionsDistances(0.012f); },
       [](VEXA_CarController& car) {
         EXPECT_FLOAT_EQ(Wheel(car, false, false).SuspensionDistance(), 0.012f);
         EXPECT_FLOAT_EQ(Record(car).suspensionDistanceRear, 0.012f);
       }},
      {"ride height below 0", [](auto& m) { m.SetRearSuspensionsTargetPos(-0.5f); },
       [](VEXA_CarController& car) {
         // The wheel's target runs opposite to the ride height: target = 1 - height. An input of
         // -0.5 is first clamped to 0, so the wheels get 1 and the record keeps the clamped 0.
         EXPECT_FLOAT_EQ(Wheel(car, false, true).SuspensionTargetPosition(), 1.0f);
         EXPECT_FLOAT_EQ(Wheel(car, false, false).SuspensionTargetPosition(), 1.0f);
         EXPECT_FLOAT_EQ(Record(car).suspensionTargetRear, 0.0f);
       }},
      {"ride height of both axles", [](auto& m) { m.SetAllSuspensionsTargetPos(0.25f); },
       [](VEXA_CarController& car) {
         // Height 0.25 becomes a wheel target of 1 - 0.25 = 0.75, while the record holds the
         // height as given.
         EXPECT_FLOAT_EQ(Wheel(car, true, false).SuspensionTargetPosition(), 0.75f);
         EXPECT_FLOAT_EQ(Wheel(car, false, true).SuspensionTargetPosition(), 0.75f);
         EXPECT_FLOAT_EQ(Record(car).suspensionTargetFront, 0.25f);
         EXPECT_FLOAT_EQ(Record(car).suspensionTargetRear, 0.25f);
       }},
      {"camber, not clamped", [](auto& m) { m.SetRearCambers(-25.0f); },
       [](VEXA_CarController& car) {
         EXPECT_FLOAT_EQ(Wheel(car, false, true).camber, -25.0f);
         EXPECT_FLOAT_EQ(Wheel(car, false, false).camber, -25.0f);
         EXPECT_FLOAT_EQ(Record(car).cambersRear, -25.0f);
       }},
      {"damper without a preset", [](auto& m) { m.SetRearSuspensionsSpringDamper(4100.0f); },
       [](VEXA_CarController& car) {
         // With no preset the multiplier is 1, so the base rate and the effective rate are the
         // same number.
         EXPECT_FLOAT_EQ(Wheel(car, false, true).BaseSuspensionDamper, 4100.0f);
         EXPECT_FLOAT_EQ(Wheel(car, false, false).SuspensionDamper(), 4100.0f);
         EXPECT_FLOAT_EQ(Record(car).suspensionDamperRear, 4100.0f);
       }},
  };
  Register();
  for (const Case& c : cases) {
    VEXA_CarController* car = Spawn();
    // Deleted after the spawn and before the setter, so a stored value found below was written by
    // the setter. It also keeps one case's save from reaching the next car.
    platform::Prefs::DeleteKey(saveName);
    c.set(ManagerOf(*car));
    c.check(*car);
    // Compares addresses. If the manager worked on a copy, its changes would not reach the loadout
    // that gets saved.
    EXPECT_EQ(ManagerOf(*car).customizationData.get(), &Record(*car)) << c.name;
    EXPECT_TRUE(HasStored()) << c.name;

    CustomizerOf(*car).autoSave = false;  // the same change stores nothing
    platform::Prefs::DeleteKey(saveName);
    c.set(ManagerOf(*car));
    EXPECT_FALSE(HasStored()) << c.name;
    platform::DestroyImmediate(&car->gameObject());
  }
}

TEST_F(CustomizationManagerTest, RatesUnderAPresetAreDividedByItsMultiplierAndReadBackMultiplied) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_VehicleUpgrade_CustomizationManager& manager = ManagerOf(*car);
  VEXA_Settings::BehaviorType& preset = UsePreset(*car);
  preset.suspensionSpringMultiplier = 1.5f;
  VEXA_WheelCollider& left = Wheel(*car, true, true);
  VEXA_WheelCollider& right = Wheel(*car, true, false);
  // Set on the left wheel alone. The spring setter is expected to bring the right wheel's damper
  // and target into line with the left's, which the checks on the right wheel show.
  left.SetSuspensionDamper(3300.0f);
  left.SetSuspensionTargetPosition(0.4f);

  manager.SetFrontSuspensionsSpringForce(45000.0f);
  // The setter takes the effective rate and stores the base: 45000 / 1.5 = 30000. Reading
  // multiplies again, 30000 * 1.5 = 45000, and the record keeps the effective rate.
  EXPECT_FLOAT_EQ(left.BaseSuspensionSpring, 30000.0f);
  EXPECT_FLOAT_EQ(right.BaseSuspensionSpring, 30000.0f);
  EXPECT_FLOAT_EQ(left.SuspensionSpring(), 45000.0f);
  EXPECT_FLOAT_EQ(right.SuspensionSpring(), 45000.0f);
  EXPECT_FLOAT_EQ(right.SuspensionDamper(), 3300.0f);
  EXPECT_FLOAT_EQ(right.SuspensionTargetPosition(), 0.4f);
  EXPECT_FLOAT_EQ(Record(*car).suspensionSpringForceFront, 45000.0f);

  // These multipliers cannot serve as divisors: zero and NaN would give unusable rates, a negative
  // one would flip the sign and infinity would reduce the rate to 0. Each is treated as 1, so the
  // base stays 5000.
  for (const float bad : {0.0f, -2.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    preset.suspensionDamperMultiplier = bad;  // counts as 1
    manager.SetFrontSuspensionsSpringDamper(5000.0f);
    EXPECT_FLOAT_EQ(left.BaseSuspensionDamper, 5000.0f) << bad;
    EXPECT_FLOAT_EQ(right.BaseSuspensionDamper, 5000.0f) << bad;
  }
}

TEST_F(CustomizationManagerTest, CapturingUnderAPresetReadsTheBaseRateTimesTheMultiplier) {
  Register();
  // Passing false leaves the frame to the test, so the preset and the base rate can be set before
  // the end-of-frame capture.
  VEXA_CarController* car = Spawn(false);
  UsePreset(*car).suspensionSpringMultiplier = 1.5f;
  Wheel(*car, true, true).BaseSuspensionSpring = 30000.0f;
  rt().Frame();  // the stock record and the unset loadout record are captured at the end of this frame
  // Captured as the effective rate, 30000 * 1.5 = 45000, the same unit the setters take.
  EXPECT_FLOAT_EQ(ManagerOf(*car).customizationDataDefault->suspensionSpringForceFront, 45000.0f);
  EXPECT_FLOAT_EQ(Record(*car).suspensionSpringForceFront, 45000.0f);
  // Applying the captured record divides by 1.5 again. Writing 45000 straight into the base rate
  // would make this read 67500.
  EXPECT_FLOAT_EQ(Wheel(*car, true, true).SuspensionSpring(), 45000.0f);
}

TEST_F(CustomizationManagerTest, AFrontAxleWithoutItsRightWheelTakesCamberButNoRates) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_VehicleUpgrade_CustomizationManager& manager = ManagerOf(*car);
  VEXA_WheelCollider& left = Wheel(*car, true, true);
  car->FrontAxle()->rightWheelCollider = platform::Ref<VEXA_WheelCollider>();
  const float spring = left.SuspensionSpring(), damper = left.SuspensionDamper();
  // A copy, not a reference: the record is edited in place, so a reference would always match
  // itself in the comparisons below.
  const VEXA_CustomizationData before = Record(*car);
  platform::Prefs::DeleteKey(saveName);

  // The rate setters need both wheels of the axle. With one missing they leave the remaining
  // wheel, the record and the store as they were.
  manager.SetFrontSuspensionsSpringForce(spring + 1000.0f);
  manager.SetFrontSuspensionsSpringDamper(damper + 100.0f);
  EXPECT_FLOAT_EQ(left.SuspensionSpring(), spring);
  EXPECT_FLOAT_EQ(left.SuspensionDamper(), damper);
  EXPECT_FLOAT_EQ(Record(*car).suspensionSpringForceFront, before.suspensionSpringForceFront);
  EXPECT_FLOAT_EQ(Record(*car).suspensionDamperFront, before.suspensionDamperFront);
  EXPECT_FALSE(HasStored());

  // Camber is set wheel by wheel, so the remaining wheel takes it, and the value is recorded and
  // saved.
  manager.SetFrontCambers(3.0f);
  EXPECT_FLOAT_EQ(left.camber, 3.0f);
  EXPECT_FLOAT_EQ(Record(*car).cambersFront, 3.0f);
  EXPECT_TRUE(HasStored());
}

TEST_F(CustomizationManagerTest, SmokeColourIsStoredWithTheSmokeAlphaOnlyWhenASystemWasSet) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_VehicleUpgrade_CustomizationManager& manager = ManagerOf(*car);
  const std::vector<platform::ParticleSystem*> systems = SmokeSystems(*car, 2);
  // The colour comes in opaque, but the alpha of 1 is replaced by the smoke's 0.35, both in the
  // systems and in the record.
  manager.SetSmokeColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
  for (platform::ParticleSystem* system : systems)
    EXPECT_EQ(system->main.startColor.colorMax, Color(0.2f, 0.4f, 0.6f, 0.35f));
  EXPECT_EQ(Record(*car).wheelSmokeColor, Color(0.2f, 0.4f, 0.6f, 0.35f));

  // Leaves a particles module with no system to colour. The record then takes the colour exactly
  // as given, alpha 1 included.
  SmokeSystems(*car, 0);
  manager.SetSmokeColor(Color(0.1f, 0.1f, 0.1f, 1.0f));
  EXPECT_EQ(Record(*car).wheelSmokeColor, Color(0.1f, 0.1f, 0.1f, 1.0f));
}

TEST_F(CustomizationManagerTest, ASmokeColourOutlivesTheSmokeDensityOfTheNextFrames) {
  Register();
  VEXA_CarController* car = Spawn();
  platform::ParticleSystem* system = SmokeSystems(*car, 1).front();
  auto* slip = system->GetComponent<VEXA_WheelSlipParticles>();
  slip->SetSmokeDensity(1.0f);  // caches the authored colour as the base
  // The setter has to replace the cached base colour too. Otherwise the next density update would
  // write the authored colour back over the red.
  ManagerOf(*car).SetSmokeColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
  slip->SetSmokeDensity(1.0f);
  EXPECT_EQ(system->main.startColor.colorMax, Color(1.0f, 0.0f, 0.0f, 0.35f));
}

TEST_F(CustomizationManagerTest, HeadlightColourReachesEveryBeamAndNoOtherLamp) {
  Register();
  VEXA_CarController* car = Spawn();
  // Must differ from the colour the other lamps already have, since the loop below takes equality
  // with it as proof that a lamp was written.
  const Color violet(0.5f, 0.1f, 0.9f, 1.0f);
  ManagerOf(*car).SetHeadlightsColor(violet);
  int beams = 0, others = 0;
  for (const auto& lamp : car->Lights()->lights) {
    const bool beam = lamp->lightType == VEXA_Light::LightType::Headlight_LowBeam ||
                      lamp->lightType == VEXA_Light::LightType::Headlight_HighBeam;
    (beam ? beams : others)++;
    EXPECT_EQ(lamp->GetLightColor() == violet, beam) << static_cast<int>(lamp->lightType);
  }
  // These two counts keep the loop from passing on an empty lamp set, or on one that has a single
  // kind of lamp.
  EXPECT_GT(beams, 0);
  EXPECT_GT(others, 0);
  EXPECT_EQ(Record(*car).headlightColor, violet);
}

TEST_F(CustomizationManagerTest, WithoutLampSetOrParticlesModuleTheColourSettersChangeAndStoreNothing) {
  vehicle_test::TestVehicleOptions options;
  options.lamps = false;
  options.particles = false;
  Register({}, options, "BareCar");
  VEXA_CarController* car = Spawn();
  // Confirms that the options really removed both modules, so the setters below take their path
  // for a missing module.
  ASSERT_FALSE(car->Lights());
  ASSERT_FALSE(car->Particles());
  const VEXA_CustomizationData before = Record(*car);
  platform::Prefs::DeleteKey(saveName);
  ManagerOf(*car).SetHeadlightsColor(Color::green());
  ManagerOf(*car).SetSmokeColor(Color::green());
  EXPECT_EQ(Record(*car).headlightColor, before.headlightColor);
  EXPECT_EQ(Record(*car).wheelSmokeColor, before.wheelSmokeColor);
  EXPECT_FALSE(HasStored());
}

TEST_F(CustomizationManagerTest, InitializationCapturesStockOnceAdoptsTheLoadoutsRecordAndAppliesWithoutSaving) {
  Register();
  // The frame is held back so the stock camber and travel can be read before initialization
  // touches the wheels.
  VEXA_CarController* car = Spawn(false);
  VEXA_Customizer& customizer = CustomizerOf(*car);
  const float stockCamber = Wheel(*car, true, true).camber;
  const float stockTravel = Wheel(*car, false, true).SuspensionDistance();
  platform::Prefs::DeleteKey(saveName);
  rt().Frame();
  VEXA_VehicleUpgrade_CustomizationManager& manager = ManagerOf(*car);
  EXPECT_TRUE(manager.customizationDataDefault->initialized);
  EXPECT_EQ(manager.customizationData.get(), customizer.GetLoadout()->customizationData.get());
  // No stored loadout: the record starts from the car's own values, not the defaults.
  EXPECT_TRUE(Record(*car).initialized);
  EXPECT_FLOAT_EQ(Record(*car).cambersFront, stockCamber);
  EXPECT_FLOAT_EQ(Record(*car).suspensionDistanceRear, stockTravel);
  // Initialization applies the record without storing it, and automatic saving is still on
  // afterwards, so later setters save as usual.
  EXPECT_FALSE(HasStored());
  EXPECT_TRUE(customizer.autoSave);

  // A stored record is applied as stored; the stock record is not captured again.
  manager.SetFrontCambers(4.0f);
  manager.SetRearSuspensionsDistances(0.3f);
  // Both setters above saved, so this car starts with camber 4 and travel 0.3. Its stock record
  // still shows the original camber, which means stock is captured before the stored record is
  // applied.
  VEXA_CarController* second = Spawn();
  EXPECT_FLOAT_EQ(Wheel(*second, true, false).camber, 4.0f);
  EXPECT_FLOAT_EQ(Wheel(*second, false, true).SuspensionDistance(), 0.3f);
  EXPECT_FLOAT_EQ(ManagerOf(*second).customizationDataDefault->cambersFront, stockCamber);
  // This car now has camber 4. Capturing again here would make 4 the stock value and Restore would
  // no longer lead back to the original.
  manager.Initialize();
  rt().Frame();
  EXPECT_FLOAT_EQ(manager.customizationDataDefault->cambersFront, stockCamber);

  // Restore: the stock set-up back, the record holding the stock values.
  ManagerOf(*second).Restore();
  EXPECT_FLOAT_EQ(Wheel(*second, true, false).camber, stockCamber);
  EXPECT_FLOAT_EQ(Wheel(*second, false, true).SuspensionDistance(), stockTravel);
  EXPECT_FLOAT_EQ(Record(*second).cambersFront, stockCamber);
  // Restore must leave the manager and the loadout sharing one record, or later changes would no
  // longer reach what is saved.
  EXPECT_EQ(ManagerOf(*second).customizationData.get(), &Record(*second));
}

TEST_F(CustomizationManagerTest, StoredOnlyFieldsNeverChangeTheCar) {
  Register();
  VEXA_CarController* reference = Spawn();
  // Written out before any edit, so it holds the untouched values even if the loadout copied below
  // shares its record with the original.
  const std::string stockText = WriteLoadoutText(*CustomizerOf(*reference).GetLoadout());
  VEXA_CustomizationLoadout flipped = *CustomizerOf(*reference).GetLoadout();
  VEXA_CustomizationData& d = *flipped.customizationData;
  d.gearShiftingThreshold = 0.3f;
  d.clutchThreshold = 0.9f;
  // Inverted rather than set, so these two flags differ from stock whatever the stock value is.
  d.counterSteering = !d.counterSteering;
  d.steeringLimiter = !d.steeringLimiter;
  d.ABS = d.ESP = d.TCS = d.SH = d.NOS = d.revLimiter = d.automaticTransmission = true;
  platform::DestroyImmediate(&reference->gameObject());
  // Each text is stored just before its own car is spawned, so the two cars differ only in the
  // loadout they start from.
  Store(stockText);
  VEXA_CarController* stock = Spawn();
  Store(WriteLoadoutText(flipped));
  VEXA_CarController* car = Spawn();
  for (const bool front : {true, false})
    for (const bool left : {true, false}) {
      const VEXA_WheelCollider& a = Wheel(*stock, front, left);
      const VEXA_WheelCollider& b = Wheel(*car, front, left);
      // Exact equality is intended here: both cars go through the same calculation, so even a tiny
      // difference would mean that a stored-only field had an effect.
      EXPECT_EQ(a.SuspensionSpring(), b.SuspensionSpring());
      EXPECT_EQ(a.SuspensionDamper(), b.SuspensionDamper());
      EXPECT_EQ(a.SuspensionDistance(), b.SuspensionDistance());
      EXPECT_EQ(a.SuspensionTargetPosition(), b.SuspensionTargetPosition());
      EXPECT_EQ(a.camber, b.camber);
    }
  EXPECT_EQ(stock->Stability()->ABS, car->Stability()->ABS);
  EXPECT_EQ(stock->Stability()->ESP, car->Stability()->ESP);
  EXPECT_EQ(stock->Stability()->TCS, car->Stability()->TCS);
}

TEST_F(CustomizationManagerTest, RepairAsksTheDamageModuleToRepair) {
  Register();
  VEXA_CarController* car = Spawn();
  // Cleared first so that a raised flag can come only from Repair(). No frame runs afterwards: the
  // test covers the request, not the repair itself.
  car->Damage()->repairNow = false;
  ManagerOf(*car).Repair();
  EXPECT_TRUE(car->Damage()->repairNow);
}

}  // namespace
