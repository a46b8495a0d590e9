// The open chassis rig's per-frame pose on the generated open-chassis demo
// car. Each case binds the rig, then places the simulated hubs by hand and
// calls the pose directly with a known frame time.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoOpenChassis.h"
#include "vexa/effects/VEXA_OpenChassisRig.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using platform::GameObject;
using platform::Quaternion;
using platform::Transform;
using platform::Vector3;
using QuorvaneGames::VEXA_OpenChassisRig;
using QuorvaneGames::VEXA_WheelCollider;


// Builds a demo car, lets its rig bind in one frame, then disables the rig so that a case can pose
// it by calling Pose directly. A case writes the inputs by hand (hub positions, axle steering,
// wheel speeds, brake inputs), then reads back part transforms, rig state and error figures. The
// car stands offset and yawed 25 degrees, so the helpers convert positions and rotations to the
// root's frame before they are compared. SetUp builds with the driveshaft on; one case builds a
// second car without it, and two cases enable the rig again to let frames pose it.
class OpenChassisPoseTest : public platform_test::RuntimeTest {
 protected:
  void SetUp() override { Build(true); }
  void Build(bool driveshaft) {
    QuorvaneGames::VEXA_DemoCarOptions options;
    options.audio = false;
    options.useGravity = false;
    QuorvaneGames::VEXA_DemoOpenChassis::Register("OpenChassisPoseTest", {}, options, {},
                                                  [](GameObject& root) { root.SetActive(false); });
    car = platform::Instantiate(*platform::Resources::LoadTemplate("OpenChassisPoseTest"), {2.0f, 0.5f, -1.0f},
                                Quaternion::Euler(0.0f, 25.0f, 0.0f));
    // The root is still inactive here, so the driveshaft switch is set before the rig wakes and
    // binds.
    car->GetComponent<VEXA_OpenChassisRig>()->mechanisms.driveshaft = driveshaft;
    car->SetActive(true);
    rt().RunFrames(1);
    rig = car->GetComponent<VEXA_OpenChassisRig>();
    ASSERT_TRUE(rig->state().bound) << rig->ValidationError();
    rig->SetEnabled(false);  // the cases pose by hand
    for (int w = 0; w < 4; ++w) SetHub(w, 0.0f);
    Axle().steerAngle = 0.0f;
    Axle().steerMultiplier = 1.0f;
  }
  VEXA_WheelCollider& Wheel(int w) { return *rig->wheels[static_cast<std::size_t>(w)]; }
  QuorvaneGames::VEXA_Axle& Axle() { return *rig->frontAxle; }
  Transform& Part(const std::string& name) { return *car->transform().FindDeep(name); }
  // Puts wheel w's simulated hub `lift` m above its neutral centre, not spinning.
  void SetHub(int w, float lift) {
    const Vector3 local = VEXA_OpenChassisRig::RestHub(rig->geometry, w) + Vector3(0.0f, lift, 0.0f);
    VEXA_WheelCollider& wheel = Wheel(w);
    // The published hub is in the wheel collider's own space, so the root-space target goes
    // through world space to get there.
    wheel.published.hubLocal = wheel.transform().InverseTransformPoint(car->transform().TransformPoint(local));
    wheel.published.grounded = false;
    wheel._filteredRpm = 0.0f;
    wheel.solverSteerDeg = 0.0f;
  }
  Vector3 RootPoint(const Transform& t) const { return car->transform().InverseTransformPoint(t.position()); }
  // The part's rotation in the root frame relative to its rest rotation.
  Quaternion Delta(Transform& part) const {
    // The lookup throws for a part without an entry in restRotations, so this works only on parts
    // whose rest the rig has recorded. Multiplying by the inverse rest on the right leaves the
    // turn in root axes, and identity at rest.
    const Quaternion rest = rig->state().restRotations.at(platform::Ref<Transform>(&part));
    return Quaternion::Inverse(car->transform().rotation()) * part.rotation() * Quaternion::Inverse(rest);
  }
  static float AngleAbout(Quaternion q, Vector3 axis) {
    // Signed angle of a rotation assumed to be about `axis`.
    const float s = q.x * axis.x + q.y * axis.y + q.z * axis.z;
    // The sign of the quaternion matters: q and -q are the same rotation, but a 20 degree turn
    // given as -q reads as -340.
    return 2.0f * std::atan2(s, q.w) * platform::Mathf::Rad2Deg;
  }
  GameObject* car = nullptr;
  VEXA_OpenChassisRig* rig = nullptr;
};

void ExpectNear(Vector3 a, Vector3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(OpenChassisPoseTest, StraightAheadAtRestIsNeutral) {
  rig->Pose(0.02f);
  ASSERT_TRUE(rig->PoseValid()) << rig->ValidationError();
  EXPECT_EQ(rig->ValidationError(), "");
  const VEXA_OpenChassisRig::Geometry& g = rig->geometry;
  ExpectNear(RootPoint(Part("OC_Rack")), g.frontAxleCenter + g.rackOrigin, 1e-5f);
  // The absolute dot treats q and -q as equal. A value above 0.99999 means within about half a
  // degree.
  EXPECT_GT(std::abs(Quaternion::Dot(Delta(Part("OC_Knuckle_FL")), Quaternion::identity())), 0.99999f);
  EXPECT_GT(std::abs(Quaternion::Dot(Delta(Part("OC_Knuckle_FR")), Quaternion::identity())), 0.99999f);
  EXPECT_NEAR(rig->MaximumHubError(), 0.0f, 1e-4f);
  EXPECT_NEAR(rig->MaximumHeadingError(), 0.0f, 1e-3f);
  EXPECT_NEAR(rig->MaximumJointError(), 0.0f, 1e-4f);
}

TEST_F(OpenChassisPoseTest, SteeringMovesTheRackAndYawsBothKnuckles) {
  Axle().steerAngle = 20.0f;
  rig->Pose(0.02f);
  ASSERT_TRUE(rig->PoseValid()) << rig->ValidationError();
  const VEXA_OpenChassisRig::Geometry& g = rig->geometry;
  EXPECT_NEAR(RootPoint(Part("OC_Rack")).x - (g.frontAxleCenter.x + g.rackOrigin.x), -0.0645f, 5e-4f);
  // Index 1 is the right wheel, the inner one at a positive angle, so it yaws 21.45 degrees
  // against 18.90 on the left.
  EXPECT_NEAR(rig->state().frontAngles[1] * platform::Mathf::Rad2Deg, 21.45f, 0.05f);
  EXPECT_NEAR(rig->state().frontAngles[0] * platform::Mathf::Rad2Deg, 18.90f, 0.05f);
  EXPECT_NEAR(AngleAbout(Delta(Part("OC_Knuckle_FR")), Vector3::up()), 21.45f, 0.05f);
  EXPECT_NEAR(AngleAbout(Delta(Part("OC_Knuckle_FL")), Vector3::up()), 18.90f, 0.05f);
  // The column turns by the rack travel over the pinion radius, in radians.
  const float rack = RootPoint(Part("OC_Rack")).x - (g.frontAxleCenter.x + g.rackOrigin.x);
  Transform& segment = Part("OC_ColumnSpin_0");
  // Taking the rest rotation out on the left leaves the turn in the segment's own axes, where it
  // is measured about columnAxis.
  const Quaternion turn = Quaternion::Inverse(rig->state().columnRest[0]) * segment.localRotation();
  EXPECT_NEAR(AngleAbout(turn, g.columnAxis.normalized()), rack / g.pinionRadius * platform::Mathf::Rad2Deg, 0.05f);
  // The simulated steering is 0, so the heading error is the larger knuckle yaw.
  EXPECT_NEAR(rig->MaximumHeadingError(), 21.45f, 0.05f);
}

TEST_F(OpenChassisPoseTest, TravelIsClampedToTheCompressionLimit) {
  SetHub(3, 0.1f);
  rig->Pose(0.02f);
  ASSERT_TRUE(rig->PoseValid());
  // The hub sits 0.1 m up, the pose follows only to the 0.08 m limit, and the remaining 0.02 m is
  // reported as hub error. The w component holds wheel 3.
  EXPECT_NEAR(rig->Travel().w, 0.08f, 1e-5f);
  EXPECT_NEAR(rig->MaximumHubError(), 0.02f, 1e-4f);
}

TEST_F(OpenChassisPoseTest, RearTravelsRollTheAxleAndEveryWheelKeepsItsSpin) {
  SetHub(2, -0.04f);
  SetHub(3, 0.04f);
  // Four different angles would reveal a mix-up between wheels. At 301 degrees the quaternion's w
  // is negative, so the checks below compare absolute dots.
  std::vector<float> spins{11.0f, 73.0f, 140.0f, 301.0f};
  for (int w = 0; w < 4; ++w) {
    // The model's rotation is the wheel's alignment with the spin applied inside it, so Pose has
    // to separate the two to recover the spin.
    Wheel(w).wheelModel->SetRotation(Wheel(w).GetAlignmentRotation() *
                                     Quaternion::AngleAxis(spins[static_cast<std::size_t>(w)], Vector3::right()));
  }
  rig->Pose(0.02f);
  ASSERT_TRUE(rig->PoseValid()) << rig->ValidationError();
  // The rear hubs are 0.08 m apart in height over a track of 1.65 m, so the axle rolls by
  // asin(0.0485) = 2.78 degrees while its centre stays at 0.36 m.
  const float roll = std::asin(0.08f / 1.65f) * platform::Mathf::Rad2Deg;
  EXPECT_NEAR(roll, 2.78f, 0.005f);
  EXPECT_NEAR(AngleAbout(Delta(Part("OC_RearAxle")), Vector3::forward()), roll, 0.01f);
  EXPECT_NEAR(RootPoint(Part("OC_RearAxle")).y, 0.36f, 1e-5f);
  EXPECT_NEAR(RootPoint(*Wheel(3).wheelModel).y, 0.40f, 1e-4f);
  EXPECT_NEAR(RootPoint(*Wheel(2).wheelModel).y, 0.32f, 1e-4f);
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    const Quaternion carried = rig->state().spins[static_cast<std::size_t>(w)];
    EXPECT_GT(std::abs(Quaternion::Dot(carried, Quaternion::AngleAxis(spins[static_cast<std::size_t>(w)], Vector3::right()))),
              0.9999f);
    // The model's root-frame rotation ends with that spin.
    const Quaternion body = w < 2 ? Quaternion::identity() : Quaternion::AngleAxis(w == 2 || w == 3 ? roll : 0.0f, Vector3::forward());
    const Quaternion expected = car->transform().rotation() * body * carried;
    EXPECT_GT(std::abs(Quaternion::Dot(Wheel(w).wheelModel->rotation(), expected)), 0.9999f);
  }
}

TEST_F(OpenChassisPoseTest, BrakesCloseThePads) {
  struct Case {
    float brake, handbrake, front, rear;
  };
  // The front pads follow the brake alone, and the rear pads take the larger of brake and
  // handbrake: 0.3 and 0.8 give 0.3 in front and 0.8 behind.
  const Case cases[] = {{0.6f, 0.2f, 0.6f, 0.6f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.3f, 0.8f, 0.3f, 0.8f}};
  auto& controller = *car->GetComponent<QuorvaneGames::VEXA_CarController>();
  const VEXA_OpenChassisRig::State& s = rig->state();
  const float travel = rig->geometry.padTravel;
  const Vector3 axis = rig->geometry.padAxis.normalized();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brake);
    controller.brakeInput_P = c.brake;
    controller.handbrakeInput_P = c.handbrake;
    rig->Pose(0.02f);
    ASSERT_TRUE(rig->PoseValid());
    for (std::size_t w = 0; w < 4; ++w) {
      const float v = w < 2 ? c.front : c.rear;
      // The two pads move in opposite directions. The offset counts from the stored rest position,
      // so one case does not add to the next.
      ExpectNear(s.pads[w][0]->localPosition(), s.padRest[w][0] - axis * (v * travel), 1e-6f);
      ExpectNear(s.pads[w][1]->localPosition(), s.padRest[w][1] + axis * (v * travel), 1e-6f);
    }
  }
}

TEST_F(OpenChassisPoseTest, PropShaftSpinsWithTheRearWheels) {
  rig->Pose(0.02f);
  const float before = rig->state().propSpin;
  for (int w : {2, 3}) Wheel(w)._filteredRpm = 600.0f;
  rig->Pose(0.02f);
  ASSERT_TRUE(rig->PoseValid());
  // At 600 rpm a wheel turns 72 degrees in 0.02 s, and 266.4 / 72 gives 3.7 shaft turns per wheel
  // turn.
  EXPECT_NEAR(rig->state().propSpin, before + 266.4f, 0.01f);

  // With the driveshaft off the wheel speed is never read: a NaN there does not fail.
  Build(false);
  VEXA_OpenChassisRig* second = rig;
  for (int w : {2, 3}) second->wheels[static_cast<std::size_t>(w)]->_filteredRpm = std::nanf("");
  const float spin = second->state().propSpin;
  second->Pose(0.02f);
  EXPECT_TRUE(second->PoseValid()) << second->ValidationError();
  EXPECT_EQ(second->state().propSpin, spin);
}

TEST_F(OpenChassisPoseTest, SpringAndHoseShapesFollowTheirFormulas) {
  SetHub(1, 0.05f);
  Axle().steerAngle = -10.0f;
  rig->Pose(0.02f);
  ASSERT_TRUE(rig->PoseValid());
  const VEXA_OpenChassisRig::State& s = rig->state();
  const VEXA_OpenChassisRig::Geometry& g = rig->geometry;
  platform::SkinnedMeshRenderer& spring = *s.springs[1];
  const float length = (RootPoint(*s.shockUpper[1]) - RootPoint(*s.shockLower[1])).magnitude();
  const int lengthIndex = s.shapeIndices.at(s.springs[1]).at("Length");
  // The weight changes by 100 for each springShapeDistance of length gained or lost from rest. The
  // check below rules out a match where both sides are 0.
  EXPECT_NEAR(spring.GetBlendShapeWeight(lengthIndex), (length - s.springRest[1]) / g.springShapeDistance * 100.0f, 1e-3f);
  EXPECT_NE(spring.GetBlendShapeWeight(lengthIndex), 0.0f);
  const VEXA_OpenChassisRig::Hose& hose = s.hoses[1];
  const Transform& mesh = hose.renderer->transform();
  const Vector3 e = mesh.InverseTransformPoint(hose.end->position());
  const Vector3 t = mesh.InverseTransformPoint(hose.tangent->position());
  for (std::size_t j = 0; j < 6; ++j) {
    // Shapes 0 to 2 follow the shift of the hose end from rest, and 3 to 5 the change in the
    // vector from end to tangent, each projected on its own axis in mesh space.
    const Vector3 d = j < 3 ? e - hose.restEnd : (t - e) - hose.restTangent;
    EXPECT_NEAR(hose.renderer->GetBlendShapeWeight(hose.shapes[j]), 100.0f / g.hoseShapeDistance * Vector3::Dot(d, hose.axes[j]),
                1e-3f);
  }
}

TEST_F(OpenChassisPoseTest, RemovedObjectFailsEveryFrameWithoutMovingAnything) {
  platform_test::LogCapture log;
  rig->SetEnabled(true);
  rt().RunFrames(1);
  ASSERT_TRUE(rig->PoseValid());
  // A working pose would turn this new angle into motion, so the unchanged parts below show that
  // the failed pose did not move them.
  Axle().steerAngle = 15.0f;
  platform::DestroyImmediate(&Part("OC_Shackle_RL").gameObject());
  std::vector<Transform*> watched{&Part("OC_Rack"), &Part("OC_Knuckle_FL"), &Part("OC_RearAxle"), &Part("OC_PropShaft")};
  std::vector<std::pair<Vector3, Quaternion>> before;
  for (Transform* t : watched) before.emplace_back(t->position(), t->rotation());
  for (int frame = 0; frame < 2; ++frame) {
    rig->Pose(0.02f);
    EXPECT_FALSE(rig->PoseValid());
    EXPECT_EQ(rig->ValidationError(), "A bound rig object was removed.");
    EXPECT_EQ(rig->MaximumHubError(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(rig->MaximumHeadingError(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(rig->MaximumJointError(), std::numeric_limits<float>::infinity());
  }
  for (std::size_t i = 0; i < watched.size(); ++i) {
    EXPECT_EQ(watched[i]->position(), before[i].first);
    EXPECT_EQ(Quaternion::Dot(watched[i]->rotation(), before[i].second) > 0.999999f, true);
  }
  // The same failure met in a normal frame leaves the rig enabled and logs no rig error.
  rt().RunFrames(1);
  EXPECT_FALSE(rig->PoseValid());
  EXPECT_TRUE(rig->enabled());
  EXPECT_FALSE(log.Contains("Mechanical chassis rig: "));
}

TEST_F(OpenChassisPoseTest, NanSteeringFailsAndDisablingPausesPosing) {
  Axle().steerAngle = std::nanf("");
  rig->Pose(0.02f);
  EXPECT_FALSE(rig->PoseValid());
  EXPECT_EQ(rig->ValidationError(), "Invalid front axle steering input.");
  Axle().steerAngle = 0.0f;
  rig->SetEnabled(true);
  rt().RunFrames(1);
  EXPECT_TRUE(rig->PoseValid()) << rig->ValidationError();
  rig->SetEnabled(false);
  // Disabling drops the valid flag at once, and it is back after one frame with the rig enabled.
  EXPECT_FALSE(rig->PoseValid());
  rig->SetEnabled(true);
  rt().RunFrames(1);
  EXPECT_TRUE(rig->PoseValid());
}

TEST_F(OpenChassisPoseTest, PoseAllocatesNothing) {
  Axle().steerAngle = 12.0f;
  // An unmeasured pose comes first, so that any first-time work stays out of the count.
  rig->Pose(0.02f);
  platform::AllocationScope scope;
  rig->Pose(0.02f);
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_TRUE(rig->PoseValid());
}

}  // namespace
