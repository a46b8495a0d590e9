// Vehicle particles on the test vehicle with the shipped templates: impact
// sparks and their flash, scrape sparks and their ramp, ground particles by
// surface and tire temperature, rim sparks, engine smoke and fire, the
// bursts and the suppression counter, and switching the component off.
#include <gtest/gtest.h>

#include <cmath>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/effects/VEXA_DefaultParticles.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/effects/VEXA_WheelSlipParticles.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/runtime/time.h"
#include "tests/core/vehicle_test_support.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::ParticleSystem;
using platform::Vector3;

// Spawns one vehicle with scripted wheels, so a test can set slip, temperature and speed directly
// and then call the particle component by hand. Most checks need no physics step, because the
// effects change inside the call itself.
class ParticlesTest : public core_test::VehicleTest {
 protected:
  ParticlesTest() {
    // The settings and the ground asset are written before the vehicle is spawned, since the pools
    // are built from the templates they name.
    WriteSettings(R"("contactParticles": "VEXA_ContactSparks", "scratchParticles": "VEXA_ScratchSparks",
      "wheelSparkleParticles": "VEXA_WheelSparks", "damageSmokeParticles": "VEXA_DamageSmoke",
      "damageFireParticles": "VEXA_DamageFire", "blowoutParticles": "VEXA_BlowoutBurst",
      "detachDebrisParticles": "VEXA_DetachDebris", "glassShardParticles": "VEXA_GlassShards")");
    // Two surfaces, each with its own copy of the tire smoke.
    WriteAsset("VEXA_GroundMaterials", R"({"type": "QuorvaneGames.VEXA_GroundMaterials", "fields": {"frictions": [
      {"groundParticles": "VEXA_TireSmoke"}, {"groundParticles": "VEXA_TireSmoke"}]}})");
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.audio = false;
    options.lamps = false;
    options.makeWheel = [](GameObject& g) { return g.AddComponent<core_test::ScriptedWheel>(); };
    vehicle_test::RegisterTestVehicle("ParticleVehicle", options, [](GameObject& root) {
      auto* particles = root.GetComponentInChildren<VEXA_Particles>(true);
      // Reset comes first, so the smoke switch set on the next line is not undone by it.
      particles->Reset();
      particles->enableDamageSmoke = true;
      // These two extra children supply the engine heat and fire for the smoke tests, and the part
      // for the detach events.
      GameObject::Create("Mechanics", &root.transform())->AddComponent<VEXA_DamageMechanics>();
      GameObject::Create("Hood", &root.transform())->AddComponent<VEXA_DetachablePart>();
    });
    car_ = vehicle_test::SpawnTestVehicle("ParticleVehicle");
    // The step lets the component start and fill its pools, which the tests index without
    // checking.
    Steps(1);
    particles_ = car_->Particles().get();
  }

  core_test::ScriptedWheel& Wheel(int i) {
    // The cast holds because makeWheel gives the vehicle ScriptedWheel components.
    return static_cast<core_test::ScriptedWheel&>(*car_->AllWheelColliders()[static_cast<std::size_t>(i)]);
  }
  int PlayingContacts() const {
    int n = 0;
    // A system counts as playing while it still has live particles, even when it has stopped
    // emitting, so this can include entries from earlier hits.
    for (const auto& s : particles_->contactSparkeList) n += s->isPlaying() ? 1 : 0;
    return n;
  }
  VEXA_WheelSlipParticles& Ground(int wheel, int surface) {
    return *particles_->wheelParticles[static_cast<std::size_t>(wheel)]
                .allWheelParticles[static_cast<std::size_t>(surface)];
  }
  // Every wheel cold, rolling, inflated: nothing of theirs should emit.
  void QuietWheels() {
    // Ground index and slip are left as they are; tests that depend on them set them afterwards.
    for (int i = 0; i < 4; ++i) {
      Wheel(i).isSkidding = false;
      Wheel(i).totalWheelTemp = 20.0f;
      Wheel(i).deflated = false;
      Wheel(i).rpm = 0.0f;
    }
  }

  VEXA_CarController* car_ = nullptr;
  VEXA_Particles* particles_ = nullptr;
};

TEST_F(ParticlesTest, StartBuildsEveryPoolFromTheTemplates) {
  ASSERT_NE(particles_, nullptr);
  EXPECT_EQ(particles_->contactSparkeList.size(), 5u);
  EXPECT_EQ(particles_->scratchSparkeList.size(), 5u);
  EXPECT_EQ(particles_->contactLights.size(), 5u);
  EXPECT_EQ(particles_->wheelSparkleList.size(), 4u);
  ASSERT_EQ(particles_->wheelParticles.size(), 4u);
  // One system for each of the two ground surfaces, on each of the four wheels.
  EXPECT_EQ(particles_->wheelParticles[0].allWheelParticles.size(), 2u);
  EXPECT_TRUE(particles_->damageSmokeInstance);
  EXPECT_TRUE(particles_->damageFireInstance);
  EXPECT_TRUE(particles_->blowoutInstance);
  EXPECT_TRUE(particles_->detachDebrisInstance);
  EXPECT_TRUE(particles_->glassShardInstance);
  // The ground systems are children of their wheel, so they move with it.
  EXPECT_EQ(&Ground(2, 1).transform().parent()->gameObject(), &Wheel(2).gameObject());
  EXPECT_FALSE(particles_->contactLights[0]->enabled());
}

TEST_F(ParticlesTest, ImpactPlaysOnePoolEntryWithExtraParticlesAndAFadingFlash) {
  particles_->OnCollisionRaw({1, 0, 2}, 15000.0f, 6.0f, true);
  ParticleSystem& entry = *particles_->contactSparkeList[0];
  EXPECT_EQ(PlayingContacts(), 1);
  EXPECT_FLOAT_EQ(entry.emission.rateOverTimeMultiplier, 30.0f);
  // No step has run since the hit, so these 9 particles were emitted directly by the call and not
  // by the emission rate.
  EXPECT_EQ(entry.particleCount(), 9);
  EXPECT_EQ(entry.transform().position(), Vector3(1, 0, 2));
  platform::Light& light = *particles_->contactLights[0];
  EXPECT_TRUE(light.enabled());
  EXPECT_FLOAT_EQ(light.intensity(), 1.5f);
  // The fade is measured from this stored time, not from a count of steps.
  const float flashed = particles_->contactLightTimes[0];
  Steps(3);
  const float t = (platform::Time::time() - flashed) / 0.15f;
  // The flash fades linearly over 0.15 s: after 0.06 s, t is 0.4 and the intensity 0.6 × 1.5 =
  // 0.9. The formula holds just while t is below 1.
  ASSERT_LT(t, 1.0f);
  EXPECT_NEAR(light.intensity(), (1.0f - t) * 1.5f, 1e-4f);
  // Nine steps after the hit the 0.15 s have passed, and the light is switched off, not merely
  // dimmed to zero.
  Steps(6);
  EXPECT_FALSE(light.enabled());
}

TEST_F(ParticlesTest, SeverityDecidesExtraParticlesAndFlash) {
  struct Case {
    float impulse, speed;
    bool plays;
    int extra;
    bool flash;
  };
  // Speed gates the effect: 5.0 plays and 4.9 does not, whatever the impulse. Impulse sets the
  // strength: 14250 gives the same 9 extra particles as 15000 in the test above, but stays below
  // the flash.
  for (const Case& c : {Case{75000.0f, 5.0f, true, 60, true}, Case{3750.0f, 6.0f, true, 0, false},
                        Case{14250.0f, 6.0f, true, 9, false}, Case{15000.0f, 4.9f, false, 0, false}}) {
    SCOPED_TRACE(c.impulse);
    // Clearing the particles frees entry 0 for the next hit and starts its count from zero. The
    // lights are switched off by hand because no step runs to fade them.
    for (const auto& s : particles_->contactSparkeList) s->Stop(true, platform::ParticleSystemStopBehavior::StopEmittingAndClear);
    for (const auto& l : particles_->contactLights) l->SetEnabled(false);
    particles_->OnCollisionRaw({}, c.impulse, c.speed, true);
    EXPECT_EQ(PlayingContacts(), c.plays ? 1 : 0);
    EXPECT_EQ(particles_->contactSparkeList[0]->particleCount(), c.extra);
    EXPECT_EQ(particles_->contactLights[0]->enabled(), c.flash);
    if (c.flash) {
      EXPECT_FLOAT_EQ(particles_->contactLights[0]->intensity(), 4.0f);
    }
  }
}

TEST_F(ParticlesTest, FullPoolAndFilteredContactsMakeNoSparks) {
  // The last argument says whether the contact passed the filter; with false even a strong hit
  // makes nothing.
  particles_->OnCollisionRaw({}, 15000.0f, 6.0f, false);
  EXPECT_EQ(PlayingContacts(), 0);
  // With no step in between, each hit takes a free entry, and the five fill the pool.
  for (int i = 0; i < 5; ++i) particles_->OnCollisionRaw({}, 15000.0f + static_cast<float>(i), 6.0f, true);
  EXPECT_EQ(PlayingContacts(), 5);
  // A stronger hit does not take over a busy entry: none moves to the new point, and the rates
  // stay near the 30 that an impulse of 15000 gives.
  particles_->OnCollisionRaw({9, 9, 9}, 60000.0f, 20.0f, true);
  for (const auto& s : particles_->contactSparkeList) {
    EXPECT_NE(s->transform().position(), Vector3(9, 9, 9));
    EXPECT_LT(s->emission.rateOverTimeMultiplier, 31.0f);
  }
}

TEST_F(ParticlesTest, ScrapingRampsTheTrailsOfTheTouchingPoints) {
  const Vector3 points[2] = {{1, 0, 0}, {-1, 0, 0}};
  // A sliding speed of 0.74 is too slow to scrape, so no trail starts.
  particles_->Scrape(points, 2, 0.74f, true, 0.02f);
  for (const auto& s : particles_->scratchSparkeList) EXPECT_FALSE(s->isPlaying());
  // scrapeTime after each step, and the expected rate multiplier at 2 m/s.
  const float dt = 0.5f;
  struct Check {
    float time, multiplier;
  };
  // The multiplier holds at 2 for the first second, climbs to 6 at 4 s and stays there. At 2.5 s
  // it is halfway up: 2 + 4 × 1.5 / 3 = 4.
  const Check checks[] = {{0.5f, 2.0f}, {1.0f, 2.0f}, {2.5f, 4.0f}, {4.0f, 6.0f}, {6.0f, 6.0f}};
  float time = 0.0f;
  for (const Check& c : checks) {
    // Scrape time carries on from one check to the next and grows by dt for each call, not for
    // each point. The small margin stops rounding from adding an extra step.
    while (time < c.time - 1e-4f) {
      particles_->Scrape(points, 2, 2.0f, true, dt);
      time += dt;
    }
    SCOPED_TRACE(c.time);
    EXPECT_NEAR(particles_->scratchSparkeList[0]->emission.rateOverTimeMultiplier, c.multiplier, 1e-4f);
    EXPECT_TRUE(particles_->scratchSparkeList[0]->isEmitting());
    EXPECT_TRUE(particles_->scratchSparkeList[1]->isEmitting());
    // Two touching points use the first two systems, so the third stays idle.
    EXPECT_FALSE(particles_->scratchSparkeList[2]->isPlaying());
  }
  // Dropping below the speed ends the trails and sets the time back to zero, so the next scrape
  // starts its ramp from the beginning.
  particles_->Scrape(points, 2, 0.74f, true, dt);
  for (std::size_t i = 0; i < particles_->scratchSparkeList.size(); ++i) {
    EXPECT_FALSE(particles_->scratchSparkeList[i]->isEmitting());
    EXPECT_FALSE(particles_->scratchEmitting[i]);
  }
  EXPECT_EQ(particles_->scrapeTime, 0.0f);
}

TEST_F(ParticlesTest, SkiddingWheelEmitsFromItsSurfaceOnly) {
  QuietWheels();
  core_test::ScriptedWheel& wheel = Wheel(0);
  wheel.isSkidding = true;
  wheel.groundIndex = 1;
  wheel.totalWheelTemp = 125.0f;
  wheel.forwardSlip = 0.5f;
  particles_->UpdateEffects();
  EXPECT_TRUE(Ground(0, 1).WheelParticles()->isEmitting());
  EXPECT_FALSE(Ground(0, 0).WheelParticles()->isEmitting());
  EXPECT_FALSE(Ground(1, 1).WheelParticles()->isEmitting());
  // The rate is 2.5 + 22.5 × volume. Slip 0.5 times the heat factor (125 - 20) / 105 = 1 gives a
  // volume of 0.5, and so 13.75.
  EXPECT_FLOAT_EQ(Ground(0, 1).WheelParticles()->emission.rateOverTime.Evaluate(0.0f), 13.75f);
}

TEST_F(ParticlesTest, HotTireSmouldersAfterTheSlideAbove117Degrees) {
  QuietWheels();
  core_test::ScriptedWheel& wheel = Wheel(1);
  wheel.groundIndex = 0;
  wheel.totalWheelTemp = 121.0f;
  particles_->UpdateEffects();
  ParticleSystem& smoke = *Ground(1, 0).WheelParticles();
  EXPECT_TRUE(smoke.isEmitting());
  // The wheel is not skidding here, so heat alone drives the smoke: 121 - 20 = 101 degrees gives a
  // volume of about 0.192 and a rate of about 6.83.
  const float volume = 0.4f * 0.5f * 101.0f / 105.0f;
  EXPECT_NEAR(smoke.emission.rateOverTime.Evaluate(0.0f), 2.5f + 22.5f * volume, 1e-4f);
  // The limit itself does not count: at exactly 117 degrees the smoke stops.
  wheel.totalWheelTemp = 117.0f;
  particles_->UpdateEffects();
  EXPECT_FALSE(smoke.isEmitting());
}

TEST_F(ParticlesTest, RimSparksNeedAFlatLiveWheelAt250Rpm) {
  QuietWheels();
  core_test::ScriptedWheel& wheel = Wheel(3);
  wheel.deflated = true;
  // Marks the deflation as already seen, so the blowout burst stays out of this test.
  particles_->wheelWasDeflated[3] = true;
  ParticleSystem& sparks = *particles_->wheelSparkleList[3];
  struct Case {
    float rpm;
    bool live, sparks;
  };
  // The sign of the speed does not matter, so -400 sparks as well. The last case follows two
  // sparking ones and shows that a wheel that is not live has its sparks stopped.
  for (const Case& c : {Case{249.0f, true, false}, Case{250.0f, true, true}, Case{-400.0f, true, true},
                        Case{400.0f, false, false}}) {
    SCOPED_TRACE(c.rpm);
    wheel.rpm = c.rpm;
    wheel.live = c.live;
    particles_->UpdateEffects();
    EXPECT_EQ(sparks.isEmitting(), c.sparks);
  }
}

TEST_F(ParticlesTest, EngineSmokeFollowsEngineZoneAndHeat) {
  QuietWheels();
  VEXA_DamageMechanics& mechanics = *car_->DamageMechanics();
  car_->Damage()->zoneHealth[0] = 80.0f;
  ParticleSystem& smoke = *particles_->damageSmokeInstance;
  // With the engine zone at 80, a heat of 0.6 is still too little for smoke, while 0.7 starts it.
  mechanics.SetEngineHeat01(0.6f);
  particles_->UpdateEffects();
  EXPECT_FALSE(smoke.isPlaying());
  mechanics.SetEngineHeat01(0.7f);
  particles_->UpdateEffects();
  EXPECT_TRUE(smoke.isEmitting());
  // About 0.071 of the way from thin to thick smoke: the rate is 6 + 22 × 0.071 = 7.57, red falls
  // from 0.8 to about 0.751 and alpha rises from 0.35 to about 0.368.
  const float d = 0.05f / 0.7f;
  EXPECT_NEAR(smoke.emission.rateOverTimeMultiplier, 6.0f + 22.0f * d, 1e-4f);
  EXPECT_NEAR(smoke.emission.rateOverTimeMultiplier, 7.571f, 1e-3f);
  EXPECT_NEAR(smoke.main.startColor.colorMax.r, 0.8f - 0.68f * d, 1e-5f);
  EXPECT_NEAR(smoke.main.startColor.colorMax.a, 0.35f + 0.25f * d, 1e-5f);
  mechanics.SetEngineHeat01(0.0f);
  particles_->UpdateEffects();
  // Checks emission, not playing, because particles already in the air may live on after the smoke
  // is stopped.
  EXPECT_FALSE(smoke.isEmitting());
}

TEST_F(ParticlesTest, BlowoutBurstPlaysOncePerDeflation) {
  QuietWheels();
  ParticleSystem& burst = *particles_->blowoutInstance;
  Wheel(2).deflated = true;
  particles_->UpdateEffects();
  EXPECT_TRUE(burst.isPlaying());
  EXPECT_EQ(burst.transform().position(), Wheel(2).transform().position());
  // Cleared by hand so that a second burst would show. The wheel is still flat, and a flat wheel
  // must not trigger the burst again.
  burst.Stop(true, platform::ParticleSystemStopBehavior::StopEmittingAndClear);
  particles_->UpdateEffects();
  EXPECT_FALSE(burst.isPlaying());
}

TEST_F(ParticlesTest, BurstsRespectSuppressionAndTheVehicle) {
  VEXA_DetachablePart* hood = car_->GetComponentInChildren<VEXA_DetachablePart>();
  ParticleSystem& debris = *particles_->detachDebrisInstance;
  {
    // The scope raises a static counter and lowers it when the block ends, so suppression cannot
    // outlast the block. Part and wheel events are both ignored meanwhile.
    VEXA_Particles::SuppressionScope quiet;
    EXPECT_EQ(VEXA_Particles::DamageVFXSuppression, 1);
    VEXA_Events::Event_OnVEXAPartDetached(car_, hood);
    VEXA_Events::Event_OnVEXAWheelDetached(car_, &Wheel(0));
  }
  EXPECT_EQ(VEXA_Particles::DamageVFXSuppression, 0);
  EXPECT_FALSE(debris.isPlaying());
  VEXA_CarController* other = vehicle_test::SpawnTestVehicle("ParticleVehicle", {20, 0, 0});
  // The event names another car while passing this car's hood, so it is the vehicle argument that
  // must be compared.
  VEXA_Events::Event_OnVEXAPartDetached(other, hood);
  EXPECT_FALSE(debris.isPlaying());
  VEXA_Events::Event_OnVEXAPartDetached(car_, hood);
  EXPECT_TRUE(debris.isPlaying());
  EXPECT_EQ(debris.transform().position(), hood->transform().position());
}

TEST_F(ParticlesTest, DisablingSilencesEverything) {
  QuietWheels();
  Wheel(0).isSkidding = true;
  Wheel(0).totalWheelTemp = 100.0f;
  Wheel(0).forwardSlip = 1.0f;
  car_->Damage()->zoneHealth[0] = 10.0f;
  car_->DamageMechanics()->SetIsOnFire(true);
  particles_->UpdateEffects();
  const Vector3 point;
  particles_->Scrape(&point, 1, 3.0f, true, 0.02f);
  particles_->OnCollisionRaw({}, 30000.0f, 8.0f, true);
  // These must hold first; otherwise the checks after disabling would pass on effects that had not
  // started.
  ASSERT_TRUE(particles_->damageSmokeInstance->isEmitting());
  ASSERT_TRUE(particles_->damageFireInstance->isEmitting());
  ASSERT_TRUE(Ground(0, 0).WheelParticles()->isEmitting());
  particles_->SetEnabled(false);
  EXPECT_FALSE(particles_->damageSmokeInstance->isEmitting());
  EXPECT_FALSE(particles_->damageFireInstance->isEmitting());
  EXPECT_FALSE(Ground(0, 0).WheelParticles()->isEmitting());
  EXPECT_FALSE(particles_->scratchSparkeList[0]->isEmitting());
  EXPECT_FALSE(particles_->contactLights[0]->enabled());
  // Disabled, contacts make nothing.
  particles_->OnCollisionRaw({}, 30000.0f, 8.0f, true);
  // The one entry still playing is left from the hit before disabling. A second would mean that
  // the disabled component had reacted.
  EXPECT_EQ(PlayingContacts(), 1);
  VEXA_Events::Event_OnVEXAPartDetached(car_, car_->GetComponentInChildren<VEXA_DetachablePart>());
  EXPECT_FALSE(particles_->detachDebrisInstance->isPlaying());
}

}  // namespace
