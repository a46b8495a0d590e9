// Wheel slip particles: rates from the volume, the smoke's alpha from the
// tire temperature (scaled from the authored colour, never compounding), the
// play state, and a template without a particle system.
#include <gtest/gtest.h>

#include "vexa/effects/VEXA_WheelSlipParticles.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::MinMaxGradient;
using platform::ParticleSystem;

// Builds a smoke system with a contact patch child by hand, drives the slip component through Emit
// and SetSmokeDensity, and reads back rates, start colours and play state. The component scales
// alpha from the authored colours, so these are set before the first call reaches it. The main
// system has a single colour and the patch has two, which covers both forms that get scaled. No
// vehicle is involved, and time passes just where a test calls Simulate.
class WheelSlipParticlesTest : public platform_test::RuntimeTest {
 protected:
  WheelSlipParticlesTest() {
    GameObject* root = GameObject::Create("Smoke");
    main_ = root->AddComponent<ParticleSystem>();
    // Neither system plays by itself, so a playing system was started by Emit.
    main_->main.playOnAwake = false;
    main_->main.startColor = Color(0.9f, 0.9f, 0.9f, 0.8f);
    GameObject* patch = GameObject::Create("Patch", &root->transform());
    patch_ = patch->AddComponent<ParticleSystem>();
    patch_->main.playOnAwake = false;
    MinMaxGradient two;
    two.mode = MinMaxGradient::Mode::TwoColors;
    // The two alphas differ, so each has to be scaled from its own authored value.
    two.colorMin = Color(0.2f, 0.3f, 0.4f, 0.8f);
    two.colorMax = Color(0.5f, 0.6f, 0.7f, 0.4f);
    patch_->main.startColor = two;
    slip_ = root->AddComponent<VEXA_WheelSlipParticles>();
    slip_->contactPatchParticles = patch_;
  }
  // The rates are constants, so evaluating at time 0 gives the whole answer.
  float MainRate() const { return main_->emission.rateOverTime.Evaluate(0.0f); }
  float PatchRate() const { return patch_->emission.rateOverTime.Evaluate(0.0f); }

  ParticleSystem* main_ = nullptr;
  ParticleSystem* patch_ = nullptr;
  VEXA_WheelSlipParticles* slip_ = nullptr;
};

TEST_F(WheelSlipParticlesTest, LivesOutsideAVehicleWithoutBeingDisabled) { EXPECT_TRUE(slip_->enabled()); }

TEST_F(WheelSlipParticlesTest, VolumeSetsRatesAndTemperatureSetsAlpha) {
  struct Case {
    float volume, density, mainRate, patchRate, alphaFactor;
  };
  // Volume is held to 0..1 and runs the main rate from 2.5 to 25 and the patch rate from 5 to 80:
  // 0.5 gives 13.75 and 42.5, and -1 counts as 0. The alpha factor is 0.55 + 0.45 × density, so
  // 0.5 gives 0.775.
  for (const Case& c : {Case{2.0f, 1.0f, 25.0f, 80.0f, 1.0f}, Case{0.5f, 0.0f, 13.75f, 42.5f, 0.55f},
                        Case{-1.0f, 0.5f, 2.5f, 5.0f, 0.775f}}) {
    SCOPED_TRACE(c.volume);
    slip_->Emit(true, c.volume, c.density);
    EXPECT_FLOAT_EQ(MainRate(), c.mainRate);
    EXPECT_FLOAT_EQ(PatchRate(), c.patchRate);
    EXPECT_FLOAT_EQ(main_->main.startColor.colorMax.a, 0.8f * c.alphaFactor);
    EXPECT_TRUE(main_->isEmitting());
    EXPECT_TRUE(patch_->isEmitting());
  }
}

TEST_F(WheelSlipParticlesTest, TwoColoursKeepTheirColoursAndNeverCompound) {
  // 0.8 × 0.55 = 0.44 after each call; scaling the previous result would end near 0.13.
  for (int i = 0; i < 3; ++i) slip_->SetSmokeDensity(0.0f);
  const MinMaxGradient& c = patch_->main.startColor;
  EXPECT_EQ(c.mode, MinMaxGradient::Mode::TwoColors);
  EXPECT_FLOAT_EQ(c.colorMin.a, 0.44f);
  EXPECT_FLOAT_EQ(c.colorMax.a, 0.22f);
  EXPECT_FLOAT_EQ(c.colorMin.r, 0.2f);
  EXPECT_FLOAT_EQ(c.colorMax.b, 0.7f);
  // Full density brings back the authored alpha exactly, which needs the original to be kept.
  slip_->SetSmokeDensity(1.0f);
  EXPECT_FLOAT_EQ(patch_->main.startColor.colorMin.a, 0.8f);
}

TEST_F(WheelSlipParticlesTest, GradientStartColourIsLeftAlone) {
  MinMaxGradient gradient;
  gradient.mode = MinMaxGradient::Mode::Gradient;
  platform::Gradient g;
  // One colour key and one alpha key make the gradient constant, so an alpha scaled by 0.5 would
  // read 0.3 instead of 0.6.
  g.SetKeys({{Color(1, 0, 0, 1), 0.0f}}, {{0.6f, 0.0f}});
  gradient.gradientMax = g;
  MinMaxGradient scaled;
  VEXA_WheelSlipParticles::ScaleAlpha(gradient, 0.5f, scaled);
  EXPECT_EQ(scaled.mode, MinMaxGradient::Mode::Gradient);
  EXPECT_FLOAT_EQ(scaled.gradientMax.Evaluate(0.5f).a, 0.6f);
}

TEST_F(WheelSlipParticlesTest, SwitchingOffLetsParticlesFadeAndRepeatsChangeNothing) {
  slip_->Emit(true, 1.0f, 1.0f);
  main_->Simulate(0.5f);
  const int alive = main_->particleCount();
  // Without living particles the later check that none were cleared would be empty.
  ASSERT_GT(alive, 0);
  slip_->Emit(false, 0.0f);
  EXPECT_FALSE(main_->emission.enabled);
  EXPECT_FALSE(main_->isEmitting());
  EXPECT_EQ(main_->particleCount(), alive);  // not cleared: they fade out
  EXPECT_FALSE(patch_->isEmitting());
  slip_->Emit(false, 0.0f);
  EXPECT_FALSE(main_->isEmitting());
  EXPECT_EQ(main_->particleCount(), alive);
  // The rate is still written while emission is off: volume 0 gives the lower end, 2.5.
  EXPECT_FLOAT_EQ(MainRate(), 2.5f);
}

TEST_F(WheelSlipParticlesTest, SelfEndingSystemIsNeverStoppedByCode) {
  // A system with this stop action acts on its own object once it has stopped, so Emit(false)
  // switches off emission and leaves it playing.
  main_->main.stopAction = platform::ParticleSystemStopAction::Disable;
  slip_->Emit(true, 1.0f);
  slip_->Emit(false, 0.0f);
  EXPECT_FALSE(main_->emission.enabled);
  EXPECT_TRUE(main_->isPlaying());
}

TEST_F(WheelSlipParticlesTest, TemplateWithoutASystemLogsOnce) {
  // Created before the component, so a message logged while it is being added is counted too.
  platform_test::LogCapture log;
  auto* bare = GameObject::Create("Bare")->AddComponent<VEXA_WheelSlipParticles>();
  bare->Emit(true, 1.0f, 1.0f);
  bare->Emit(false, 0.0f);
  bare->SetEmissionRate(1.0f);
  EXPECT_EQ(log.Count(platform::LogKind::Error, "no particle system was found on this object"), 1u);
  // This flag keeps the three calls above down to one message.
  EXPECT_TRUE(bare->loggedMissingParticles);
}

}  // namespace
