// Body tilt: the lean from the body's pitch and yaw rates, the smoothing, the
// refused targets with their warnings, the collider move and the tilt root
// straightened on enable and disable.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_BodyTilt.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/core/vehicle_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using platform::GameObject;
using platform::Vector3;
using QuorvaneGames::VEXA_BodyTilt;
using QuorvaneGames::VEXA_CarController;

// A collider kind the tilt cannot copy.
class OddCollider final : public platform::Collider {
  PLATFORM_TYPE(OddCollider, platform::Collider, "Tests.OddCollider", 0)
 public:
  // No geometry is needed: the test is about the type being unknown to the copying code.
  bool hasShape() const override { return false; }
};

class BodyTiltTest : public core_test::VehicleTest {
 protected:
  // Gravity is off so that the car doesn't fall and the velocities a test sets are not mixed with
  // a drop. The vehicle is registered under its name, so a test with two cars gives the second one
  // another name.
  VEXA_CarController* Spawn(const std::string& name = "TiltCar") {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.bodyTilt = true;
    vehicle_test::RegisterTestVehicle(name, options);
    return vehicle_test::SpawnTestVehicle(name);
  }
  static VEXA_BodyTilt* Tilt(VEXA_CarController* car) {
    return car->gameObject().GetComponentInChildren<VEXA_BodyTilt>(true);
  }
};

TEST_F(BodyTiltTest, TheLeanFollowsPitchAndYawRates) {
  VEXA_CarController* car = Spawn();
  const VEXA_BodyTilt& tilt = *Tilt(car);
  const Vector3 fwd = Vector3::forward();
  struct Case {
    const char* what;
    Vector3 omega, velocity;
    float pitch, roll;  // degrees
  };
  // Pitch leans 17.5 degrees per rad/s: 0.1 gives 1.75, and 0.3 would give 5.25 but is capped at
  // 3.5. Roll depends on the forward speed as well: the same yaw rate gives 1.5 degrees at 20 m/s,
  // half of that at 0.5 m/s, and the opposite sign in reverse.
  const Case cases[] = {
      {"pitch 0.1 rad/s", {0.1f, 0, 0}, {}, 1.75f, 0.0f},
      {"pitch capped at half the limit", {0.3f, 0, 0}, {}, 3.5f, 0.0f},
      {"yaw 0.4 rad/s forward at speed", {0, 0.4f, 0}, {0, 0, 20}, 0.0f, 1.5f},
      {"yaw 0.4 rad/s at 0.5 m/s", {0, 0.4f, 0}, {0, 0, 0.5f}, 0.0f, 0.75f},
      {"yaw 0.4 rad/s reversing", {0, 0.4f, 0}, {0, 0, -20}, 0.0f, -1.5f},
  };
  for (const Case& c : cases) {
    const Vector3 lean = tilt.TargetTilt(c.omega, c.velocity, fwd);
    EXPECT_NEAR(lean.x, c.pitch, 1e-5f) << c.what;
    EXPECT_NEAR(lean.z, c.roll, 1e-5f) << c.what;
  }
}

TEST_F(BodyTiltTest, TheTiltRootLeansOnceAFrameWithOrWithoutSmoothing) {
  VEXA_CarController* car = Spawn();
  VEXA_BodyTilt* tilt = Tilt(car);
  platform::Rigidbody* body = car->Rigid().get();
  for (const float smooth : {0.0f, 10.0f}) {
    SCOPED_TRACE(smooth);
    tilt->tiltSmoothSpeed = smooth;
    // Switching off and on sets the lean back to zero. Without it the second pass would start from
    // the lean the first one left, and the share of a single step could not be checked.
    tilt->SetEnabled(false);
    tilt->SetEnabled(true);
    // The smoothing works on the frame time, so 0.1 s at a speed of 10 makes the exponent exactly
    // -1.
    platform::Time::SetCaptureDeltaTime(0.1f);
    body->SetAngularVelocity({0.1f, 0.4f, 0.0f});
    body->SetVelocity({0, 0, 20});
    Steps(1);
    // The angular velocity is turned into the component's local space, while velocity and forward
    // stay in world space. The target is worked out after the step, from the rates the body has
    // then.
    const Vector3 target = tilt->TargetTilt(tilt->transform().InverseTransformDirection(body->angularVelocity()),
                                            body->velocity(), car->transform().forward());
    // A speed of 0 means no smoothing, so the full target is reached in one step. At 10, a target
    // of 1.75 degrees shows about 1.11 after it.
    const float share = smooth > 0.0f ? 1.0f - std::exp(-1.0f) : 1.0f;  // 63.2 % of a step in 0.1 s at 10/s
    EXPECT_NEAR(tilt->_currentTiltEuler().x, target.x * share, 1e-4f);
    EXPECT_NEAR(tilt->_currentTiltEuler().z, target.z * share, 1e-4f);
    const platform::Quaternion expected =
        platform::Quaternion::Euler(tilt->_currentTiltEuler().x, 0.0f, tilt->_currentTiltEuler().z);
    EXPECT_NEAR(platform::Quaternion::Angle(tilt->_tiltRoot()->localRotation(), expected), 0.0f, 1e-3f);
    EXPECT_EQ(car->transform().Find("Body"), nullptr) << "the body hangs under the tilt root";
  }
  // Disabling and enabling straightens the body at once.
  tilt->SetEnabled(false);
  EXPECT_EQ(tilt->_currentTiltEuler(), Vector3::zero());
  EXPECT_EQ(tilt->_tiltRoot()->localRotation(), platform::Quaternion::identity());
  tilt->SetEnabled(true);
  EXPECT_EQ(tilt->_tiltRoot()->localRotation(), platform::Quaternion::identity());
}

TEST_F(BodyTiltTest, TargetsThatWouldChangeThePhysicsAreRefusedWithTheirReason) {
  VEXA_CarController* car = Spawn();
  // This car lends its body as a foreign target. It has a tilt component too, which runs in the
  // same step.
  VEXA_CarController* other = Spawn("OtherCar");
  VEXA_BodyTilt* tilt = Tilt(car);
  platform::Transform& root = car->transform();
  platform::Transform* aeroObject = &car->gameObject().GetComponentInChildren<QuorvaneGames::VEXA_AeroDynamics>(true)->transform();
  struct Case {
    platform::Transform* target;
    std::string reason;
  };
  const Case cases[] = {
      {root.Find("Wheel_FL"), "it holds wheel colliders, and leaning them would change the physics."},
      {&root, "it is the vehicle itself."},
      {other->transform().Find("Body"), "it is not part of this vehicle."},
      {&tilt->transform(), "it holds the Body Tilt component."},
      {aeroObject, "it holds the vehicle's center of mass, and leaning it would change the physics."},
  };
  // Looked up before the step, because afterwards the body hangs under the tilt root and is no
  // longer found from the car's root.
  platform::Transform* body = root.Find("Body");
  tilt->tiltTargets = {body, body};  // listed twice: moves once, logs nothing
  // The refused targets join the valid one in a single list, so the test also shows that a bad
  // entry doesn't keep the body from moving.
  for (const Case& c : cases) tilt->tiltTargets.emplace_back(c.target);
  platform_test::LogCapture log;
  Steps(1);
  EXPECT_EQ(body->parent(), tilt->_tiltRoot());
  // One warning for each refused target and none for the repeated body. The prefix names no car,
  // so a warning from the second car would break the count as well.
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA_BodyTilt on "), std::size(cases));
  for (const Case& c : cases) {
    const std::string line = "VEXA_BodyTilt on " + car->gameObject().name() + ": \"" + c.target->gameObject().name() +
                             "\" can't lean, because " + c.reason + " It stays where it is.";
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning, line)) << line;
    EXPECT_NE(c.target->parent(), tilt->_tiltRoot());
  }
}

TEST_F(BodyTiltTest, TheBodysCollidersMoveOutOfTheLeanWithEveryProperty) {
  VEXA_CarController* car = Spawn();
  VEXA_BodyTilt* tilt = Tilt(car);
  platform::Transform* body = car->transform().Find("Body");
  // Each collider gets its own object, whose name later finds the copy as name plus "_Collider".
  // The offset and the uneven scale make a copy that loses its pose or size stand out.
  auto add = [&](const char* name) {
    GameObject* g = GameObject::Create(name, body);
    g->transform().SetLocalPosition({0.2f, 0.1f, 0.3f});
    g->transform().SetLocalScale({1.0f, 2.0f, 1.0f});
    return g;
  };
  auto* box = add("Box")->AddComponent<platform::BoxCollider>();
  box->SetSize({0.5f, 0.2f, 0.4f});
  box->SetCenter({0.0f, 0.1f, 0.0f});
  // From here on the less common properties are set, each matched by a check on the copy, so one
  // left out of the copying shows up by itself.
  box->SetContactOffset(0.03f);
  box->SetProvidesContacts(true);
  box->SetExcludeLayers(1 << 9);
  box->SetIncludeLayers(1 << 10);
  box->SetLayerOverridePriority(4);
  box->SetIsTrigger(true);
  auto* sphere = add("Sphere")->AddComponent<platform::SphereCollider>();
  sphere->SetRadius(0.3f);
  auto* capsule = add("Capsule")->AddComponent<platform::CapsuleCollider>();
  capsule->SetRadius(0.2f);
  capsule->SetHeight(1.1f);
  capsule->SetDirection(2);
  // The test owns the mesh and the colliders hold a plain pointer to it, so it has to outlive the
  // steps below.
  std::unique_ptr<platform::Mesh> cube = platform::ProceduralMesh::Box();
  auto* mesh = add("Mesh")->AddComponent<platform::MeshCollider>();
  mesh->SetSharedMesh(cube.get());
  mesh->SetConvex(true);
  mesh->SetCookingOptions(platform::MeshColliderCookingOptions::WeldColocatedVertices);
  add("Odd")->AddComponent<OddCollider>();
  // A collider below a rigidbody of its own belongs to that body and not to the car, so it must
  // not be moved. Kinematic keeps the panel from drifting under the physics.
  GameObject* panel = add("Panel");
  panel->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
  panel->AddComponent<platform::BoxCollider>();

  platform_test::LogCapture log;
  // The colliders are moved in the first step, so everything above has to be in place before it.
  Steps(1);
  platform::Transform* container = tilt->transform().Find("Body_Colliders");
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(body->gameObject().GetComponentsInChildren<platform::BoxCollider>(true).size(), 1u) << "the panel's stays";
  // The originals must be gone from the body, or the car would collide with both the copy and a
  // leaning original.
  EXPECT_EQ(body->gameObject().GetComponentsInChildren<platform::SphereCollider>(true).size(), 0u);
  EXPECT_NE(body->Find("Odd")->gameObject().GetComponent<OddCollider>(), nullptr);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "[CarTilt] Unsupported collider type 'OddCollider' on 'Odd'. It stays where it is and "
                           "leans with the body."));

  const auto* boxCopy = container->Find("Box_Collider")->gameObject().GetComponent<platform::BoxCollider>();
  ASSERT_NE(boxCopy, nullptr);
  EXPECT_EQ(boxCopy->size(), Vector3(0.5f, 0.2f, 0.4f));
  EXPECT_EQ(boxCopy->center(), Vector3(0.0f, 0.1f, 0.0f));
  EXPECT_EQ(boxCopy->contactOffset(), 0.03f);
  EXPECT_TRUE(boxCopy->providesContacts());
  EXPECT_EQ(boxCopy->excludeLayers().value, 1 << 9);
  EXPECT_EQ(boxCopy->includeLayers().value, 1 << 10);
  EXPECT_EQ(boxCopy->layerOverridePriority(), 4);
  EXPECT_TRUE(boxCopy->isTrigger());
  // The copy has a different parent, so its world scale is compared: it must still be the (1, 2,
  // 1) of the original.
  EXPECT_NEAR((boxCopy->transform().lossyScale() - Vector3(1.0f, 2.0f, 1.0f)).magnitude(), 0.0f, 1e-5f);
  EXPECT_EQ(container->Find("Sphere_Collider")->gameObject().GetComponent<platform::SphereCollider>()->radius(), 0.3f);
  const auto* capsuleCopy = container->Find("Capsule_Collider")->gameObject().GetComponent<platform::CapsuleCollider>();
  EXPECT_EQ(capsuleCopy->height(), 1.1f);
  EXPECT_EQ(capsuleCopy->direction(), 2);
  const auto* meshCopy = container->Find("Mesh_Collider")->gameObject().GetComponent<platform::MeshCollider>();
  // The copy shares the same mesh object and does not clone it.
  EXPECT_EQ(meshCopy->sharedMesh(), cube.get());
  EXPECT_TRUE(meshCopy->convex());
  EXPECT_EQ(meshCopy->cookingOptions(), platform::MeshColliderCookingOptions::WeldColocatedVertices);

  // The moved colliders keep still on the car while the body leans.
  using platform::Quaternion;
  // Taken relative to the car, because the spin set below turns the whole car too and a world
  // rotation would change with it.
  const Quaternion before = Quaternion::Inverse(car->transform().rotation()) * boxCopy->transform().rotation();
  car->Rigid()->SetAngularVelocity({0.2f, 0.0f, 0.0f});
  Steps(5);
  // Proves that the body did lean; without this the comparison below would pass even if nothing
  // had moved.
  EXPECT_GT(Quaternion::Angle(tilt->_tiltRoot()->localRotation(), Quaternion::identity()), 0.1f);
  const Quaternion after = Quaternion::Inverse(car->transform().rotation()) * boxCopy->transform().rotation();
  EXPECT_LT(Quaternion::Angle(before, after), 1e-3f);
}

}  // namespace
