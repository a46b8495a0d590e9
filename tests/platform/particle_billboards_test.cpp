// A particle system with a renderer beside it hands its live particles to the
// renderer's billboards each frame, in world space, and a full system of
// 5,000 particles is simulated and handed over without allocating.
#include <gtest/gtest.h>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/particles/particle_billboards.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Color;
using platform::GameObject;
using platform::ParticleSystem;
using platform::Vector3;

class ParticleBillboardsTest : public platform_test::RuntimeTest {
 protected:
  ParticleSystem& System(int maxParticles) {
    GameObject* object = GameObject::Create("Smoke");
    object->transform().SetPosition({10, 0, 0});
    system_ = object->AddComponent<ParticleSystem>();
    system_->main.playOnAwake = false;
    system_->main.maxParticles = maxParticles;
    system_->main.startLifetime = 100.0f;
    system_->main.startSpeed = 0.0f;
    system_->main.startSize = 0.5f;
    system_->main.startColor = Color(0.2f, 0.4f, 0.6f, 0.8f);
    system_->shape.enabled = false;
    renderer_ = object->AddComponent<platform::ParticleSystemRenderer>();
    return *system_;
  }
  ParticleSystem* system_ = nullptr;
  platform::ParticleSystemRenderer* renderer_ = nullptr;
};

TEST_F(ParticleBillboardsTest, LiveParticlesBecomeBillboardsEachFrame) {
  ParticleSystem& system = System(10);
  system.Emit(3);
  rt().RunFrames(1);
  ASSERT_EQ(renderer_->billboards.size(), 3u);
  const platform::Billboard& b = renderer_->billboards[0];
  EXPECT_EQ(b.position, Vector3(10, 0, 0)) << "local particles are placed in the world";
  EXPECT_FLOAT_EQ(b.width, 0.5f);
  EXPECT_EQ(b.color, Color(0.2f, 0.4f, 0.6f, 0.8f));
  EXPECT_TRUE(renderer_->bounds().Contains({10, 0, 0}));
  system.Clear();
  rt().RunFrames(1);
  EXPECT_TRUE(renderer_->billboards.empty());
}

TEST_F(ParticleBillboardsTest, FiveThousandParticlesAreHandedOverWithoutAllocating) {
  ParticleSystem& system = System(5000);
  system.Play();
  system.Emit(5000);
  platform::WriteParticleBillboards(system, *renderer_);
  platform::AllocationScope scope;
  for (int frame = 0; frame < 10; ++frame) {
    system.Simulate(0.016f);
    platform::WriteParticleBillboards(system, *renderer_);
  }
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_EQ(renderer_->billboards.size(), 5000u);
}

}  // namespace
