// Joints under the fixed step: break thresholds at two steps for axis-aligned
// and diagonal loads, limited and locked axes, fixed joints between bodies,
// and joints whose bodies go away.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/fixed_joint.h"
#include "vexa/platform/physics/physics_world.h"
#include "tests/platform/physics_scene.h"
#include "tests/support/log_capture.h"

namespace {

using namespace platform;
using platform_test::Kind;

class BreakListener : public Behaviour {
  PLATFORM_TYPE(BreakListener, Behaviour, "Tests.BreakListener", 0)
 public:
  std::vector<float> forces;

 protected:
  void OnJointBreak(float force) override { forces.push_back(force); }
};

class PhysicsJoints : public platform_test::PhysicsTest {
 protected:
  // A 1 kg box at the origin, no gravity unless set.
  Rigidbody* Weight(const Vector3& at = Vector3::zero(), const std::string& name = "Weight") {
    Rigidbody* body = Body(Kind::Box, at, name);
    body->SetMass(1.0f);
    return body;
  }
  static ConfigurableJoint* Lock(GameObject& g) {
    auto* j = g.AddComponent<ConfigurableJoint>();
    for (auto set : {&ConfigurableJoint::SetXMotion, &ConfigurableJoint::SetYMotion, &ConfigurableJoint::SetZMotion,
                     &ConfigurableJoint::SetAngularXMotion, &ConfigurableJoint::SetAngularYMotion,
                     &ConfigurableJoint::SetAngularZMotion})
      (j->*set)(ConfigurableJointMotion::Locked);
    return j;
  }
};

// A weight held to the world at its centre under a steady load of m·g: the
// joint breaks when its break force is just below the load and holds when it
// is just above, whatever the step and the direction of the load (a
// per-axis impulse threshold would miss the diagonal load).
TEST_F(PhysicsJoints, BreaksJustAboveItsBreakForceForAxisAndDiagonalLoads) {
  struct Case {
    float dt;
    Vector3 direction;
    const char* name;
  };
  const Vector3 diagonal = Vector3(1, -1, 1).normalized();
  const Case cases[] = {{0.02f, Vector3::down(), "down, 0.02 s"},
                        {0.01f, Vector3::down(), "down, 0.01 s"},
                        {0.02f, diagonal, "diagonal, 0.02 s"},
                        {0.01f, diagonal, "diagonal, 0.01 s"}};
  const float load = 9.81f;  // N on 1 kg
  for (const Case& c : cases) {
    for (float factor : {0.98f, 1.02f}) {
      SCOPED_TRACE(std::string(c.name) + (factor < 1.0f ? ", below the load" : ", above the load"));
      Fresh(c.dt);
      Physics::SetGravity(c.direction * load);
      Rigidbody* weight = Weight();
      auto* listener = weight->gameObject().AddComponent<BreakListener>();
      ConfigurableJoint* joint = Lock(weight->gameObject());
      joint->SetBreakForce(factor * load);
      Ref<ConfigurableJoint> ref = joint;
      Steps(static_cast<int>(std::lround(1.0f / c.dt)));
      if (factor < 1.0f) {
        ASSERT_EQ(listener->forces.size(), 1u);
        EXPECT_NEAR(listener->forces[0], load, 0.01f * load);
        EXPECT_FALSE(ref);  // removed at the end of the breaking frame
        EXPECT_GT(weight->position().magnitude(), 0.5f);  // falls once free
      } else {
        EXPECT_TRUE(listener->forces.empty());
        ASSERT_TRUE(ref);
        EXPECT_NEAR(joint->currentForce().magnitude(), load, 0.005f * load);
        EXPECT_LT(weight->position().magnitude(), 0.01f);
      }
    }
  }
}

// The torque about the anchor: a weight hanging 1 m beside its anchor, all
// six axes locked, loads the joint with m·g·1 m.
TEST_F(PhysicsJoints, BreaksOnTorqueAboutTheAnchor) {
  for (float factor : {0.95f, 1.05f}) {
    SCOPED_TRACE(factor);
    Fresh();
    Rigidbody* weight = Weight();
    ConfigurableJoint* joint = Lock(weight->gameObject());
    joint->SetAnchor({-1, 0, 0});
    joint->SetBreakTorque(factor * 9.81f);
    Ref<ConfigurableJoint> ref = joint;
    Steps(50);
    EXPECT_EQ(static_cast<bool>(ref), factor > 1.0f);
    if (ref) {
      EXPECT_NEAR(joint->currentTorque().magnitude(), 9.81f, 0.05f);
    }
  }
}

TEST_F(PhysicsJoints, LimitedLinearAxisStopsAtItsLimitAndLockedOnesHold) {
  Rigidbody* weight = Weight({0, 2, 0});
  ConfigurableJoint* joint = Lock(weight->gameObject());
  joint->SetYMotion(ConfigurableJointMotion::Limited);
  joint->SetLinearLimit({0.3f, 0.0f, 0.0f});
  weight->SetVelocity({1, 0, 0.5f});  // x and z are locked: no drift
  Steps(100);
  EXPECT_NEAR(weight->position().y, 1.7f, 0.005f);
  EXPECT_NEAR(weight->position().x, 0.0f, 0.002f);
  EXPECT_NEAR(weight->position().z, 0.0f, 0.002f);
  EXPECT_NEAR(weight->velocity().magnitude(), 0.0f, 0.01f);
  EXPECT_LT(Quaternion::Angle(weight->rotation(), Quaternion::identity()), 0.2f);
}

// A weight 1 m in front of its anchor swings down about the joint's x axis,
// which turns it by a positive angle, until the high limit stops it.
TEST_F(PhysicsJoints, LimitedAngularAxisStopsAtItsLimit) {
  for (float high : {30.0f, 60.0f}) {
    SCOPED_TRACE(high);
    Fresh();
    Rigidbody* weight = Weight({0, 0, 1});
    ConfigurableJoint* joint = Lock(weight->gameObject());
    joint->SetAnchor({0, 0, -1});
    joint->SetAngularXMotion(ConfigurableJointMotion::Limited);
    joint->SetLowAngularXLimit({-20.0f, 0.0f, 0.0f});
    joint->SetHighAngularXLimit({high, 0.0f, 0.0f});
    Steps(150);
    float angle = 0.0f;
    Vector3 axis;
    weight->rotation().ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, high, 0.5f);
    EXPECT_GT(axis.x, 0.999f) << axis.x << " " << axis.y << " " << axis.z << " angle " << angle;
    // The weight turned about the anchor, which stayed put.
    const Vector3 anchor = weight->transform().TransformPoint({0, 0, -1});
    EXPECT_LT(anchor.magnitude(), 0.005f);
  }
}

// A joint with every axis free holds nothing: its body turns exactly through
// the pose where the middle angle of the joint's Euler order is 90 degrees
// (the parallel axes there once divided by zero), and an axis locked later
// holds again.
TEST_F(PhysicsJoints, AnAllFreeJointLetsItsBodyTurnAnyWay) {
  Rigidbody* weight = Weight({0, 0, 1});
  auto* joint = weight->gameObject().AddComponent<ConfigurableJoint>();
  Steps(1);
  for (float yaw : {90.0f, -90.0f, 180.0f}) {
    SCOPED_TRACE(yaw);
    const Quaternion turned = Quaternion::Euler(0.0f, yaw, 0.0f);
    weight->SetRotation(turned);
    weight->transform().SetRotation(turned);
    weight->SetVelocity({1.0f, 0.0f, 0.0f});
    Steps(2);
    EXPECT_LT(Quaternion::Angle(weight->rotation(), turned), 0.01f);
    EXPECT_NEAR(weight->velocity().x, 1.0f, 1e-4f);
  }
  // Locked along x, it is held at its rest place again.
  joint->SetXMotion(ConfigurableJointMotion::Locked);
  Steps(50);
  EXPECT_NEAR(weight->position().x, 0.0f, 0.01f);
  EXPECT_NEAR(weight->velocity().x, 0.0f, 0.05f);
}

// Drives pull a free axis to its target; a soft limit lets the load through
// by load / spring past the limit.
TEST_F(PhysicsJoints, DrivesReachTheirTargetsAndSoftLimitsGive) {
  Physics::SetGravity(Vector3::zero());
  Rigidbody* slider = Weight({0, 0, 0}, "Slider");
  ConfigurableJoint* joint = Lock(slider->gameObject());
  joint->SetYMotion(ConfigurableJointMotion::Free);
  joint->SetAngularXMotion(ConfigurableJointMotion::Free);
  joint->SetYDrive({400.0f, 40.0f, 1000.0f});
  joint->SetAngularXDrive({50.0f, 5.0f, 1000.0f});
  joint->SetTargetPosition({0, 0.5f, 0});
  joint->SetTargetRotation(Quaternion::AngleAxis(20.0f, Vector3::right()));
  Steps(150);
  EXPECT_NEAR(slider->position().y, 0.5f, 0.005f);
  float angle = 0.0f;
  Vector3 axis;
  slider->rotation().ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 20.0f, 0.3f);
  EXPECT_GT(axis.x, 0.999f);

  Fresh();
  Rigidbody* hanging = Weight({0, 0, 0}, "Hanging");
  ConfigurableJoint* soft = Lock(hanging->gameObject());
  soft->SetYMotion(ConfigurableJointMotion::Limited);
  soft->SetLinearLimit({0.2f, 0.0f, 0.0f});
  soft->SetLinearLimitSpring({500.0f, 40.0f});
  Steps(150);
  EXPECT_NEAR(hanging->position().y, -0.2f - 9.81f / 500.0f, 0.002f);
}

// Locked joints hold compact bodies on long arms: a 1 kg box of `size` held
// `arm` metres beside its centre by a fixed joint or by a configurable joint
// with all six axes locked: a joint on the box to the world, one on the box
// to the end of a 50 kg beam fixed to the world, or one on the beam to the
// box. The rows run from a 1 m box on a 1 m arm (mass x arm^2 / inertia = 6)
// to a 0.2 m box on a 2 m arm (600), at both steps. At 0.8 of the break
// torque the box stays within 1 mm of its pose for 3 s with no break, and the
// torque the joint reports while the box is awake stays within 10 % of the
// static torque m·g·arm in every step; at 1.2 of the break torque, or of the
// break force, it breaks in the first step.
TEST_F(PhysicsJoints, LockedJointsHoldCompactBodiesOnLongArms) {
  struct Case {
    float size;  // m, the box's side
    float arm;   // m, from the anchor to the box's centre
  };
  const Case cases[] = {{1.0f, 1.0f}, {1.0f, 2.0f}, {0.5f, 2.0f}, {0.2f, 1.0f}, {0.2f, 2.0f}};
  enum class Holder { World, BeamByTheBoxsJoint, BeamByItsOwnJoint };
  enum class Load { HeldAtPointEight, TorqueAtOnePointTwo, ForceAtOnePointTwo };
  const char* const holderNames[] = {"box to the world", "box to a beam", "beam to the box"};
  const float weightForce = 9.81f;  // N on 1 kg
  for (const Case& c : cases) {
    for (float dt : {0.02f, 0.01f}) {
      for (bool fixed : {true, false}) {
        for (Holder holder : {Holder::World, Holder::BeamByTheBoxsJoint, Holder::BeamByItsOwnJoint}) {
          for (Load load : {Load::HeldAtPointEight, Load::TorqueAtOnePointTwo, Load::ForceAtOnePointTwo}) {
            SCOPED_TRACE(std::to_string(c.size) + " m box on a " + std::to_string(c.arm) + " m arm (ratio " +
                         std::to_string(6.0f * c.arm * c.arm / (c.size * c.size)) + "), " + std::to_string(dt) +
                         " s, " + (fixed ? "fixed joint, " : "locked configurable joint, ") +
                         holderNames[static_cast<int>(holder)] + ", load case " +
                         std::to_string(static_cast<int>(load)));
            Fresh(dt);
            Rigidbody* beam = nullptr;
            if (holder != Holder::World) {
              beam = Weight({-c.arm - 1.0f, 0, 0}, "Beam");
              beam->SetMass(50.0f);
              beam->GetComponent<BoxCollider>()->SetSize({2.0f, 0.2f, 0.2f});
              beam->gameObject().AddComponent<FixedJoint>();
            }
            Rigidbody* weight = Weight();
            weight->GetComponent<BoxCollider>()->SetSize(Vector3::one() * c.size);
            GameObject& holds = holder == Holder::BeamByItsOwnJoint ? beam->gameObject() : weight->gameObject();
            Joint* joint = fixed ? static_cast<Joint*>(holds.AddComponent<FixedJoint>()) : Lock(holds);
            if (holder == Holder::BeamByItsOwnJoint) {
              joint->SetAnchor({1.0f, 0, 0});  // the beam's end
              joint->SetConnectedBody(weight);
            } else {
              joint->SetAnchor({-c.arm, 0, 0});
              joint->SetConnectedBody(beam);
            }
            const float staticTorque = weightForce * c.arm;
            switch (load) {
              case Load::HeldAtPointEight: joint->SetBreakTorque(staticTorque / 0.8f); break;
              case Load::TorqueAtOnePointTwo: joint->SetBreakTorque(staticTorque / 1.2f); break;
              case Load::ForceAtOnePointTwo: joint->SetBreakForce(weightForce / 1.2f); break;
            }
            Ref<Joint> ref = joint;
            if (load != Load::HeldAtPointEight) {
              Steps(1);
              EXPECT_FALSE(ref);
              continue;
            }
            float worstSag = 0.0f;
            float worstTorque = 0.0f;  // the largest share off the static torque
            const int steps = static_cast<int>(std::lround(3.0f / dt));
            for (int i = 0; i < steps && ref; ++i) {
              Steps(1);
              if (!ref) break;
              worstSag = std::max(worstSag, weight->position().magnitude());
              if (!weight->IsSleeping())
                worstTorque =
                    std::max(worstTorque, std::fabs(joint->currentTorque().magnitude() / staticTorque - 1.0f));
            }
            EXPECT_TRUE(ref) << "broke below its break torque";
            if (!ref) continue;
            EXPECT_LT(worstSag, 0.001f);
            EXPECT_LT(worstTorque, 0.1f);
            EXPECT_LT(Quaternion::Angle(weight->rotation(), Quaternion::identity()), 0.06f);
          }
        }
      }
    }
  }
}

// A fixed joint between two bodies: the pushed and turned one carries the
// other along and they keep their relative pose.
TEST_F(PhysicsJoints, FixedJointCarriesItsConnectedBody) {
  Physics::SetGravity(Vector3::zero());
  Rigidbody* a = Weight({0, 0, 0}, "A");
  Rigidbody* b = Weight({1.5f, 0, 0}, "B");
  b->transform().SetRotation(Quaternion::Euler(0, 30, 0));
  auto* fixed = b->gameObject().AddComponent<FixedJoint>();
  fixed->SetConnectedBody(a);
  const Vector3 offset = b->transform().position() - a->transform().position();
  const Quaternion relative = b->transform().rotation();
  for (int i = 0; i < 50; ++i) {
    a->AddForce({20, 0, 0});
    a->AddTorque({0, 0.5f, 0});
    Steps(1);
  }
  EXPECT_GT(b->velocity().x, 5.0f);
  EXPECT_GT(a->angularVelocity().y, 0.2f);
  EXPECT_LT((Quaternion::Inverse(a->rotation()) * (b->position() - a->position()) - offset).magnitude(), 0.005f);
  EXPECT_LT(Quaternion::Angle(Quaternion::Inverse(a->rotation()) * b->rotation(), relative), 0.5f);
}

// Destroying or disabling a body of a joint lets the other go; re-enabling
// it takes the joint up again; connecting to a body later re-takes the rest
// pose there.
TEST_F(PhysicsJoints, JointFollowsItsBodiesComingAndGoing) {
  Rigidbody* anchor = Weight({0, 0, 0}, "Anchor");
  anchor->SetIsKinematic(true);
  Rigidbody* weight = Weight({0, -1.5f, 0}, "Weight");
  ConfigurableJoint* joint = Lock(weight->gameObject());
  joint->SetConnectedBody(anchor);
  Steps(25);
  EXPECT_NEAR(weight->position().y, -1.5f, 0.005f);
  anchor->gameObject().SetActive(false);
  Steps(25);
  EXPECT_LT(weight->position().y, -1.9f);  // falling: nothing holds it
  anchor->gameObject().SetActive(true);
  const float caught = weight->position().y;
  Steps(25);
  // Held again where the rest pose says: 1.5 m below the anchor.
  EXPECT_NEAR(weight->position().y, -1.5f, 0.05f);
  EXPECT_LT(caught, -1.9f);
  runtime_->Destroy(&anchor->gameObject());
  Steps(25);
  EXPECT_LT(weight->position().y, -2.0f);
  EXPECT_TRUE(joint->connectedBody() == nullptr);

  // A joint on an object without a body says so once and does nothing.
  platform_test::LogCapture log;
  GameObject* loose = GameObject::Create("Loose");
  loose->AddComponent<FixedJoint>()->SetConnectedBody(weight);
  Steps(5);
  EXPECT_EQ(log.Count(LogKind::Error, "needs a Rigidbody"), 1u);
}

}  // namespace
