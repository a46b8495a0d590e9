// Exhaust tips on the shared test car: smoke from throttle, speed and knock,
// the pop state machine with its flash, sound, shake and nitrous colour, the
// flare's floor at the tip, and the exhaust vibration.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_Exhaust.h"
#include "vexa/effects/VEXA_Exhausts.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::MinMaxGradient;
using platform::ParticleSystem;

// Records the shakes the exhaust asks for.
class ShakeCamera : public VEXA_Camera {
  PLATFORM_TYPE(ShakeCamera, VEXA_Camera, "Tests.ShakeCamera", 0)

 public:
  // Intensities in call order, one entry for each call, so a test can check both how often and how
  // hard the camera was shaken.
  std::vector<float> shakes;
  void TriggerCollisionShake(float intensity) override { shakes.push_back(intensity); }
};

// Fixture for the exhaust tests. Spawn() has to run before TipFrame() or Release(), since both use
// the pointers it fills in. The vibration test builds a different car and uses neither helper.
class ExhaustTest : public platform_test::RuntimeTest {
 protected:
  ExhaustTest() {
    // The physics step and the frame step are both 0.02 s, so times in the tests can be counted in
    // frames: 25 frames make half a second.
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    GameObject* ground = GameObject::Create("Ground");
    auto* floor = ground->AddComponent<platform::BoxCollider>();
    floor->SetSize({2000.0f, 1.0f, 2000.0f});
    // The box is 1 high and centred at -0.5, which puts its top face at y = 0.
    floor->SetCenter({0.0f, -0.5f, 0.0f});
  }

  // The car with one tip (smoke, flame with its light, a flare) at the rear.
  void Spawn(bool smoke = true) {
    // The callback builds the tip as part of the template, so the exhaust's objects are already in
    // place when the car is spawned. With smoke false the tip gets no particle system of its own,
    // while the flame still has one.
    vehicle_test::RegisterTestVehicle("ExhaustCar", {}, [smoke](GameObject& root) {
      GameObject* addOns = &root.GetComponentInChildren<VEXA_OtherAddons>(true)->gameObject();
      GameObject* holder = GameObject::Create("Exhausts", &addOns->transform());
      holder->AddComponent<VEXA_Exhausts>();
      GameObject* tipObject = GameObject::Create("Tip", &holder->transform());
      tipObject->transform().SetLocalPosition({0.5f, 0.3f, -2.2f});
      if (smoke) tipObject->AddComponent<ParticleSystem>();
      auto* exhaust = tipObject->AddComponent<VEXA_Exhaust>();
      GameObject* flameObject = GameObject::Create("Flame", &tipObject->transform());
      exhaust->flame = platform::Ref<ParticleSystem>(flameObject->AddComponent<ParticleSystem>());
      GameObject::Create("Light", &flameObject->transform())->AddComponent<platform::Light>();
      tipObject->AddComponent<platform::LensFlareComponent>();
    });
    car = vehicle_test::SpawnTestVehicle("ExhaustCar", {0.0f, 0.6f, 0.0f});
    // The test's own tip, beside the demo car's two.
    for (VEXA_Exhaust* each : car->gameObject().GetComponentsInChildren<VEXA_Exhaust>(true))
      if (each->gameObject().name() == "Tip") tip = each;
    ASSERT_NE(tip, nullptr);
    engine = car->Engine().get();
    // The components get two frames to start up before the engine is switched off. From then on,
    // the RPM, knock and running flags a test writes are not overwritten by the engine's update.
    rt().RunFrames(2);
    engine->SetEnabled(false);  // the test holds the engine's state
  }
  // One frame of the tip with the car's state as set.
  void TipFrame(int frames = 1) {
    // Calls the tip's two steps directly instead of running a runtime frame, so the rest of the
    // car does not update and the inputs a test has set stay put. Smoke() comes first and is
    // handed the time step, while Flame() takes no argument.
    for (int i = 0; i < frames; ++i) {
      tip->Smoke(platform::Time::deltaTime());
      tip->Flame();
    }
  }
  void Release(float rpm) {
    // A release is a fall of the throttle between two frames, so the tip must first see it fully
    // open. The second frame is already the first of the pop, which leaves 0.02 s on its clock
    // when this returns.
    car->throttleInput_V = 1.0f;
    car->engineRPM = rpm;
    TipFrame();
    car->throttleInput_V = 0.0f;
    TipFrame();
  }

  // Plain pointers to objects in the scene, null until a test spawns its car.
  VEXA_CarController* car = nullptr;
  VEXA_Exhaust* tip = nullptr;
  VEXA_Engine* engine = nullptr;
};

// ---- Smoke ----

TEST_F(ExhaustTest, SmokeFollowsTheThrottle) {
  Spawn();
  ParticleSystem* smoke = tip->particle();
  ASSERT_NE(smoke, nullptr);
  car->speed = 0.0f;
  struct Case {
    float throttle, rate, size, speed;
  };
  // The expected values are 20, 4 and 1 times the throttle, held up by floors of 5, 1 and 0.1. At
  // 0.75 that gives 15, 3 and 0.75, where a straight blend from 5 to 20 would give a rate of
  // 16.25. Each case has one call, so the values must be reached without smoothing.
  for (const Case& c : {Case{0.0f, 5.0f, 1.0f, 0.1f}, Case{0.75f, 15.0f, 3.0f, 0.75f}, Case{1.0f, 20.0f, 4.0f, 1.0f}}) {
    car->throttleInput_V = c.throttle;
    tip->Smoke(0.02f);
    EXPECT_TRUE(smoke->emission.enabled);
    EXPECT_FLOAT_EQ(smoke->emission.rateOverTime.constantMax, c.rate) << c.throttle;
    EXPECT_FLOAT_EQ(smoke->main.startSize.constantMax, c.size) << c.throttle;
    EXPECT_FLOAT_EQ(smoke->main.startSpeed.constantMax, c.speed) << c.throttle;
  }
}

TEST_F(ExhaustTest, KnockDarkensTheSmokeAtSpeedForEveryColourKind) {
  Spawn();
  ParticleSystem* smoke = tip->particle();
  // At this speed throttle alone gives no smoke, so any emission further down comes from knock.
  car->speed = 30.0f;
  car->throttleInput_V = 0.75f;
  tip->Smoke(0.02f);
  EXPECT_FALSE(smoke->emission.enabled);  // no knock above 25 km/h: no smoke

  const Color a(0.5f, 0.6f, 0.7f, 0.4f);
  const Color b(0.2f, 0.3f, 0.4f, 0.9f);
  platform::Gradient g;
  g.SetKeys({{a, 0.0f}, {b, 1.0f}}, {{0.4f, 0.0f}, {0.9f, 1.0f}});
  // Full knock scales red, green and blue to 8 percent and leaves alpha alone: a red of 0.5
  // becomes 0.04.
  const auto dark = [](Color c) { return Color(c.r * 0.08f, c.g * 0.08f, c.b * 0.08f, c.a); };
  const auto near = [](Color x, Color y) {
    return std::fabs(x.r - y.r) < 1e-5f && std::fabs(x.g - y.g) < 1e-5f && std::fabs(x.b - y.b) < 1e-5f &&
           std::fabs(x.a - y.a) < 1e-5f;
  };
  using Mode = MinMaxGradient::Mode;
  for (Mode mode : {Mode::Color, Mode::TwoColors, Mode::Gradient, Mode::TwoGradients, Mode::RandomColor}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Colours and gradients are all filled in whatever the mode, so each mode finds its own source
    // set.
    MinMaxGradient authored;
    authored.mode = mode;
    authored.colorMin = b;
    authored.colorMax = a;
    authored.gradientMin = g;
    authored.gradientMax = g;
    smoke->main.startColor = authored;
    // Must follow the assignment above, so that the colour the tip darkens, and later gives back,
    // is this mode's and not the previous one's.
    tip->CacheSmokeColor();
    engine->engineRunning = true;
    engine->enableKnockDetection = true;
    engine->knockFactor = 1.0f;
    // Each mode starts its ramp from zero, whatever the mode before left behind.
    tip->smokeKnock = 0.0f;
    for (int i = 0; i < 25; ++i) tip->Smoke(0.02f);  // 0.5 s at 2 per second
    EXPECT_FLOAT_EQ(tip->smokeKnock, 1.0f);
    EXPECT_TRUE(smoke->emission.enabled);
    // The same rate as for a throttle of 0.75 without knock: knock opens the emission but does not
    // raise it.
    EXPECT_FLOAT_EQ(smoke->emission.rateOverTime.constantMax, 15.0f);
    const MinMaxGradient& now = smoke->main.startColor;
    EXPECT_TRUE(near(now.Evaluate(0.0f, 1.0f), dark(authored.Evaluate(0.0f, 1.0f))));
    EXPECT_TRUE(near(now.Evaluate(1.0f, 0.0f), dark(authored.Evaluate(1.0f, 0.0f))));
    EXPECT_TRUE(near(now.Evaluate(0.5f, 0.5f), dark(authored.Evaluate(0.5f, 0.5f))));
    engine->engineRunning = false;
    // One call is enough to bring the authored colour back and stop the smoke, unlike the gradual
    // rise.
    tip->Smoke(0.02f);
    EXPECT_TRUE(near(smoke->main.startColor.Evaluate(0.5f, 0.5f), authored.Evaluate(0.5f, 0.5f)));
    EXPECT_FALSE(smoke->emission.enabled);
  }
}

TEST_F(ExhaustTest, ATipWithoutSmokeDisablesItself) {
  // The capture has to exist before Spawn(), because the error is logged while the car starts up.
  platform_test::LogCapture log;
  Spawn(false);
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "found on this exhaust named Tip, disabling this script!"));
  EXPECT_FALSE(tip->enabled());
}

// ---- Pops ----

TEST_F(ExhaustTest, AReleaseInTheWindowPopsForHalfASecondAndAgainAfterALift) {
  Spawn();
  tip->flameOnCutOff = true;
  Release(5400.0f);
  EXPECT_TRUE(tip->popping);
  // With the frame inside Release() this makes 0.42 s, still short of the half second.
  TipFrame(20);
  EXPECT_TRUE(tip->popping);
  TipFrame(10);  // 0.62 s of popping: stopped though the RPM stays
  EXPECT_FALSE(tip->popping);
  car->throttleInput_V = 0.2f;  // not a lift: no new release
  TipFrame();
  EXPECT_FALSE(tip->popping);
  Release(5400.0f);
  EXPECT_TRUE(tip->popping);
  // The pop begun just above is only a few frames old, so it is this release that ends it, not its
  // time limit.
  Release(3000.0f);  // outside the window
  EXPECT_FALSE(tip->popping);
}

TEST_F(ExhaustTest, TheOverrunGateReplacesTheWindow) {
  Spawn();
  tip->flameOnCutOff = true;
  tip->useOverrunGate = true;
  car->Audio()->SetEngineOverrun01(0.6f);
  // The same RPM gives no pop in the window test, so the pop here is due to the overrun value.
  Release(3000.0f);
  EXPECT_TRUE(tip->popping);
}

TEST_F(ExhaustTest, OneRollDecidesAWholeRelease) {
  Spawn();
  tip->flameOnCutOff = true;
  tip->backfireChance = 0.5f;
  // A fixed seed makes the run of rolls repeatable.
  platform::Random::InitState(7);
  int popped = 0;
  int silent = 0;
  for (int release = 0; release < 40; ++release) {
    Release(5200.0f);
    const bool first = tip->popping;
    // The ten frames bring a pop to 0.22 s, too early for it to time out, so a change of state
    // could only come from another roll.
    for (int i = 0; i < 10; ++i) {
      TipFrame();
      EXPECT_EQ(tip->popping, first);
    }
    (first ? popped : silent)++;
  }
  EXPECT_GT(popped, 0);
  EXPECT_GT(silent, 0);
}

TEST_F(ExhaustTest, TheFlashPeaksEarlyAndTheGlowFlickersAfterIt) {
  Spawn();
  tip->flameOnCutOff = true;
  tip->flameLightFlashDuration = 0.4f;
  platform::Light* light = tip->flameLight();
  ASSERT_NE(light, nullptr);
  Release(5400.0f);  // currentFlashTime 0.02: the curve's peak
  EXPECT_FLOAT_EQ(light->intensity(), 8.0f);
  // Eighteen frames carry the flash from 0.02 s to 0.38 s, just inside its 0.4 s. The light must
  // be dark from 0.08 s on, a fifth of the way through.
  for (int i = 0; i < 18; ++i) {
    TipFrame();
    if (tip->currentFlashTime >= 0.08f - 1e-4f) {
      EXPECT_NEAR(light->intensity(), 0.0f, 1e-4f) << tip->currentFlashTime;
    }
  }
  // These frames run from 0.40 s to 0.48 s, after the flash and before the pop ends. The glow is
  // random between 1.6 and 3.2, which is 0.2 to 0.4 of the peak of 8. The range holds only while
  // popping, hence the break.
  for (int i = 0; i < 5; ++i) {
    TipFrame();
    if (!tip->popping) break;
    EXPECT_GE(light->intensity(), 1.6f - 1e-4f);
    EXPECT_LE(light->intensity(), 3.2f + 1e-4f);
  }
}

TEST_F(ExhaustTest, ThePopSoundIsPositionalAndTakesTheSettingsClips) {
  Spawn();
  const platform::AudioSource* source = tip->audioSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->spatialBlend, 1.0f);
  EXPECT_EQ(source->rolloffMode, platform::AudioRolloffMode::Logarithmic);
  EXPECT_EQ(source->outputAudioMixerGroup, car->Audio()->GroupFor(VEXA_AudioCategory::Engine));
  EXPECT_EQ(source->priority, car->Audio()->EffectivePriority(160));
  // Checked before the list is replaced below by the test's own clip.
  EXPECT_EQ(tip->backfireClips, VEXA_RuntimeSettings::VEXASettingsInstance()->exhaustFlameClips);
  auto clip = std::make_unique<platform::AudioClip>();
  clip->frequency = 22050;
  // 22050 samples at 22050 Hz last one second, far longer than the two frames of a release, so the
  // sound cannot run out before it is checked.
  clip->samples.assign(22050, 0.1f);
  tip->backfireClips = {clip.get()};
  tip->flameOnCutOff = true;
  // The pitch varies from pop to pop, so the range is tried over twenty releases.
  for (int i = 0; i < 20; ++i) {
    Release(5400.0f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->volume, 0.5f);
    EXPECT_GE(source->pitch, 0.85f - 1e-6f);
    EXPECT_LE(source->pitch, 1.15f + 1e-6f);
  }
}

TEST_F(ExhaustTest, NitrousReignitesShakesThePlayersCameraAndTurnsTheFlameBlue) {
  Spawn();
  auto* camera = GameObject::Create("Player Camera")->AddComponent<ShakeCamera>();
  VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
  manager->activePlayerCamera = platform::Ref<VEXA_Camera>(camera);
  // The camera is set but no vehicle is the player's, so the first pop must leave the camera
  // still.
  manager->activePlayerVehicle = platform::Ref<VEXA_CarController>(nullptr);
  tip->flameOnCutOff = true;
  Release(5400.0f);
  EXPECT_TRUE(camera->shakes.empty());  // not the player's vehicle
  manager->activePlayerVehicle = platform::Ref<VEXA_CarController>(car);
  // Five frames move the flash clock on to about 0.12 s, so that a restart shows as a smaller
  // value.
  TipFrame(5);
  const float flashBefore = tip->currentFlashTime;
  car->nosInput_V = 1.0f;
  TipFrame();
  EXPECT_LT(tip->currentFlashTime, flashBefore);  // a new flash
  // Exactly one shake, although the pop was already under way: the nitrous alone set it off. The
  // count is asserted because the first entry is read next.
  ASSERT_EQ(camera->shakes.size(), 1u);
  EXPECT_FLOAT_EQ(camera->shakes[0], 0.3f);
  // Frames of 0.02 s: the blend at 0.12 s and 0.14 s enclose the halfway point.
  while (tip->nosActiveTime < 0.12f - 1e-4f) TipFrame();
  // The blend takes 0.25 s. At 0.12 s t is 0.48, so red has fallen to 0.52 and blue has risen to
  // 0.48.
  const float t = tip->nosActiveTime / 0.25f;
  const Color c = tip->flame->main.startColor.colorMax;
  EXPECT_NEAR(c.r, 1.0f - t, 1e-5f);
  EXPECT_NEAR(c.b, t, 1e-5f);
  EXPECT_NEAR(t, 0.5f, 0.05f);
}

// ---- Flare and vibration ----

TEST_F(ExhaustTest, ACameraAtTheTipKeepsTheFlareFinite) {
  Spawn();
  GameObject* view = GameObject::Create("Main Camera");
  view->SetTag("MainCamera");
  view->AddComponent<platform::Camera>();
  // The distance from tip to camera is now zero, where dividing by it would give an infinity or a
  // NaN.
  view->transform().SetPosition(tip->transform().position());
  // The lookup comes after the camera object has its tag and component, so that there is a main
  // camera to find.
  tip->FindMainCamera();
  tip->flameOnCutOff = true;
  // A pop is started first so that the flare is worked out for a lit flame.
  Release(5400.0f);
  tip->LensFlare_SRP();
  EXPECT_TRUE(std::isfinite(tip->finalFlareBrightness));
  EXPECT_TRUE(std::isfinite(tip->lensFlare()->intensity));
  // About a millimetre away, the direction to the camera exists but the distance is still tiny, so
  // one over it is near 1000.
  view->transform().SetPosition(tip->transform().position() + tip->transform().forward() * 0.001f + platform::Vector3(0.0f, 0.0001f, 0.0f));
  tip->LensFlare_SRP();
  EXPECT_TRUE(std::isfinite(tip->lensFlare()->intensity));
}

TEST_F(ExhaustTest, TheVibrationStaysWithinItsAmplitudeAndReturnsToRest) {
  vehicle_test::RegisterTestVehicle("ShakyCar", {}, [](GameObject& root) {
    GameObject* pipes = GameObject::Create("Pipes", &root.transform());
    pipes->transform().SetLocalPosition({0.0f, 0.3f, -2.0f});
    pipes->AddComponent<VEXA_ExhaustVibration>()->amplitude = 0.004f;
  });
  car = vehicle_test::SpawnTestVehicle("ShakyCar", {0.0f, 0.6f, 0.0f});
  auto* vibration = car->gameObject().GetComponentInChildren<VEXA_ExhaustVibration>();
  ASSERT_NE(vibration, nullptr);
  // A copy taken before the frames run, so later movement cannot shift the reference.
  const platform::Vector3 rest = vibration->restPosition;
  float largest = 0.0f;
  for (int i = 0; i < 100; ++i) {
    // Full runtime frames this time, since the vibration moves in its own update. A hundred of
    // them cover 2 s.
    rt().RunFrames(1);
    // Measured in the parent's space, so the car settling on its wheels does not count as
    // vibration. Only y may move.
    const platform::Vector3 offset = vibration->transform().localPosition() - rest;
    largest = std::max(largest, offset.magnitude());
    EXPECT_NEAR(offset.x, 0.0f, 1e-5f);
    EXPECT_NEAR(offset.z, 0.0f, 1e-5f);
  }
  EXPECT_LE(largest, 0.004f + 1e-6f);
  // No frame runs between this and the check, so disabling must itself put the pipes back.
  vibration->SetEnabled(false);
  EXPECT_EQ(vibration->transform().localPosition(), rest);
}

}  // namespace
