// Damage mechanics on the floating test vehicle: engine heat and torque
// loss, the fire's stages and engine stop, toe error and staged deflation,
// the one-time warnings and switching the module off.
#include <gtest/gtest.h>

#include <cmath>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/platform/runtime/time.h"
#include "tests/damage/damage_test_support.h"
#include "tests/support/log_capture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::Vector3;

// Kept at namespace level because the event takes a plain function, which can't reach a fixture
// member.
int g_fires = 0;
void CountFire(VEXA_CarController*) { ++g_fires; }

// Each test gets a new vehicle and mostly calls the update methods of the mechanics by hand, so a
// check sees the result of known inputs and a known number of calls.
class DamageMechanicsTest : public damage_test::DamageTest {
 protected:
  // The counter is zeroed before subscribing, so a fire from an earlier test is not counted. The
  // mechanics and engine pointers are read only after two steps have run on the new vehicle.
  DamageMechanicsTest() {
    g_fires = 0;
    VEXA_Events::OnVEXACaughtFire.Subscribe(&CountFire);
    car_ = Vehicle([](platform::GameObject&, VEXA_Damage& damage) {
      damage.mechanicalDamage = true;
      damage.wheelDamageMode = VEXA_Damage::WheelDamageMode::Mechanical;
    });
    Steps(2);
    mechanics_ = car_->DamageMechanics().get();
    engine_ = car_->Engine().get();
  }
  // The event is static and outlives the fixture, so a handler left behind would still be called
  // in later tests.
  ~DamageMechanicsTest() override { VEXA_Events::OnVEXACaughtFire.Unsubscribe(&CountFire); }

  static float Dt() { return platform::Time::fixedDeltaTime(); }
  // Runs the fire for `seconds` of steps at a health.
  void Burn(float health, float seconds) {
    // Rounding rather than truncating keeps the step count right when the division lands just
    // below a whole number. With a step of 0.02 s, 0.9 s gives 45 steps, and passing Dt() itself
    // gives exactly one.
    const int steps = static_cast<int>(std::lround(seconds / Dt()));
    for (int i = 0; i < steps; ++i) mechanics_->UpdateFire(health);
  }
  VEXA_WheelCollider& Wheel(int i) { return *car_->AllWheelColliders()[static_cast<std::size_t>(i)]; }
  // Sets the pose from the original plus the offset, so repeated calls replace the displacement
  // instead of adding to it. Only the wheel record changes here; the wheel's transform is not
  // touched.
  void Displace(int wheel, Vector3 by) {
    VEXA_Damage& damage = *DamageOf(car_);
    damage.damagedWheelData[static_cast<std::size_t>(wheel)].wheelPosition =
        damage.originalWheelData[static_cast<std::size_t>(wheel)].wheelPosition + by;
  }

  VEXA_CarController* car_ = nullptr;
  VEXA_DamageMechanics* mechanics_ = nullptr;
  VEXA_Engine* engine_ = nullptr;
};

// Heat grows by 2/60 per second here, so full heat would take 30 s. With a step of 0.02 s, ten
// steps give about 0.0067, and the torque multiplier ends near 0.64 * (1 - 0.002) = 0.6387.
TEST_F(DamageMechanicsTest, HeatBuildsAtTheRedlineAndCostsTorque) {
  ASSERT_NE(mechanics_, nullptr);
  ASSERT_NE(engine_, nullptr);
  engine_->engineRunning = true;
  engine_->engineRPM = engine_->maxEngineRPM;
  float heat = 0.0f;
  for (int i = 0; i < 10; ++i) {
    mechanics_->UpdateEngineDamage(0.4f);
    heat += Dt() * 2.0f / 60.0f;
    EXPECT_NEAR(mechanics_->EngineHeat01(), heat, 1e-5f);
    EXPECT_NEAR(engine_->damageTorqueMultiplier, 0.64f * (1.0f - 0.3f * heat), 1e-5f);
  }
  // The engine still runs at the redline, so only the switch can explain full torque and zero
  // heat. Both must hold from the first call on, with no gradual return.
  mechanics_->engineDamage = false;
  for (int i = 0; i < 3; ++i) {
    mechanics_->UpdateEngineDamage(0.4f);
    EXPECT_EQ(engine_->damageTorqueMultiplier, 1.0f);
    EXPECT_EQ(mechanics_->EngineHeat01(), 0.0f);
  }
}

// A build or cool time of zero invites a division by zero, and a NaN would then stay in the stored
// heat and spread to the torque. The two calls cover a running and a stopped engine.
TEST_F(DamageMechanicsTest, ZeroTimesFromAScriptNeverTurnTheHeatIntoNaN) {
  mechanics_->overheatBuildTime = 0.0f;
  mechanics_->overheatCoolTime = 0.0f;
  engine_->engineRunning = true;
  engine_->engineRPM = engine_->maxEngineRPM;
  mechanics_->UpdateEngineDamage(0.1f);
  EXPECT_FALSE(std::isnan(mechanics_->EngineHeat01()));
  EXPECT_FALSE(std::isnan(engine_->damageTorqueMultiplier));
  engine_->engineRunning = false;
  mechanics_->UpdateEngineDamage(0.1f);
  EXPECT_FALSE(std::isnan(engine_->damageTorqueMultiplier));
}

// Health stays at 0.2, below the threshold of 0.25, until the fire is to go out. Burning for 0.9 s
// stays short of the 1 s delay, and 0.2 s more passes it. The later burns of 2.0 s and 2.1 s
// together outlast the 4 s until the engine stops.
TEST_F(DamageMechanicsTest, AFireStartsStopsTheEngineAndGoesOutWithHealth) {
  mechanics_->fireHealthThreshold = 0.25f;
  mechanics_->fireIgnitionDelay = 1.0f;
  mechanics_->fireToEngineDeathTime = 4.0f;
  engine_->engineRunning = true;
  Burn(0.2f, 0.9f);
  EXPECT_FALSE(mechanics_->IsOnFire());
  Burn(0.2f, 0.2f);
  EXPECT_TRUE(mechanics_->IsOnFire());
  EXPECT_EQ(g_fires, 1);
  Burn(0.2f, 2.0f);
  EXPECT_NEAR(mechanics_->FireIntensity01(), 0.5f, Dt());
  EXPECT_TRUE(engine_->engineRunning);
  Burn(0.2f, 2.1f);
  EXPECT_FALSE(engine_->engineRunning);
  EXPECT_FALSE(engine_->CanStartEngine());
  // Health of 0.3 is above the ignition threshold but does not end the fire. The gap between
  // lighting and going out keeps a health value near 0.25 from switching the fire on and off.
  Burn(0.3f, 1.0f);
  EXPECT_TRUE(mechanics_->IsOnFire()) << "0.3 is within the extinguish threshold";
  EXPECT_FALSE(engine_->engineRunning);
  // One step at 0.36 is enough to end the fire, clear its intensity and give the engine back.
  Burn(0.36f, Dt());
  EXPECT_FALSE(mechanics_->IsOnFire());
  EXPECT_EQ(mechanics_->FireIntensity01(), 0.0f);
  EXPECT_TRUE(engine_->engineRunning) << "the engine the fire stopped starts again";
  EXPECT_EQ(g_fires, 1);
}

// With the threshold at 1.0, a health of 1.0 would qualify by comparison alone, so the first part
// shows that full health is exempt.
TEST_F(DamageMechanicsTest, AnEngineTheDriverStoppedStaysOffAndAnIntactEngineNeverBurns) {
  mechanics_->fireHealthThreshold = 1.0f;
  Burn(1.0f, 5.0f);
  EXPECT_FALSE(mechanics_->IsOnFire());
  mechanics_->fireHealthThreshold = 0.25f;
  mechanics_->fireIgnitionDelay = 1.0f;
  mechanics_->fireToEngineDeathTime = 1.0f;
  // The engine is already off before the fire starts. Three seconds cover the 1 s delay and the 1
  // s to engine death, yet putting the fire out must not start an engine that the fire did not
  // stop.
  car_->KillEngine();
  Burn(0.1f, 3.0f);
  ASSERT_TRUE(mechanics_->IsOnFire());
  Burn(0.5f, Dt());
  EXPECT_FALSE(mechanics_->IsOnFire());
  EXPECT_FALSE(engine_->engineRunning);
}

// Half of maximumDamage sideways gives a bias of 1.5 with the sign of x. The same distance along z
// gives no bias but still leaks, so the leak depends on distance and the bias on side.
TEST_F(DamageMechanicsTest, ADisplacedWheelPullsByItsSideAndLeaksOnce) {
  VEXA_Damage& damage = *DamageOf(car_);
  struct Case {
    Vector3 by;
    float bias;
    bool leaks;
  };
  const float half = damage.maximumDamage * 0.5f;
  for (const Case c : {Case{{half, 0, 0}, 1.5f, true}, Case{{-half, 0, 0}, -1.5f, true}, Case{{0, 0, half}, 0.0f, true},
                       Case{{0, 0, 0}, 0.0f, false}}) {
    SCOPED_TRACE(c.by.x);
    // The flat tire and the leak flag both outlast a case, so both are reset here. Otherwise the
    // last case, with no displacement, would inherit a leak.
    Wheel(0).Inflate();
    mechanics_->leakTriggered.clear();
    Displace(0, c.by);
    mechanics_->UpdateSteeringMisalignment(damage);
    EXPECT_NEAR(Wheel(0).damageSteerBias, c.bias, 1e-4f);
    mechanics_->UpdateStagedDeflation(damage);
    // The list was emptied above, so this shows that the update itself sizes it to the four wheels
    // before index 0 is read.
    ASSERT_EQ(mechanics_->leakTriggered.size(), 4u);
    EXPECT_EQ(mechanics_->leakTriggered[0], c.leaks);
    EXPECT_EQ(Wheel(0).deflated, c.leaks);
    mechanics_->UpdateStagedDeflation(damage);
    EXPECT_EQ(mechanics_->leakTriggered[0], c.leaks) << "no second leak while displaced";
  }
}

// Drag is 50 * 0.8 * share: 0 at rest, 20 at speed 2.5, 40 at speed 5 and still 40 at speed 40, so
// it stops growing by speed 5.
TEST_F(DamageMechanicsTest, AFlatTireDragsWithSpeedAndVisualOnlyDamageDoesNothing) {
  VEXA_Damage& damage = *DamageOf(car_);
  Wheel(0).deflated = true;
  Wheel(0).deflationT = 0.8f;
  for (const auto& [speed, share] : {std::pair{0.0f, 0.0f}, std::pair{2.5f, 0.5f}, std::pair{5.0f, 1.0f},
                                     std::pair{40.0f, 1.0f}}) {
    SCOPED_TRACE(speed);
    car_->speed = speed;
    // Cleared for each speed so that the torque read below comes from this update alone.
    Wheel(0).brakeTorque = 0.0f;
    mechanics_->UpdateStagedDeflation(damage);
    EXPECT_NEAR(Wheel(0).brakeTorque, 50.0f * 0.8f * share, 1e-4f);
  }
  damage.wheelDamageMode = VEXA_Damage::WheelDamageMode::VisualOnly;
  Wheel(1).Inflate();
  // A full maximumDamage is twice the offset that leaked and steered in Mechanical mode, so the
  // zeros below come from the mode and not from a small displacement.
  Displace(1, {damage.maximumDamage, 0, 0});
  Wheel(0).brakeTorque = 0.0f;
  mechanics_->UpdateSteeringMisalignment(damage);
  mechanics_->UpdateStagedDeflation(damage);
  EXPECT_EQ(Wheel(1).damageSteerBias, 0.0f);
  EXPECT_FALSE(Wheel(1).deflated);
  EXPECT_EQ(Wheel(0).brakeTorque, 0.0f);
  EXPECT_EQ(Wheel(1).deflationWobble, 1.5f) << "the wobble follows stagedDeflation";
}

TEST_F(DamageMechanicsTest, DisablingGivesFullTorqueNoBiasAndNoFire) {
  mechanics_->SetIsOnFire(true);
  mechanics_->SetEngineHeat01(0.8f);
  engine_->damageTorqueMultiplier = 0.3f;
  Wheel(2).damageSteerBias = 2.0f;
  Wheel(2).deflationWobble = 1.5f;
  // No step follows, so the call itself must undo the values set above on the mechanics, the
  // engine and the wheel.
  mechanics_->SetEnabled(false);
  EXPECT_FALSE(mechanics_->IsOnFire());
  EXPECT_EQ(mechanics_->EngineHeat01(), 0.0f);
  EXPECT_EQ(engine_->damageTorqueMultiplier, 1.0f);
  EXPECT_EQ(Wheel(2).damageSteerBias, 0.0f);
  EXPECT_EQ(Wheel(2).deflationWobble, 0.0f);
}

// Two settings are broken together and five steps run, so a warning repeated per step would be
// counted five times. The texts are compared in full, so rewording a warning means changing it
// here too.
TEST_F(DamageMechanicsTest, EachWarningComesOnceWordForWord) {
  platform_test::LogCapture log;
  VEXA_Damage& damage = *DamageOf(car_);
  damage.trackZoneHealth = false;
  damage.maximumDamage = 0.0f;
  Steps(5);
  const std::string name = car_->gameObject().name();
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA_DamageMechanics on '" + name +
                      "' has engine damage and/or fire enabled, but VEXA_Damage.trackZoneHealth is off — those two "
                      "read zone health and will see a fully healthy engine zone. Steering misalignment and staged "
                      "deflation are unaffected."),
            1u);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA_DamageMechanics on '" + name +
                      "' has steering misalignment and/or staged deflation enabled, but VEXA_Damage.maximumDamage is "
                      "0 — both normalize wheel displacement against it, so both stay inert. Set a positive "
                      "maximumDamage (default 0.75) to use them."),
            1u);
  // The controller lets go of the component before it is destroyed, and `damage` must not be used
  // after that.
  car_->SetDamage(nullptr);
  platform::Destroy(&damage);
  Steps(5);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA_DamageMechanics on '" + name +
                      "' needs an VEXA_Damage component (with Track Zone Health enabled) — idling."),
            1u);
}

TEST_F(DamageMechanicsTest, ARepairPutsTheFireOutAndZeroesTheHeat) {
  mechanics_->SetIsOnFire(true);
  mechanics_->SetEngineHeat01(0.9f);
  engine_->damageTorqueMultiplier = 0.2f;
  // Raising the event directly, with no repair and no step, shows that the mechanics reset
  // themselves in answer to the event.
  VEXA_Events::Event_OnVEXARepaired(car_);
  EXPECT_FALSE(mechanics_->IsOnFire());
  EXPECT_EQ(mechanics_->EngineHeat01(), 0.0f);
  EXPECT_EQ(engine_->damageTorqueMultiplier, 1.0f);
}

}  // namespace
