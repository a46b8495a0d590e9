// Particles as data: emission by rate and bursts, lifetimes, stop actions,
// explicit emits and the allocation-free steady state.
#include <gtest/gtest.h>

#include <utility>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/particles/particle_system.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

// Fixture for the tests that need a live ParticleSystem. It builds the system on its own object,
// and the tests then advance it either by hand with Simulate, in steps they choose, or through the
// runtime's frames with rt().
class ParticleTest : public platform_test::RuntimeTest {
 protected:
  // The object is inactive while the component is added, so playOnAwake is already false when
  // activation comes. A system made here therefore emits nothing until the test calls Play or
  // Emit, and the test can still set up its modules first.
  ParticleSystem* MakeSystem(bool active = false) {
    GameObject* g = GameObject::Create("Sparks");
    g->SetActive(false);
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    if (active) g->SetActive(true);
    return ps;
  }
};

TEST_F(ParticleTest, ABurstEndsByItselfAndRunsItsStopAction) {
  ParticleSystem* ps = MakeSystem(true);
  // Tracks the object through its destruction. The raw ps pointer must not be used after the frame
  // below, while this reference can still be tested.
  Ref<GameObject> object = &ps->gameObject();
  ps->main.loop = false;
  ps->main.duration = 0.2f;
  ps->main.startLifetime = 0.5f;
  ps->main.stopAction = ParticleSystemStopAction::Destroy;
  // With no continuous rate the burst is the only source, so the count is exactly 12.
  ps->emission.rateOverTime = 0.0f;
  ps->emission.bursts.push_back({0.0f, MinMaxCurve(12.0f)});
  ps->Play();
  ps->Simulate(0.1f);
  EXPECT_EQ(ps->particleCount(), 12);
  EXPECT_TRUE(ps->isEmitting());
  // 0.1 + 0.15 = 0.25 s is past the 0.2 s duration, but the particles have lived only 0.15 of
  // their 0.5 s.
  ps->Simulate(0.15f);  // the cycle ends: no more emission, particles still alive
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  ps->Simulate(0.4f);   // all lifetimes over (born at the end of the first step)
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  rt().Frame();
  EXPECT_FALSE(object);  // destroyed at the end of the frame
}

TEST_F(ParticleTest, RateOverTimeAndTheParticleCap) {
  ParticleSystem* ps = MakeSystem(true);
  // Longer than the whole test, so no particle dies and the counts show births alone.
  ps->main.startLifetime = 10.0f;
  ps->emission.rateOverTime = 50.0f;
  ps->emission.rateOverTimeMultiplier = 2.0f;
  ps->Play();
  for (int i = 0; i < 10; ++i) ps->Simulate(0.05f);
  EXPECT_EQ(ps->particleCount(), 50);  // 100/s for 0.5 s
  // Another 0.5 s at 100/s would bring the count to 100; the cap, changed while the system plays,
  // holds it at 60.
  ps->main.maxParticles = 60;
  for (int i = 0; i < 10; ++i) ps->Simulate(0.05f);
  EXPECT_EQ(ps->particleCount(), 60);
  ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleTest, EmitWithParametersMovesUnderGravityInWorldSpace) {
  ParticleSystem* ps = MakeSystem(true);
  // Far from the emitted position, so a position taken relative to the system would show up as an
  // x near 101.
  ps->transform().SetPosition({100.0f, 0.0f, 0.0f});
  ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
  ps->main.gravityModifier = 1.0f;
  ParticleSystem::EmitParams params;
  params.hasPosition = true;
  params.position = {1.0f, 2.0f, 3.0f};
  params.hasVelocity = true;
  params.velocity = {0.0f, 10.0f, 0.0f};
  params.hasStartLifetime = true;
  params.startLifetime = 4.0f;
  ps->Emit(params, 3);
  ASSERT_EQ(ps->particleCount(), 3);
  ps->Simulate(0.5f);
  const Particle& p = ps->particles()[0];
  EXPECT_FLOAT_EQ(p.position.x, 1.0f);  // world positions stay where given
  // Half a second of gravity: 10 - 4.905 = 5.095.
  EXPECT_NEAR(p.velocity.y, 10.0f - 9.81f * 0.5f, 1e-4f);
  EXPECT_NEAR(p.remainingLifetime, 3.5f, 1e-6f);
}

TEST_F(ParticleTest, PlayOnAwakeRunsWithTheLoopAndAllocatesNothing) {
  GameObject* g = GameObject::Create("Smoke");
  g->SetActive(false);
  auto* ps = g->AddComponent<ParticleSystem>();
  // Set before activation, because playOnAwake is left at its default here and activating the
  // object starts the system.
  ps->main.startLifetime = 1.0f;
  ps->emission.rateOverTime = 30.0f;
  g->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  rt().RunFrames(120);  // two seconds: births and deaths balance
  // At 30 births a second and a 1 s life about 30 are alive; the upper bound leaves room for one
  // more at the edge of a frame.
  EXPECT_GT(ps->particleCount(), 20);
  EXPECT_LE(ps->particleCount(), 31);
  // Opened only after the warm-up, so storage that grew while the count was climbing is not
  // charged to the steady state. The 60 frames measured last one full lifetime, so births and
  // deaths both happen inside the scope.
  AllocationScope scope;
  rt().RunFrames(60);
  EXPECT_EQ(scope.bytes(), 0u);
}

TEST(MinMaxTest, CurvesAndGradientsByMode) {
  MinMaxCurve two(2.0f, 4.0f);
  // The second argument blends between the two constants: 2 + (4 - 2) * 0.5 = 3. The time, 0.3,
  // plays no part.
  EXPECT_FLOAT_EQ(two.Evaluate(0.3f, 0.5f), 3.0f);
  EXPECT_FLOAT_EQ(two.Maximum(), 4.0f);
  MinMaxCurve curve;
  curve.mode = MinMaxCurve::Mode::Curve;
  curve.curveMax = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  curve.curveMultiplier = 3.0f;
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 1.5f);
  EXPECT_NEAR(curve.Maximum(), 3.0f, 1e-5f);
  MinMaxGradient colors;
  colors.mode = MinMaxGradient::Mode::TwoColors;
  colors.colorMin = {0.0f, 0.0f, 0.0f, 1.0f};
  colors.colorMax = {1.0f, 1.0f, 1.0f, 1.0f};
  EXPECT_FLOAT_EQ(colors.Evaluate(0.0f, 0.25f).r, 0.25f);
}

// Setting a colour, or two, over a start colour of any mode leaves exactly
// what a new MinMaxGradient of them holds, in the storage it had: effects set
// their colours every frame.
TEST(MinMaxTest, SettingColoursMatchesANewGradientAndAllocatesNothing) {
  // Three colour keys, two alpha keys and Fixed mode, so keys or a mode left behind by a setter
  // show up in the comparison.
  Gradient keyed;
  keyed.SetKeys({{Color(1, 0, 0, 1), 0.0f}, {Color(0, 0, 1, 1), 0.5f}, {Color(0, 1, 0, 1), 1.0f}},
               {{0.2f, 0.0f}, {0.8f, 1.0f}});
  keyed.SetMode(GradientMode::Fixed);
  // Exact comparison of mode and keys. The sizes are compared first because the loops index b by
  // the length of a.
  const auto same = [](const Gradient& a, const Gradient& b) {
    if (a.mode() != b.mode() || a.colorKeys().size() != b.colorKeys().size() ||
        a.alphaKeys().size() != b.alphaKeys().size())
      return false;
    for (std::size_t i = 0; i < a.colorKeys().size(); ++i)
      if (a.colorKeys()[i].color != b.colorKeys()[i].color || a.colorKeys()[i].time != b.colorKeys()[i].time)
        return false;
    for (std::size_t i = 0; i < a.alphaKeys().size(); ++i)
      if (a.alphaKeys()[i].alpha != b.alphaKeys()[i].alpha || a.alphaKeys()[i].time != b.alphaKeys()[i].time)
        return false;
    return true;
  };
  const Color red(1, 0, 0, 0.5f), blue(0, 0, 1, 0.25f);
  for (const MinMaxGradient::Mode mode : {MinMaxGradient::Mode::Color, MinMaxGradient::Mode::TwoColors,
                                          MinMaxGradient::Mode::Gradient, MinMaxGradient::Mode::TwoGradients,
                                          MinMaxGradient::Mode::RandomColor}) {
    SCOPED_TRACE(static_cast<int>(mode));
    MinMaxGradient start;
    start.mode = mode;
    start.colorMin = start.colorMax = Color(0.3f, 0.3f, 0.3f, 1.0f);
    start.gradientMin = start.gradientMax = keyed;
    // Copied before the scope opens, since copying the gradients' keys may allocate; only the two
    // setters are measured.
    MinMaxGradient one = start, two = start;
    platform::AllocationScope scope;
    one = red;
    two.SetTwoColors(red, blue);
    // Checked before the reference gradients are built, so their own allocations cannot count.
    EXPECT_EQ(scope.count(), 0u);
    MinMaxGradient newOne(red), newTwo;
    // Only the mode and colours are set here. The gradients stay as constructed, so SetTwoColors
    // must also bring the old keyed ones back to that state.
    newTwo.mode = MinMaxGradient::Mode::TwoColors;
    newTwo.colorMin = red;
    newTwo.colorMax = blue;
    for (const auto& [set, made] : {std::pair{&one, &newOne}, std::pair{&two, &newTwo}}) {
      EXPECT_EQ(set->mode, made->mode);
      EXPECT_EQ(set->colorMin, made->colorMin);
      EXPECT_EQ(set->colorMax, made->colorMax);
      EXPECT_TRUE(same(set->gradientMin, made->gradientMin));
      EXPECT_TRUE(same(set->gradientMax, made->gradientMax));
    }
  }
}

}  // namespace
