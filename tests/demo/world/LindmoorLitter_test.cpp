// Litter bursts met by a stand-in vehicle: a bin's burst by horizontal speed
// and cool-down, its effect's name, size and removal; a pile's single scatter
// by speed with the forward throw growing to 90 km/h, its limits and its
// refusal without parts; and street props, piles and bins touched slowly
// allocating nothing per physics step.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vexa/demo/VEXA_DemoLayers.h"
#include "vexa/demo/world/LindmoorBreakableProp.h"
#include "vexa/demo/world/LindmoorImpactLitter.h"
#include "vexa/demo/world/LindmoorLooseLitter.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/world/breakable_prop_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::ParticleSystem;
using platform::Ref;
using platform::Vector3;

// Turns km/h into m/s: 90 km/h × kKph = 25 m/s.
constexpr float kKph = 1.0f / 3.6f;

class LitterTest : public platform_test::RuntimeTest {
 protected:
  // With the same step for physics and for frames, a count of frames stands for a fixed amount of
  // simulated time, and the fixed seed makes the particles' random values repeat from run to run.
  LitterTest() {
    platform::Time::SetFixedDeltaTime(prop_test::kPropStep);
    platform::Time::SetCaptureDeltaTime(prop_test::kPropStep);
    platform::Random::InitState(120);
    VEXA_DemoLayers::Apply();
  }
  // A bin at `at` with a 0.6 m trigger box and a paper template of
  // `limit` particles living 0.5 to 2.5 s.
  LindmoorImpactLitter* Bin(Vector3 at, int limit = 10) {
    GameObject* paper = GameObject::Create("Paper");
    paper->SetActive(false);
    auto* effect = paper->AddComponent<ParticleSystem>();
    effect->main.maxParticles = limit;
    effect->main.startLifetime = platform::MinMaxCurve(0.5f, 2.5f);
    effect->emission.rateOverTime = 0.0f;
    GameObject* bin = GameObject::Create("Bin");
    bin->transform().SetPosition(at);
    auto* box = bin->AddComponent<platform::BoxCollider>();
    box->SetSize({0.6f, 1.0f, 0.6f});
    box->SetIsTrigger(true);
    auto* litter = bin->AddComponent<LindmoorImpactLitter>();
    litter->effectPrefab = Ref<ParticleSystem>(effect);
    // Relative to the bin: with the bin at y = 0.5 the litter appears at y = 1.0, the top of the
    // box.
    litter->localEmissionPoint = {0.0f, 0.5f, 0.0f};
    return litter;
  }
  // A pile at `at` with a 1 m sensor, its mesh and a world-space system of
  // `limit` particles.
  LindmoorLooseLitter* Pile(Vector3 at, int limit = 64, bool withMesh = true, bool withSystem = true) {
    // The flags leave a reference empty while its object still exists, which is how the refusal is
    // tested. Everything is assigned before the pile is activated, because the component checks
    // its parts when it is enabled.
    GameObject* pile = GameObject::Create("Pile");
    pile->SetActive(false);
    pile->transform().SetPosition(at);
    pile->AddComponent<platform::SphereCollider>()->SetRadius(1.0f);
    auto* mesh = pile->AddComponent<platform::MeshRenderer>();
    GameObject* pieces = GameObject::Create("Pieces", &pile->transform());
    auto* system = pieces->AddComponent<ParticleSystem>();
    system->main.maxParticles = limit;
    // In world space the particles' positions and velocities can be compared directly with the
    // car's heading and the pile's place.
    system->main.simulationSpace = platform::ParticleSystemSimulationSpace::World;
    system->main.startLifetime = 5.0f;
    system->emission.enabled = false;
    auto* litter = pile->AddComponent<LindmoorLooseLitter>();
    if (withMesh) litter->settledPile = Ref<platform::Renderer>(mesh);
    if (withSystem) litter->scatterParticles = Ref<ParticleSystem>(system);
    pile->SetActive(true);
    return litter;
  }
  // Adds a half before cutting to a whole number, so a quotient of 2.9999 from rounding still
  // gives 3 frames.
  void Seconds(float s) { rt().RunFrames(static_cast<int>(s / prop_test::kPropStep + 0.5f)); }
};

TEST_F(LitterTest, ABinBurstsOnlyForAFastEnoughHorizontalContact) {
  const struct {
    const char* name;
    Vector3 start;     // the car's centre from the bin's foot, m
    Vector3 velocity;  // m/s
    int bursts;
  } cases[] = {
      {"brushing at 7 km/h", {0.0f, 0.5f, 0.7f}, {7.0f * kKph, 0.0f, 0.0f}, 0},
      {"falling onto it at 60 km/h", {0.0f, 1.3f, 0.0f}, {0.0f, -60.0f * kKph, 0.0f}, 0},
      {"brushing at 9 km/h", {0.0f, 0.5f, 0.7f}, {0.0f, 0.0f, -9.0f * kKph}, 1},
  };
  // Bins stay in the scene after their case, so the next one is set up 20 m further on, out of
  // reach.
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LindmoorImpactLitter* bin = Bin({x, 0.5f, 0.0f});
    const prop_test::PropCar car = prop_test::MakePropCar(Vector3(x, 0.0f, 0.0f) + c.start, c.velocity, false);
    Seconds(0.04f);
    EXPECT_EQ(bin->BurstCount(), c.bursts);
    platform::DestroyImmediate(car.root);
    x += 20.0f;
  }
}

TEST_F(LitterTest, ABinsBurstWaitsOutTheCooldownIsNamedAfterItAndGoesAfterItsLongestLifetime) {
  LindmoorImpactLitter* bin = Bin({0.0f, 0.5f, 0.0f}, 10);
  // Makes a new car for each contact and removes it after 0.06 s, so the next call counts as a new
  // hit and not as the old contact going on.
  auto hit = [&] {
    const prop_test::PropCar car = prop_test::MakePropCar({0.0f, 0.5f, 0.7f}, {0.0f, 0.0f, -20.0f * kKph}, false);
    Seconds(0.06f);
    platform::DestroyImmediate(car.root);
  };
  hit();
  ASSERT_EQ(bin->BurstCount(), 1);
  EXPECT_NEAR(bin->LastImpactSpeedKph(), 20.0f, 0.01f);
  ParticleSystem* effect = bin->LastEffect();
  ASSERT_NE(effect, nullptr);
  const Ref<GameObject> first(&effect->gameObject());
  EXPECT_EQ(first->name(), "Bin | impact litter");
  EXPECT_EQ(first->transform().position(), Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(effect->particleCount(), 10) << "24 asked, the effect holds 10";
  // The times add up from the first hit: 0.06 + 2.94 = 3.00 s, and the second hit ends at 3.06 s.
  // The effect lives 2.5 s + 1 s = 3.5 s, so it is still there; after 0.5 s more, at 3.56 s, it is
  // gone. A further 1.44 s reach 5.00 s, when the bin may burst again.
  Seconds(2.94f);  // 3 s after the first hit
  hit();
  EXPECT_EQ(bin->BurstCount(), 1) << "inside the cool-down";
  EXPECT_NE(first.get(), nullptr) << "2.5 s + 1 s not yet over";
  Seconds(0.5f);
  EXPECT_EQ(first.get(), nullptr);
  Seconds(1.44f);  // 5 s after the first hit
  hit();
  EXPECT_EQ(bin->BurstCount(), 2);
}

TEST_F(LitterTest, APileScattersOnceFromItsThresholdThrowingItsPiecesFasterUpTo90Kph) {
  const struct {
    float kph;
    bool scatters;
    // Grows in a straight line from 2.5 m/s at 25 km/h to 6 m/s at 90 km/h and then stays. At 57.5
    // km/h, half-way, it is 2.5 + 0.5 × 3.5 = 4.25.
    float forward;  // m/s along the vehicle's direction
  } cases[] = {{24.0f, false, 0.0f}, {25.0f, true, 2.5f}, {57.5f, true, 4.25f}, {90.0f, true, 6.0f}, {130.0f, true, 6.0f}};
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kph);
    LindmoorLooseLitter* pile = Pile({x, 0.0f, 0.0f});
    const Vector3 heading = Vector3(1.0f, 0.0f, -1.0f).normalized();
    // The 0.5 m/s downwards tells horizontal from total speed: at 25 km/h the total would be about
    // 25.06 km/h, outside the tolerance of 0.01.
    prop_test::MakePropCar({x, 0.4f, 0.9f}, heading * (c.kph * kKph) + Vector3(0.0f, -0.5f, 0.0f), false);
    rt().RunFrames(1);
    EXPECT_EQ(pile->HasScattered(), c.scatters);
    ParticleSystem* system = pile->scatterParticles.get();
    if (c.scatters) {
      EXPECT_NEAR(pile->TriggerSpeedKph(), c.kph, 0.01f) << "the vertical part does not count";
      EXPECT_EQ(pile->EmittedCount(), 32);
      EXPECT_EQ(system->particleCount(), 32);
      // The mesh gives way to the flying pieces, and the sensor is switched off so that no later
      // contact can set off the pile again.
      EXPECT_FALSE(pile->settledPile.get()->enabled());
      EXPECT_FALSE(pile->GetComponent<platform::SphereCollider>()->enabled());
      for (int i = 0; i < system->particleCount(); ++i) {
        const platform::Particle& p = system->particles()[i];
        // Just the part along the heading is the same for the pieces; their speed sideways and
        // upwards may vary.
        EXPECT_NEAR(Vector3::Dot(p.velocity, heading), c.forward, 1e-3f) << i;
        const Vector3 offset = p.position - Vector3(x, 0.06f, 0.0f);
        // Pieces start within 0.65 m of the pile's centre, measured flat; the 0.3 m allows for
        // their travel in the frame that has already run.
        EXPECT_LE(Vector3(offset.x, 0.0f, offset.z).magnitude(), 0.65f + 0.3f) << i;  // moved one frame
      }
      // Never again, however fast.
      prop_test::MakePropCar({x, 0.4f, 0.9f}, heading * 30.0f, false);
      rt().RunFrames(2);
      EXPECT_NEAR(pile->TriggerSpeedKph(), c.kph, 0.01f);
      EXPECT_EQ(system->particleCount(), 32);
    } else {
      EXPECT_EQ(system->particleCount(), 0);
      EXPECT_TRUE(pile->settledPile.get()->enabled());
    }
    x += 20.0f;
  }
}

TEST_F(LitterTest, APileEmitsUpToItsSystemsLimitAndRefusesToWorkWithoutItsParts) {
  LindmoorLooseLitter* small = Pile({0.0f, 0.0f, 0.0f}, 20);
  // The pile asks for 64 pieces but its system holds 20, so the count must report what was really
  // emitted. The car's 10 m/s are 36 km/h, well over the threshold.
  small->pieceCount = 64;
  prop_test::MakePropCar({0.0f, 0.4f, 0.9f}, {0.0f, 0.0f, -10.0f}, false);
  rt().RunFrames(1);
  EXPECT_EQ(small->EmittedCount(), 20);
  EXPECT_EQ(small->scatterParticles.get()->particleCount(), 20);

  const struct {
    const char* name;
    bool mesh, system;
  } cases[] = {{"no mesh", false, true}, {"no particle system", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture must exist before the pile is made: the message is logged while Pile() activates
    // it, and no frame runs before the check.
    platform_test::LogCapture log;
    LindmoorLooseLitter* pile = Pile({40.0f, 0.0f, 0.0f}, 64, c.mesh, c.system);
    EXPECT_TRUE(log.Contains("Loose litter needs a settled mesh and a particle system."));
    EXPECT_FALSE(pile->enabled());
    EXPECT_FALSE(pile->GetComponent<platform::SphereCollider>()->enabled());
    platform::DestroyImmediate(&pile->gameObject());
  }
}

// A vehicle body resting against a bench, a bin and a pile below their
// thresholds: their contact checks run every step and allocate nothing.
TEST_F(LitterTest, AStandingPropPileAndBinAllocateNothingPerPhysicsStep) {
  GameObject* bench = GameObject::Create("Bench");
  bench->transform().SetPosition({0.0f, 0.3f, 0.0f});
  bench->AddComponent<platform::BoxCollider>()->SetSize({1.6f, 0.6f, 0.6f});
  bench->AddComponent<platform::Rigidbody>();
  bench->AddComponent<LindmoorBreakableProp>();
  Bin({10.0f, 0.5f, 0.0f});
  Pile({20.0f, 0.0f, 0.0f});
  // At 0.01 m/s the cars stay far below the thresholds, so nothing breaks or bursts, and the
  // checks keep running for as long as contact lasts.
  for (const float x : {0.0f, 10.0f, 20.0f})
    prop_test::MakePropCar({x, 0.4f, 0.7f}, {0.0f, 0.0f, -0.01f}, false);
  // Lets the first contacts form before counting, as they may allocate. The scope then counts from
  // its construction on.
  Seconds(0.2f);
  platform::AllocationScope scope;
  Seconds(0.4f);
  EXPECT_EQ(scope.count(), 0u) << scope.bytes() << " bytes";
}

}  // namespace
