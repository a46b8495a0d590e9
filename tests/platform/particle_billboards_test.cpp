// A particle system with a renderer beside it hands its live particles to the
// renderer's billboards each frame, in world space, and a full system of
// 5,000 particles is simulated and handed over without allocating.
#include <gtest/gtest.h>

#include <memory>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/particles/particle_billboards.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/procedural_mesh.h"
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

// Stretched mode: each billboard runs along its particle's velocity, as wide
// as the particle and size x lengthScale + speed x velocityScale long; a
// still particle faces the view. Mesh mode: no billboards, one world pose per
// particle (position, rotation, size as scale), and none without a mesh.
TEST_F(ParticleBillboardsTest, StretchedAndMeshModesFollowEachParticle) {
  ParticleSystem& system = System(10);
  system.main.startSize = 0.1f;
  renderer_->renderMode = platform::ParticleSystemRenderMode::Stretch;
  renderer_->velocityScale = 0.08f;
  renderer_->lengthScale = 3.0f;
  ParticleSystem::EmitParams moving;
  moving.hasVelocity = true;
  moving.velocity = {0, 5, 0};
  moving.hasRotation3D = true;
  moving.rotation3D = {0, 90, 0};
  system.Emit(moving, 1);
  ParticleSystem::EmitParams still;
  still.hasVelocity = true;
  system.Emit(still, 1);
  platform::WriteParticleBillboards(system, *renderer_);
  ASSERT_EQ(renderer_->billboards.size(), 2u);
  EXPECT_FLOAT_EQ(renderer_->billboards[0].width, 0.1f);
  EXPECT_FLOAT_EQ(renderer_->billboards[0].height, 0.1f * 3.0f + 5.0f * 0.08f);
  EXPECT_EQ(renderer_->billboards[0].stretchAxis, Vector3(0, 1, 0));
  EXPECT_EQ(renderer_->billboards[1].stretchAxis, Vector3::zero());
  EXPECT_FLOAT_EQ(renderer_->billboards[1].height, 0.3f);

  renderer_->renderMode = platform::ParticleSystemRenderMode::Mesh;
  platform::WriteParticleBillboards(system, *renderer_);
  EXPECT_TRUE(renderer_->billboards.empty());
  EXPECT_TRUE(renderer_->meshPoses.empty()) << "no mesh, nothing to draw";
  std::unique_ptr<platform::Mesh> box = platform::ProceduralMesh::Box();
  renderer_->SetMesh(box.get());
  platform::WriteParticleBillboards(system, *renderer_);
  ASSERT_EQ(renderer_->meshPoses.size(), 2u);
  const platform::Matrix4x4& pose = renderer_->meshPoses[0];
  const Vector3 origin = pose.MultiplyPoint3x4(Vector3::zero());
  EXPECT_NEAR(origin.x, 10.0f, 1e-5f) << "the local particle is placed in the world";
  const Vector3 forward = pose.MultiplyVector(Vector3::forward());
  EXPECT_NEAR(forward.x, 0.1f, 1e-5f) << "turned 90 degrees about y and scaled by its size";
  EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
  EXPECT_TRUE(renderer_->bounds().Contains({10.05f, 0, 0}));
}

// An effect lives as long as the longest lifetime of its own system or any
// system below it.
TEST_F(ParticleBillboardsTest, LargestStartLifetimeCoversTheSystemsBelow) {
  ParticleSystem& system = System(10);
  system.main.startLifetime = platform::MinMaxCurve(0.5f, 1.5f);
  EXPECT_FLOAT_EQ(system.LargestStartLifetime(), 1.5f);
  GameObject* child = GameObject::Create("Leaves");
  child->transform().SetParent(&system.transform(), false);
  GameObject* grandChild = GameObject::Create("Dust");
  grandChild->transform().SetParent(&child->transform(), false);
  grandChild->AddComponent<ParticleSystem>()->main.startLifetime = platform::MinMaxCurve(1.0f, 3.25f);
  EXPECT_FLOAT_EQ(system.LargestStartLifetime(), 3.25f);
}

}  // namespace
