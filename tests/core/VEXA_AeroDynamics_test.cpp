// The aerodynamics and body set-up on the demo car and on bare vehicles:
// air resistance from the forward speed only, the inertia override and its
// wait for a solid collider, the centre-of-mass marker from the renderers,
// the throttle fade of the body's damping, and the overturn reset.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "tests/core/assist_test_support.h"

namespace QuorvaneGames {
namespace {

using assisttest::AssistTest;
using platform::GameObject;
using platform::Mathf;
using platform::Quaternion;
using platform::Vector3;

class AeroTest : public AssistTest {
 protected:
  // A bare vehicle: a body with the vehicle root and, on a child, the
  // aerodynamics; no collider unless asked for.
  VEXA_AeroDynamics* BareVehicle(bool collider) {
    GameObject* root = GameObject::Create("Bare");
    root->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
    if (collider) root->AddComponent<platform::BoxCollider>()->SetSize({2.0f, 1.0f, 4.0f});
    root->AddComponent<VEXA_CarController>();
    bare_ = root;
    return GameObject::Create("Aero", &root->transform())->AddComponent<VEXA_AeroDynamics>();
  }
  GameObject* bare_ = nullptr;
};

// Air resistance: -v̂ × vz² × 10 × 0.025 at the marker; a car moving purely
// sideways meets none. The floating car has no ground, so only the air acts.
TEST_F(AeroTest, AirResistanceComesFromTheForwardSpeedAlone) {
  struct Case {
    const char* name;
    Vector3 velocity;   // m/s, world; the car faces +z
    float expectedLoss;  // m/s of speed lost in one 0.02 s step
  };
  const float k = 10.0f * 0.025f / 1200.0f * 0.02f;
  const Case cases[] = {
      {"sideways", {5.0f, 0.0f, 0.0f}, 0.0f},
      {"forward", {0.0f, 0.0f, 27.8f}, 27.8f * 27.8f * k},
      {"diagonal", {10.0f, 0.0f, 10.0f}, 100.0f * k},
  };
  Spawn(true);
  stability().SetEnabled(false);
  Steps(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    body().SetVelocity(c.velocity);
    body().SetAngularVelocity(Vector3::zero());
    body().SetRotation(Quaternion::identity());
    Steps(1);
    EXPECT_NEAR(c.velocity.magnitude() - body().velocity().magnitude(), c.expectedLoss, 1e-4f);
  }
}

TEST_F(AeroTest, AMultiplierBelowTheFloorActsAsFivePercentOfTheAutomaticTensor) {
  Spawn(true);
  Steps(1);
  ASSERT_TRUE(body().inertiaTensorIsAutomatic());
  const Vector3 automatic = body().inertiaTensor();
  aero().overrideInertiaTensor = true;
  aero().inertiaTensorScale = {0.01f, 1.0f, 1.0f};
  aero().RecomputeInertia();
  EXPECT_FALSE(body().inertiaTensorIsAutomatic());
  EXPECT_FALSE(aero().inertiaRecomputePending);
  EXPECT_TRUE(aero().lastAutoInertiaTensor.Equals(automatic));
  const Vector3 applied = body().inertiaTensor();
  EXPECT_NEAR(applied.x, 0.05f * automatic.x, 1e-3f * automatic.x);
  EXPECT_FLOAT_EQ(applied.y, automatic.y);
  EXPECT_FLOAT_EQ(applied.z, automatic.z);
  EXPECT_TRUE(aero().lastAppliedInertiaTensor.Equals(applied));

  // Absolute, then off again: the automatic tensor comes back.
  aero().inertiaTensorMode = VEXA_AeroDynamics::InertiaTensorMode::AbsoluteOverride;
  aero().RecomputeInertia();
  EXPECT_TRUE(body().inertiaTensor().Equals(aero().inertiaTensorAbsolute));
  aero().overrideInertiaTensor = false;
  aero().RecomputeInertia();
  EXPECT_TRUE(body().inertiaTensorIsAutomatic());
  EXPECT_TRUE(body().inertiaTensor().Equals(automatic));
}

// Without a solid collider the override waits; a host wheel collider, a
// trigger or a disabled collider does not end the wait; the first physics
// step after a solid collider is added applies it.
TEST_F(AeroTest, AnInertiaOverrideWaitsForASolidCollider) {
  VEXA_AeroDynamics* aero = BareVehicle(false);
  aero->overrideInertiaTensor = true;
  aero->inertiaTensorScale = {2.0f, 2.0f, 2.0f};
  bare_->AddComponent<platform::WheelCollider>();
  auto* trigger = bare_->AddComponent<platform::SphereCollider>();
  trigger->SetIsTrigger(true);
  Steps(3);
  auto* body = bare_->GetComponent<platform::Rigidbody>();
  EXPECT_TRUE(aero->inertiaRecomputePending);
  EXPECT_TRUE(body->inertiaTensorIsAutomatic());

  auto* box = bare_->AddComponent<platform::BoxCollider>();
  box->SetEnabled(false);
  Steps(1);
  EXPECT_TRUE(aero->inertiaRecomputePending) << "a disabled collider is not solid";

  box->SetEnabled(true);
  Steps(1);
  EXPECT_FALSE(aero->inertiaRecomputePending);
  EXPECT_FALSE(body->inertiaTensorIsAutomatic());
  const Vector3 expected = aero->lastAutoInertiaTensor * 2.0f;
  EXPECT_TRUE(body->inertiaTensor().Equals(expected));
  EXPECT_GT(aero->lastAutoInertiaTensor.x, 0.001f) << "the box's own tensor, not the placeholder";
}

// The marker sits 30 % up from the bottom of the renderers: a box from
// y = -0.75 to 0.75 puts it at -0.3; without renderers at -0.25.
TEST_F(AeroTest, TheMarkerSitsThirtyPercentUpTheRenderers) {
  VEXA_AeroDynamics* aero = BareVehicle(true);
  aero->RecalculateCOM();
  ASSERT_NE(aero->COM(), nullptr);
  EXPECT_EQ(aero->COM()->gameObject().name(), "COM");
  EXPECT_TRUE(aero->COM()->localPosition().Equals({0.0f, -0.25f, 0.0f}));

  platform::Mesh mesh("Shell");
  mesh.SetVertices({{-1.0f, -0.75f, -2.0f}, {1.0f, 0.75f, 2.0f}, {1.0f, -0.75f, 2.0f}});
  mesh.SetTriangles({0, 1, 2});
  mesh.RecalculateBounds();
  GameObject* shell = GameObject::Create("Shell", &bare_->transform());
  shell->AddComponent<platform::MeshFilter>()->SetSharedMesh(&mesh);
  shell->AddComponent<platform::MeshRenderer>();
  aero->RecalculateCOM();
  const Vector3 marker = aero->COM()->localPosition();
  EXPECT_NEAR(marker.x, 0.0f, 1e-6f);
  EXPECT_NEAR(marker.y, -0.3f, 1e-5f);
  EXPECT_NEAR(marker.z, 0.0f, 1e-6f);

  // The body's centre of mass follows an offset.
  aero->SetCOMOffset({0.0f, -0.1f, 0.2f});
  EXPECT_TRUE(bare_->GetComponent<platform::Rigidbody>()->centerOfMass().Equals({0.0f, -0.1f, 0.2f}));
}

TEST_F(AeroTest, TheThrottleFadeOwnsTheDampingAndGivesItBack) {
  Spawn(true);
  body().SetDrag(0.3f);
  float throttle = 1.0f;
  beforeAero_->action = [&] { car_->throttleInput_V = throttle; };
  aero().ignoreBodyDragOnAccelerate = true;
  Steps(1);
  EXPECT_EQ(body().drag(), 0.0f);
  EXPECT_TRUE(aero().dragOverridden);
  EXPECT_FLOAT_EQ(aero().defaultDrag, 0.3f);
  throttle = 0.25f;
  Steps(1);
  EXPECT_FLOAT_EQ(body().drag(), 0.3f * 0.75f);
  aero().ignoreBodyDragOnAccelerate = false;
  Steps(1);
  EXPECT_FLOAT_EQ(body().drag(), 0.3f);
  EXPECT_FALSE(aero().dragOverridden);

  // Disabling the component gives the damping back too.
  aero().ignoreBodyDragOnAccelerate = true;
  throttle = 1.0f;
  Steps(1);
  aero().SetEnabled(false);
  EXPECT_FLOAT_EQ(body().drag(), 0.3f);
}

// The demo car lying on its side at rest is set upright 3 m higher, pitch and
// roll 0, heading kept, once it has been overturned for autoResetTime.
TEST_F(AeroTest, ACarLyingOnItsSideIsSetUprightThreeMetresHigher) {
  // On its side the car would tip back onto its wheels: a wall at its
  // underside holds it there.
  const Quaternion side = Quaternion::Euler(0.0f, 30.0f, 90.0f);
  const Vector3 at{0.0f, 0.95f, 0.0f};
  GameObject* wall = GameObject::Create("Wall");
  wall->transform().SetPositionAndRotation(at + side * Vector3{0.0f, -1.05f, 0.0f}, side);
  wall->AddComponent<platform::BoxCollider>()->SetSize({3.0f, 1.0f, 8.0f});
  Spawn(false, at - Vector3{0.0f, solvertest::RestHeight(), 0.0f}, side);
  int resetStep = -1;
  Vector3 before, after;
  for (int i = 0; i < 250 && resetStep < 0; ++i) {
    before = body().position();
    Steps(1);
    after = body().position();
    if (after.y - before.y > 2.0f) resetStep = i;
  }
  ASSERT_GE(resetStep, 0) << "reset within 5 s";
  EXPECT_GE(resetStep, 150) << "not before autoResetTime (3 s) on its side";
  EXPECT_NEAR(after.y - before.y, 3.0f, 0.05f);
  const Vector3 angles = car_->transform().eulerAngles();
  EXPECT_NEAR(std::fabs(Mathf::DeltaAngle(angles.x, 0.0f)), 0.0f, 0.5f);
  EXPECT_NEAR(std::fabs(Mathf::DeltaAngle(angles.z, 0.0f)), 0.0f, 0.5f);
  EXPECT_NEAR(std::fabs(Mathf::DeltaAngle(angles.y, 30.0f)), 0.0f, 0.5f);
  EXPECT_EQ(aero().autoResetTimer, 0.0f);
}

// Patterns of steps on the side (S) and upright (U) on the floating car:
// only one unbroken spell longer than autoResetTime resets it; sliding on its
// side at 10 km/h never does.
TEST_F(AeroTest, OnlyOneUnbrokenSlowSpellOnTheSideResetsTheCar) {
  struct Case {
    const char* name;
    std::vector<std::pair<char, int>> pattern;  // (S or U, steps)
    float speedKmh;
    bool reset;
  };
  const Case cases[] = {
      {"one long spell", {{'S', 160}}, 0.0f, true},
      {"two 2 s tips apart", {{'S', 100}, {'U', 10}, {'S', 100}}, 0.0f, false},
      {"sliding at 10 km/h", {{'S', 200}}, 10.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spawn(true);
    Steps(1);
    bool reset = false;
    for (const auto& [pose, steps] : c.pattern) {
      const Quaternion rotation = Quaternion::Euler(0.0f, 0.0f, pose == 'S' ? 90.0f : 0.0f);
      const float speed = c.speedKmh / 3.6f;
      before_->action = [&, rotation, speed] {
        body().SetRotation(rotation);
        body().SetAngularVelocity(Vector3::zero());
        body().SetVelocity(rotation * Vector3::forward() * speed);
      };
      for (int i = 0; i < steps; ++i) {
        const float y = body().position().y;
        Steps(1);
        reset = reset || body().position().y - y > 2.0f;
      }
    }
    EXPECT_EQ(reset, c.reset);
    Remove();
  }
}

}  // namespace
}  // namespace QuorvaneGames
