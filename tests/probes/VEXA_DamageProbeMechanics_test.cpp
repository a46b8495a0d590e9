// The damage probe's mechanics section on the shared test vehicle standing on
// ground: the checks and their order on a car with and without its own
// mechanics module, a torque factor that stops at the bar, a car without an
// engine, what the section gives back, the leak rule, and a frozen clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "tests/probes/damage_probe_test_support.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using platform::GameObject;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Damage;
using QuorvaneGames::VEXA_DamageMechanics;
using QuorvaneGames::VEXA_DamageProbe;

// A routine that runs the section to its end and then raises `done`.
platform::Coroutine MechRunSection(VEXA_DamageProbe* probe, bool* done) {
  co_await probe->MechanicsSection();
  *done = true;
}

class DamageProbeMechanicsTest : public platform_test::RuntimeTest {
 protected:
  // The test vehicle at rest on a ground box, its damage module with or
  // without a mechanics module, as the probe's vehicle.
  VEXA_CarController* Car(bool mechanics) {
    GameObject* ground = GameObject::Create("Ground");
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({60.0f, 1.0f, 60.0f});
    vehicle_test::TestVehicleOptions options;
    options.audio = false;
    vehicle_test::RegisterTestVehicle("MechProbeCar", options, [mechanics](GameObject& root) {
      VEXA_Damage* damage = root.GetComponentInChildren<VEXA_Damage>(true);
      damage->mechanicalDamage = mechanics;
      damage->wheelDamageMode = VEXA_Damage::WheelDamageMode::Mechanical;
    });
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("MechProbeCar", {0.0f, 0.6f, 0.0f});
    QuorvaneGames::VEXA_SceneManager::Instance()->RegisterPlayer(car);
    rt().RunFor(1.5);  // settled on its wheels
    probe_ = GameObject::Create(VEXA_DamageProbe::ClassName)->AddComponent<VEXA_DamageProbe>();
    probe_->car = car;
    return car;
  }
  // Runs the section; false when it had not ended after `unscaledSeconds`.
  bool RunSection(double unscaledSeconds) {
    bool done = false;
    probe_->StartCoroutine(MechRunSection(probe_, &done));
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (!done && platform::Time::realtimeSinceStartupAsDouble() - start < unscaledSeconds) rt().Frame();
    return done;
  }
  std::vector<std::string> Names() const { return probes_test::DamageProbeCheckNames(*probe_); }
  const VEXA_DamageProbe::CheckResult* Find(const std::string& name) const {
    return probes_test::FindDamageProbeCheck(*probe_, name);
  }

  VEXA_DamageProbe* probe_ = nullptr;
};

// A module whose staged deflation is off keeps it off: the leak never
// starts and only its check fails.
TEST_F(DamageProbeMechanicsTest, TheChecksPassInOrderAndTheModuleIsGivenBack) {
  struct Case {
    const char* what;
    bool ownModule;       // the car carries its own mechanics module
    bool stagedDeflation;  // its authored switch
  };
  const Case cases[] = {{"the car's own module", true, true},
                        {"its own module with staged deflation off", true, false},
                        {"a module the probe adds", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    VEXA_CarController* car = Car(c.ownModule);
    VEXA_DamageMechanics* own = car->GetComponentInChildren<VEXA_DamageMechanics>(true);
    ASSERT_EQ(own != nullptr, c.ownModule);
    if (own != nullptr) {
      // Authored values the section changes for its run.
      own->stagedDeflation = c.stagedDeflation;
      own->deflatedBrakeDrag = 33.0f;
      own->fireIgnitionDelay = 2.5f;
      own->fireToEngineDeathTime = 7.0f;
    }

    ASSERT_TRUE(RunSection(120.0));
    EXPECT_EQ(Names(), probes_test::kDamageMechanicsChecks);
    for (const auto& check : probe_->results)
      EXPECT_EQ(check.pass, c.stagedDeflation || check.name != "mech-leak-triggers")
          << check.name << " — " << check.detail;

    rt().Frame();  // a deferred destruction
    if (own != nullptr) {
      EXPECT_EQ(own->stagedDeflation, c.stagedDeflation);
      EXPECT_EQ(own->deflatedBrakeDrag, 33.0f);
      EXPECT_EQ(own->fireIgnitionDelay, 2.5f);
      EXPECT_EQ(own->fireToEngineDeathTime, 7.0f);
    } else {
      EXPECT_EQ(car->GetComponentInChildren<VEXA_DamageMechanics>(true), nullptr);
    }
    EXPECT_FALSE(probe_->addedMechComponent);
    EXPECT_FALSE(probe_->mechTimersMutated);
    EXPECT_FALSE(car->AllWheelColliders().front()->deflated);
    EXPECT_TRUE(car->Engine()->engineRunning);
  }
}

TEST_F(DamageProbeMechanicsTest, ATorqueFactorThatStopsAtTheBarFails) {
  VEXA_CarController* car = Car(true);
  VEXA_DamageMechanics* mech = car->GetComponentInChildren<VEXA_DamageMechanics>(true);
  ASSERT_NE(mech, nullptr);
  mech->healthToTorqueCurve = platform::AnimationCurve({platform::Keyframe(0.0f, 0.6f, 0.0f, 0.0f)});
  mech->overheatTorqueFade = 0.0f;
  ASSERT_TRUE(RunSection(120.0));
  const auto* torque = Find("mech-torque-drops");
  ASSERT_NE(torque, nullptr);
  EXPECT_FALSE(torque->pass);
  EXPECT_EQ(torque->detail, "mult=0.60 afterSeconds=2.0");
}

TEST_F(DamageProbeMechanicsTest, WithoutAnEngineTheEngineChecksAreLeftOutAndItsPollsEndAtOnce) {
  VEXA_CarController* car = Car(true);
  platform::Destroy(car->Engine().get());
  rt().Frame();
  ASSERT_EQ(car->Engine().get(), nullptr);
  ASSERT_TRUE(RunSection(120.0));
  EXPECT_EQ(Names(), (std::vector<std::string>{"mech-deflation-no-standstill-brake", "mech-torque-drops",
                                               "mech-steer-bias", "mech-leak-triggers",
                                               "mech-inflate-sticks-while-bent", "mech-fire-ignites",
                                               "mech-fire-kills-engine", "mech-fire-extinguishes-on-health-restore",
                                               "mech-fire-blocks-start-after-off-burn", "mech-repair-restores"}));
  const auto* torque = Find("mech-torque-drops");
  ASSERT_NE(torque, nullptr);
  EXPECT_FALSE(torque->pass);
  EXPECT_EQ(torque->detail, "no engine afterSeconds=0.0");
  const auto* kill = Find("mech-fire-kills-engine");
  ASSERT_NE(kill, nullptr);
  EXPECT_TRUE(kill->pass);
  EXPECT_EQ(kill->detail, "afterSeconds=0.0");
  const auto* offBurn = Find("mech-fire-blocks-start-after-off-burn");
  ASSERT_NE(offBurn, nullptr);
  EXPECT_TRUE(offBurn->pass) << offBurn->detail;
}

TEST_F(DamageProbeMechanicsTest, TheLeakCountsOnlyOnAWheelThatWasNotFlatBefore) {
  VEXA_CarController* car = Car(true);
  QuorvaneGames::VEXA_WheelCollider* wheel = car->AllWheelColliders().front().get();
  struct Case {
    bool preDeflated, deflatedNow, pass;
  };
  const Case cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    if (c.deflatedNow)
      wheel->Deflate();
    else
      wheel->Inflate();
    probe_->results.clear();
    probe_->RecordLeakCheck(c.preDeflated, wheel, 1.5f);
    ASSERT_EQ(probe_->results.size(), 1u);
    EXPECT_EQ(probe_->results[0].pass, c.pass) << c.preDeflated << c.deflatedNow;
    EXPECT_EQ(probe_->results[0].detail,
              std::string("preDeflated=") + (c.preDeflated ? "True" : "False") + " afterSeconds=1.5");
  }
}

// With the clock stopped every poll ends by its unscaled cap (4 x its bound
// + 5 s) and every physics-step wait after 5 s, so the section ends.
TEST_F(DamageProbeMechanicsTest, AtATimeScaleOfZeroEveryPollEndsByItsUnscaledCap) {
  Car(true);
  platform::Time::SetTimeScale(0.0f);
  const double start = platform::Time::realtimeSinceStartupAsDouble();
  ASSERT_TRUE(RunSection(400.0));
  const double took = platform::Time::realtimeSinceStartupAsDouble() - start;
  platform::Time::SetTimeScale(1.0f);
  EXPECT_EQ(Names(), probes_test::kDamageMechanicsChecks);
  // Nothing changes on a stopped clock, so the polls run to their caps: of
  // 2 (torque), 2 (toe), 4 (leak), 4 (ignition), 4 (engine stop), 1.2 (the
  // refused starts), 4 (the second ignition), 2 (the burn after the stop),
  // 3 (the start after it) and 1.2 (the repaired start) game seconds; the
  // poll for the fire to go out ends at once (there is none). Nine
  // physics-step waits of 5 s each come on top.
  const double caps = 4.0 * (2 + 2 + 4 + 4 + 4 + 1.2 + 4 + 2 + 3 + 1.2) + 10 * 5.0 + 9 * 5.0;
  EXPECT_GE(took, caps);
  EXPECT_LT(took, caps + 5.0);  // the repair wait and single frames
  const auto* torque = Find("mech-torque-drops");
  ASSERT_NE(torque, nullptr);
  EXPECT_EQ(torque->detail.substr(torque->detail.find(" afterSeconds=")), " afterSeconds=0.0");
}

}  // namespace
