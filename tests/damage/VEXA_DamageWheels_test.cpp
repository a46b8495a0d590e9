// Wheel, panel and lamp targets of an impact on the floating test vehicle:
// the wheel push by distance, its bend limit and wobble, detachment with its
// grace and modes, and the panel and lamp amounts by distance.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "tests/damage/damage_test_support.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;

// Both impulses come to 7500 N·s per unit of scaled impulse: 22500 / 7500 = 3 and 30000 / 7500 =
// 4. The expected losses below are written in those scaled units.
constexpr float kImpulseM3 = 22500.0f;  // N·s: scaled impulse 3
constexpr float kImpulseM4 = 30000.0f;  // N·s: scaled impulse 4

// File-level because the event takes a plain function as its subscriber. It outlives a single
// test, so it has to be reset before each count.
int g_detached = 0;
void CountDetached(VEXA_CarController*, VEXA_WheelCollider*) { ++g_detached; }

// Each test subscribes the counter in the constructor and removes it in the destructor, so no
// handler is left on the static event for the next test.
class DamageWheelsTest : public damage_test::DamageTest {
 protected:
  DamageWheelsTest() {
    g_detached = 0;
    VEXA_Events::OnVEXAWheelDetached.Subscribe(&CountDetached);
  }
  ~DamageWheelsTest() override { VEXA_Events::OnVEXAWheelDetached.Unsubscribe(&CountDetached); }

  // Writes the damage settings after five steps, so they replace whatever the vehicle had at
  // spawn. The default grace of 1000 keeps wheels attached in tests that are not about detachment.
  VEXA_CarController* Car(VEXA_Damage::WheelDamageMode mode, float maximumDamage = 0.75f, float grace = 1000.0f) {
    VEXA_CarController* car = Vehicle();
    Steps(5);
    VEXA_Damage& damage = *DamageOf(car);
    damage.wheelDamageMode = mode;
    damage.maximumDamage = maximumDamage;
    damage.spawnDetachGrace = grace;
    return car;
  }
  static VEXA_WheelCollider& Wheel(VEXA_CarController* car, int i) {
    return *car->AllWheelColliders()[static_cast<std::size_t>(i)];
  }
  // A point outside wheel 0 (front left) and the closest point of the wheel to it.
  static Vector3 OutsidePoint(VEXA_CarController* car, float beyond) {
    VEXA_WheelCollider& wheel = Wheel(car, 0);
    // Three metres to the left in world axes, used only to find the wheel's outermost point on
    // that side.
    const Vector3 far = wheel.transform().position() + Vector3::left() * 3.0f;
    const Vector3 closest = wheel.ClosestPointOnWheelBounds(far);
    return closest + Vector3::left() * beyond;
  }
  // The normal points right in world axes, from a point made by OutsidePoint in toward the wheel.
  static void Hit(VEXA_CarController* car, Vector3 point, float impulse) {
    DamageOf(car)->ApplyImpact(point, Vector3::right(), impulse, true, 0);
  }
};

// The falloff is not linear: at 1.414 m, about 71% of the way to 2 m, three quarters of the full
// 0.1 push remain, where a straight line would leave about 0.029.
TEST_F(DamageWheelsTest, ThePushFallsOffWithDistanceAwayFromTheContact) {
  struct Case {
    float distance;
    float push;
  };
  // Pushes add up on a wheel, so every distance gets a new car.
  for (const Case c : {Case{0.0f, 0.1f}, Case{std::sqrt(2.0f), 0.075f}, Case{2.0f, 0.0f}}) {
    SCOPED_TRACE(c.distance);
    VEXA_CarController* car = Car(VEXA_Damage::WheelDamageMode::Mechanical);
    VEXA_Damage* damage = DamageOf(car);
    const Vector3 contact = OutsidePoint(car, c.distance);
    // Confirms that stepping further left kept the same closest point; otherwise the expected push
    // would belong to another distance.
    ASSERT_NEAR((Wheel(car, 0).ClosestPointOnWheelBounds(contact) - contact).magnitude(), c.distance, 1e-5f);
    const Vector3 original = damage->originalWheelData[0].wheelPosition;
    Hit(car, contact, kImpulseM3);
    EXPECT_NEAR(damage->GetWheelDamageOffset(0), c.push, 1e-5f);
    // Without a push there is no direction to compare.
    if (c.push > 0.0f) {
      // The stored wheel positions are in the car's axes, so the contact direction is turned into
      // them before the dot product. A negative result means the wheel moved away.
      const Vector3 moved = damage->damagedWheelData[0].wheelPosition - original;
      const Vector3 towardContact = car->transform().InverseTransformDirection(contact - car->transform().position());
      EXPECT_LT(Vector3::Dot(moved, towardContact), 0.0f) << "moved away from the contact";
    }
    platform::Destroy(&car->gameObject());
    Steps(1);
  }
}

// A maximumDamage of 0 means no limit, so forty hard hits can bend the wheel without detaching it.
TEST_F(DamageWheelsTest, TheBendStaysWithinTwentyDegreesAndGivesItsWobble) {
  VEXA_CarController* car = Car(VEXA_Damage::WheelDamageMode::Mechanical, 0.0f);
  VEXA_Damage* damage = DamageOf(car);
  const Quaternion original = damage->originalWheelData[0].wheelRotation;
  // Each contact is taken from the wheel's current position, so it follows the wheel as it is
  // pushed. The z offset cycles through 0, 0.3 and 0.6 m to vary the lever.
  for (int i = 0; i < 40; ++i)
    Hit(car, Wheel(car, 0).transform().position() + Vector3(-0.2f, 0.1f, 0.3f * static_cast<float>(i % 3)), 75000.0f);
  EXPECT_LE(Quaternion::Angle(original, damage->damagedWheelData[0].wheelRotation), 20.0f + 1e-3f);

  // Writing a bend of exactly 20 degrees makes the wobble independent of where the forty hits left
  // the wheel.
  damage->damagedWheelData[0].wheelRotation = original * Quaternion::AngleAxis(20.0f, Vector3::up());
  damage->ApplyWheelPose(0);
  EXPECT_NEAR(Wheel(car, 0).damageWobble, 7.0f, 1e-2f);

  // An all-zero quaternion is no rotation. ApplyWheelPose has to fall back to the original
  // rotation with no wobble instead of passing it on to the transform.
  damage->damagedWheelData[0].wheelRotation = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
  damage->ApplyWheelPose(0);
  EXPECT_EQ(Wheel(car, 0).damageWobble, 0.0f);
  EXPECT_TRUE(Wheel(car, 0).transform().localRotation() == original);
}

TEST_F(DamageWheelsTest, DetachmentNeedsTheModeTheLimitAndTheGrace) {
  struct Case {
    const char* name;
    VEXA_Damage::WheelDamageMode mode;
    float maximumDamage;
    float grace;
    bool detaches;
  };
  const VEXA_Damage::WheelDamageMode mechanical = VEXA_Damage::WheelDamageMode::Mechanical;
  const VEXA_Damage::WheelDamageMode visual = VEXA_Damage::WheelDamageMode::VisualOnly;
  // Only the first row detaches; each of the others changes one condition of it. With a limit of
  // 0.15, the first hit reaches 0.1 and the second 0.2, so the limit is crossed on the second.
  for (const Case c : {Case{"after the grace", mechanical, 0.15f, 0.0f, true},
                       Case{"within the grace", mechanical, 0.15f, 1000.0f, false},
                       Case{"no limit", mechanical, 0.0f, 0.0f, false},
                       Case{"visual only", visual, 0.15f, 0.0f, false}}) {
    SCOPED_TRACE(c.name);
    // The constructor resets the counter once per test, not per row, so the first row's detachment
    // would otherwise carry over.
    g_detached = 0;
    VEXA_CarController* car = Car(c.mode, c.maximumDamage, c.grace);
    VEXA_Damage* damage = DamageOf(car);
    // Puts the spawn one second back: a grace of 0 has then run out, while one of 1000 has not.
    damage->_spawnTime = platform::Time::time() - 1.0f;
    const Vector3 localPose = Wheel(car, 0).transform().localPosition();
    // Taken once, before the wheel moves, so both hits strike the same world point.
    const Vector3 contact = OutsidePoint(car, 0.0f);
    Hit(car, contact, kImpulseM3);
    EXPECT_TRUE(Wheel(car, 0).IsLive()) << "the first hit stays within the limit";
    Hit(car, contact, kImpulseM3);
    EXPECT_EQ(!Wheel(car, 0).IsLive(), c.detaches);
    EXPECT_EQ(g_detached, c.detaches ? 1 : 0);
    if (c.detaches && Wheel(car, 0).wheelModel) {
      EXPECT_FALSE(Wheel(car, 0).wheelModel->gameObject().activeSelf());
    }
    EXPECT_NEAR(damage->GetWheelDamageOffset(0), 0.2f, 1e-5f) << "moved either way";
    Steps(1);
    // In this mode the collider keeps its local pose, and the whole stored displacement goes to
    // visualDamageOffset instead.
    if (c.mode == visual) {
      EXPECT_EQ(Wheel(car, 0).transform().localPosition(), localPose);
      const Vector3 stored = damage->damagedWheelData[0].wheelPosition - damage->originalWheelData[0].wheelPosition;
      EXPECT_EQ(Wheel(car, 0).visualDamageOffset, stored);
    }
    platform::Destroy(&car->gameObject());
    Steps(1);
  }
}

TEST_F(DamageWheelsTest, PanelsAndLampsReceiveTheirShareByDistance) {
  VEXA_CarController* car = Vehicle([](GameObject& root, VEXA_Damage& damage) {
    // With wheels and meshes switched off, the impact acts on the panels and lamps alone.
    damage.wheelDamage = false;
    damage.meshDeformation = false;
    damage.partDamageRadius = 1.0f;
    damage.lightDamageRadius = 0.75f;
    // The boxes are 1 m wide, so a near face lies 0.5 m before the centre: 1.5 - 0.5 = 1 m from a
    // contact at x = 0, and 3.5 - 0.5 = 3 m for the last.
    for (float x : {0.0f, 1.5f, 3.5f}) {
      GameObject* panel = GameObject::Create("Panel", &root.transform());
      panel->transform().SetLocalPosition({x, 5.0f, 0.0f});
      panel->AddComponent<platform::Rigidbody>();
      panel->AddComponent<platform::ConfigurableJoint>()->SetConnectedBody(root.GetComponent<platform::Rigidbody>());
      auto* box = panel->AddComponent<platform::BoxCollider>();
      box->SetSize({1.0f, 1.0f, 1.0f});
      auto* part = panel->AddComponent<VEXA_DetachablePart>();
      // High enough that no loss here comes near zero, with weighting off so the plain rate of 5
      // per unit shows.
      part->strength = 1000.0f;
      part->useDamageWeighting = false;
      part->isDetachable = false;
      part->partColliders.emplace_back(box);
    }
    for (float x : {0.375f, 0.75f}) {
      GameObject* lamp = GameObject::Create("Lamp", &root.transform());
      lamp->transform().SetLocalPosition({x, 5.0f, 5.0f});
      lamp->AddComponent<VEXA_Light>()->strength = 1000.0f;
    }
  });
  Steps(1);
  VEXA_Damage* damage = DamageOf(car);
  ASSERT_EQ(damage->parts.size(), 3u);
  ASSERT_EQ(damage->lights.size(), 2u);
  // The first panel's box holds the contact; the second's nearest face is
  // exactly 1 m away, the third's 2.5 m.
  damage->ApplyImpact(car->transform().TransformPoint({0.0f, 5.0f, 0.0f}), Vector3::up(), kImpulseM4, true, 0);
  EXPECT_FLOAT_EQ(damage->parts[0]->strength, 1000.0f - 5.0f * 4.0f);
  // A panel exactly at partDamageRadius still takes half: 5 x 2 = 10 of the full 20.
  EXPECT_NEAR(damage->parts[1]->strength, 1000.0f - 5.0f * 2.0f, 1e-2f);
  EXPECT_FLOAT_EQ(damage->parts[2]->strength, 1000.0f);
  // The lamps lie half the lamp reach and exactly the reach from this contact.
  damage->lights[0]->strength = 1000.0f;
  damage->lights[1]->strength = 1000.0f;
  // DamageLight reads contactPointWorld, still the panel contact about 5 m from the lamps. This
  // call must take nothing, since the totals below allow for the second call only.
  damage->DamageLight(4.0f);
  damage->contactPointWorld = car->transform().TransformPoint({0.0f, 5.0f, 5.0f});
  damage->DamageLight(4.0f);
  // At half the reach 3.5 of the 4 units arrive, a loss of 70 that leaves 930. Unlike a panel at
  // its radius, a lamp exactly at its reach loses nothing.
  EXPECT_FLOAT_EQ(damage->lights[0]->strength, 1000.0f - 20.0f * 3.5f);
  EXPECT_FLOAT_EQ(damage->lights[1]->strength, 1000.0f);
}

TEST_F(DamageWheelsTest, SkinnedDentsAreSetUpOnlyAtRunTimeAndNeverOnWheels) {
  platform::Mesh* box = Keep(platform::ProceduralMesh::Box());
  VEXA_CarController* car = Vehicle([box](GameObject& root, VEXA_Damage&) {
    auto* body = GameObject::Create("SkinnedBody", &root.transform())->AddComponent<platform::SkinnedMeshRenderer>();
    body->SetSharedMesh(box);
  });
  Steps(1);
  VEXA_Damage* damage = DamageOf(car);
  VEXA_WheelCollider& wheel = Wheel(car, 0);
  // Added after the vehicle was set up; the collection below is made afresh, so it meets this
  // renderer and has to leave it out.
  if (wheel.wheelModel) {
    auto* onWheel = GameObject::Create("SkinnedHub", wheel.wheelModel.get())->AddComponent<platform::SkinnedMeshRenderer>();
    onWheel->SetSharedMesh(box);
  }
  const auto collected = damage->CollectSkinnedMeshRenderers();
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0]->gameObject().name(), "SkinnedBody");

  // The playing flag belongs to the whole application, so it is saved here and put back after the
  // refusal, or later tests would run with it off.
  const bool wasPlaying = platform::Application::isPlaying();
  platform::Application::SetPlaying(false);
  // Caught by hand so that the message can be compared and the flag restored afterwards.
  try {
    damage->ConfigureSkinnedVertexDamage(collected);
    ADD_FAILURE() << "expected a refusal";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Configure vertex damage only on a runtime vehicle.");
  }
  platform::Application::SetPlaying(wasPlaying);
}

}  // namespace
