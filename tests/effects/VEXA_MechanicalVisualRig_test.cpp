// The mechanical visual rig on the open-chassis demo car: an upright on the
// front right wheel, a rocker driven by it and two links from a chassis
// marker, one stretching and one of fixed length. Set-up runs in the first
// frame; the pose cases then move the wheel model by hand and pose directly.

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "vexa/demo/VEXA_DemoOpenChassis.h"
#include "vexa/effects/VEXA_MechanicalVisualRig.h"
#include "vexa/effects/VEXA_OpenChassisRig.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/primitive_colliders.h"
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
using QuorvaneGames::VEXA_MechanicalVisualRig;
using QuorvaneGames::VEXA_WheelCollider;

// The rig's errors start with this text, so searching the log for it alone shows whether the rig
// reported anything.
constexpr const char* kVisualRigLead = "Mechanical visual rig: ";

// SetUp builds a complete, valid rig on a sleeping car, a test may edit it, and Wake() then runs
// the rig's own set-up. The members are public because the edit functions reach them through a
// reference to this class, which a derived test body could not do with protected members.
class MechanicalVisualRigTest : public platform_test::RuntimeTest {
 public:
  void SetUp() override {
    QuorvaneGames::VEXA_DemoCarOptions options;
    options.audio = false;
    options.useGravity = false;
    QuorvaneGames::VEXA_DemoOpenChassis::Register("MechanicalRigTest", {}, options, {},
                                                  [](GameObject& root) { root.SetActive(false); });
    // The template root is inactive, so the copy sleeps until Wake() and the bindings can be added
    // and edited before they are checked. The offset position and the turn of -20 degrees keep
    // vehicle space and world space apart, so mixing them up would show in the results.
    car = platform::Instantiate(*platform::Resources::LoadTemplate("MechanicalRigTest"), {1.0f, 0.3f, 2.0f},
                                Quaternion::Euler(0.0f, -20.0f, 0.0f));
    // The open chassis rig would re-place the wheel models in the late pass.
    car->GetComponent<QuorvaneGames::VEXA_OpenChassisRig>()->SetEnabled(false);
    // Index 1 is the right wheel of the pair; the camber test confirms that index 0 has a negative
    // local x and index 1 does not.
    wheel = car->GetComponent<QuorvaneGames::VEXA_OpenChassisRig>()->wheels[1].get();
    Transform& root = car->transform();
    visualRoot = &GameObject::Create("VisualRoot", &root)->transform();
    // Placed exactly on the wheel model, which matches a binding that sets no position offset.
    upright = Node("Upright", visualRoot, wheel->wheelModel->position());
    pivot = Node("Rocker", visualRoot, root.TransformPoint({0.3f, 0.6f, 1.2f}));
    // The markers hang on the car and not on the parts they steer. A marker inside its own part
    // would move with it, and set-up rejects that.
    start = Node("LinkStart", &root, root.TransformPoint({0.1f, 0.5f, 1.0f}));
    end = Node("LinkEnd", &root, root.TransformPoint({0.6f, 0.4f, 1.3f}));
    fitted = Node("Arm", visualRoot, start->position());
    fixed = Node("Rod", visualRoot, start->position());
    // LookRotation turns the z axis of both parts along the span from start to end. Set-up accepts
    // a link only when its part sits at the start marker and its axis points to the end marker, so
    // this pose must be right before Wake().
    for (Transform* part : {fitted, fixed}) part->SetRotation(Quaternion::LookRotation(end->position() - start->position()));

    rig = car->AddComponent<VEXA_MechanicalVisualRig>();
    rig->visualRoot = visualRoot;
    VEXA_MechanicalVisualRig::WheelBinding binding;
    binding.wheel = wheel;
    binding.upright = upright;
    rig->wheels.push_back(binding);
    VEXA_MechanicalVisualRig::LeverBinding lever;
    lever.part = pivot;
    lever.wheel = wheel;
    // At 200 degrees per metre the 30 degree limit is reached after 0.15 m of wheel travel.
    lever.degreesPerMeter = 200.0f;
    lever.maximumAngle = 30.0f;
    rig->levers.push_back(lever);
    for (Transform* part : {fitted, fixed}) {
      VEXA_MechanicalVisualRig::Link link;
      link.part = part;
      link.start = start;
      link.end = end;
      // Both links share the same markers, so one marker movement shows the difference: the arm
      // changes its length and the rod only its direction.
      link.fitLength = part == fitted;
      rig->links.push_back(link);
    }
  }
  static Transform* Node(const char* name, Transform* parent, Vector3 world) {
    Transform* t = &GameObject::Create(name, parent)->transform();
    t->SetPosition(world);
    return t;
  }
  // Set-up runs in this one frame and records the rest values. Edits to the authored rig belong
  // before this call; ready, restWheelHeight and restRotation are meaningful only after it.
  void Wake() {
    car->SetActive(true);
    rt().RunFrames(1);
  }
  // Puts the wheel model `lift` m above its height at set-up, along the vehicle's up axis.
  void Lift(float lift) {
    // Going through vehicle space changes the height alone, even though the car is turned. The
    // target counts from the recorded rest height and not from the present one, so calls do not
    // add up: Lift(0.1f) followed by Lift(0.2f) leaves the wheel at 0.2 m. It therefore needs a
    // rig that has been set up and has a first lever.
    Vector3 local = car->transform().InverseTransformPoint(wheel->wheelModel->position());
    local.y = rig->levers[0].restWheelHeight + lift;
    wheel->wheelModel->SetPosition(car->transform().TransformPoint(local));
  }

  GameObject* car = nullptr;
  VEXA_WheelCollider* wheel = nullptr;
  Transform* visualRoot = nullptr;
  Transform* upright = nullptr;
  Transform* pivot = nullptr;
  Transform* start = nullptr;
  Transform* end = nullptr;
  Transform* fitted = nullptr;
  Transform* fixed = nullptr;
  VEXA_MechanicalVisualRig* rig = nullptr;
};

TEST_F(MechanicalVisualRigTest, AuthoredRigSetsUpAndPoses) {
  platform_test::LogCapture log;
  Wake();
  EXPECT_TRUE(rig->ready) << rig->ValidationError();
  EXPECT_TRUE(rig->enabled());
  EXPECT_TRUE(rig->PoseValid());
  EXPECT_EQ(rig->ValidationError(), "");
  // Axis 2 is z, the one that LookRotation aimed at the end marker.
  EXPECT_EQ(rig->links[0].axis, 2);
  EXPECT_FALSE(log.Contains(kVisualRigLead));
}

TEST_F(MechanicalVisualRigTest, SetUpChecks) {
  struct Case {
    const char* what;
    std::function<void(MechanicalVisualRigTest&)> edit;
    std::string message;  // empty: passes
  };
  auto offset = [](float metres) {
    return [metres](MechanicalVisualRigTest& t) {
      // Sideways of the span, so only the pivot distance changes.
      const Vector3 span = (t.end->position() - t.start->position()).normalized();
      // The span is (0.5, -0.1, 0.3) in vehicle space, about 0.59 m long and far from vertical, so
      // its cross product with up cannot vanish.
      const Vector3 side = Vector3::Cross(span, Vector3::up()).normalized();
      t.fitted->SetPosition(t.start->position() + side * metres);
    };
  };
  auto tilt = [](float degrees) {
    return [degrees](MechanicalVisualRigTest& t) {
      // The turn is about the part's own up axis, which is perpendicular to its z axis, so the z
      // axis leaves the span by exactly the given angle while the pivot stays in place.
      t.fitted->SetRotation(Quaternion::AngleAxis(degrees, t.fitted->up()) * t.fitted->rotation());
    };
  };
  const std::string authored = "Author each link at Start, with its local centerline axis pointing towards End.";
  const Case cases[] = {
      {"diagonal axis", [](MechanicalVisualRigTest& t) { t.rig->links[0].localAxis = {1.0f, 1.0f, 0.0f}; }, authored},
      {"pivot 1 mm away", offset(0.001f) , ""},
      {"pivot 1.5 mm away", offset(0.0015f), authored},
      {"axis 2 degrees off", tilt(2.0f), ""},
      {"axis 3 degrees off", tilt(3.0f), authored},
      {"upright reused as a link part", [](MechanicalVisualRigTest& t) { t.rig->links[1].part = t.upright; },
       "Links need distinct added parts and independent markers inside this vehicle."},
      {"collider under the visual root",
       [](MechanicalVisualRigTest& t) { t.fixed->gameObject().AddComponent<platform::BoxCollider>(); },
       "Visual Root must not contain physics components."},
      {"marker inside its part",
       [](MechanicalVisualRigTest& t) { t.rig->links[0].end = Node("Inner", t.fitted, t.end->position()); },
       "Links need distinct added parts and independent markers inside this vehicle."},
      {"the rig's own object as visual root", [](MechanicalVisualRigTest& t) { t.rig->visualRoot = &t.car->transform(); },
       "Assign a separate Visual Root, wheel bindings and link array."},
      {"wheel model inside the visual root",
       [](MechanicalVisualRigTest& t) { t.wheel->wheelModel->SetParent(t.visualRoot); },
       "Native wheel models must remain outside Visual Root."},
      {"lever pivot below an upright",
       [](MechanicalVisualRigTest& t) { t.pivot->SetParent(t.upright); },
       "Levers need distinct added pivots directly under Visual Root, valid wheels, axes and angle limits."},
      {"lever limit above 89", [](MechanicalVisualRigTest& t) { t.rig->levers[0].maximumAngle = 90.0f; },
       "Levers need distinct added pivots directly under Visual Root, valid wheels, axes and angle limits."},
      {"zero scale", [](MechanicalVisualRigTest& t) { t.fixed->SetLocalScale({1.0f, 0.0f, 1.0f}); },
       "Moving visuals require positive finite scale."},
  };
  // The offset and tilt cases come in pairs around a tolerance: 1 mm and 2 degrees still pass, 1.5
  // mm and 3 degrees do not. The other cases each break one rule and name the message it must
  // give.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform_test::LogCapture log;
    // Builds a new car and rig and points the members at them, so an edit from an earlier case
    // does not carry over. The edit must come before Wake(), because the checks run in that frame.
    SetUp();
    c.edit(*this);
    Wake();
    if (c.message.empty()) {
      EXPECT_TRUE(rig->ready) << rig->ValidationError();
      EXPECT_FALSE(log.Contains(kVisualRigLead));
    } else {
      // A failed check leaves the rig switched off and not ready. ValidationError() returns the
      // bare message, while the log carries it with the prefix.
      EXPECT_FALSE(rig->ready);
      EXPECT_FALSE(rig->enabled());
      EXPECT_EQ(rig->ValidationError(), c.message);
      EXPECT_TRUE(log.Contains(platform::LogKind::Error, kVisualRigLead + c.message));
    }
  }
}

TEST_F(MechanicalVisualRigTest, LeverTurnsWithWheelTravelUpToItsLimit) {
  Wake();
  ASSERT_TRUE(rig->ready);
  const Quaternion rest = rig->levers[0].restRotation;
  // 0.1 m times 200 degrees per metre gives 20 degrees, still below the limit.
  Lift(0.1f);
  rig->Pose();
  EXPECT_NEAR(rig->levers[0].CurrentAngle, 20.0f, 1e-3f);
  // The turn is applied after the rest rotation, so it is about the pivot's own x axis. The
  // absolute value is needed because a quaternion and its negative are the same rotation; 0.99999
  // allows an error of about half a degree.
  EXPECT_GT(std::abs(Quaternion::Dot(pivot->localRotation(), rest * Quaternion::AngleAxis(20.0f, Vector3::right()))),
            0.99999f);
  // 0.2 m would give 40 degrees and is held at 30; the same travel downwards is held at -30, so
  // the limit works in both directions.
  Lift(0.2f);
  rig->Pose();
  EXPECT_NEAR(rig->levers[0].CurrentAngle, 30.0f, 1e-4f);
  Lift(-0.2f);
  rig->Pose();
  EXPECT_NEAR(rig->levers[0].CurrentAngle, -30.0f, 1e-4f);
}

TEST_F(MechanicalVisualRigTest, UprightFollowsTheWheelAndLinksFollowTheirMarkers) {
  Wake();
  ASSERT_TRUE(rig->ready);
  // The offset is given in the frame of the wheel's alignment and not in world axes, which is why
  // the expected position turns it by q before adding it.
  rig->wheels[0].positionOffset = {0.05f, 0.0f, 0.0f};
  Lift(0.03f);
  rig->Pose();
  ASSERT_TRUE(rig->PoseValid());
  const Quaternion q = VEXA_MechanicalVisualRig::Alignment(*wheel);
  EXPECT_LT(Vector3::Distance(upright->position(), wheel->wheelModel->position() + q * Vector3(0.05f, 0.0f, 0.0f)), 1e-5f);

  // Markers 20 % closer: the stretching link scales its axis by 0.8, the rod keeps its scale.
  end->SetPosition(start->position() + (end->position() - start->position()) * 0.8f);
  // The scale follows the ratio of the present span to the one at set-up: about 0.47 m over 0.59 m
  // is 0.8. Only the link's own axis is scaled, so x stays at 1.
  rig->Pose();
  EXPECT_NEAR(fitted->localScale().z, 0.8f, 1e-5f);
  EXPECT_NEAR(fitted->localScale().x, 1.0f, 1e-6f);
  EXPECT_EQ(fixed->localScale(), Vector3::one());
  // Turned toward the moved end: its axis still points along the span.
  end->SetPosition(end->position() + car->transform().up() * 0.2f);
  rig->Pose();
  const Vector3 span = (end->position() - start->position()).normalized();
  // The rod keeps its length and need not reach the end marker, so only its direction and its
  // position at the start marker are checked.
  EXPECT_GT(Vector3::Dot(fixed->forward(), span), 0.99999f);
  EXPECT_LT(Vector3::Distance(fixed->position(), start->position()), 1e-6f);
}

TEST_F(MechanicalVisualRigTest, WithoutPhysicalAlignmentLeftWheelsMirrorCamberAndCaster) {
  Wake();
  for (int index : {0, 1}) {
    VEXA_WheelCollider& w = *car->GetComponent<QuorvaneGames::VEXA_OpenChassisRig>()->wheels[static_cast<std::size_t>(index)];
    SCOPED_TRACE(index);
    // No frame runs between these assignments and the call to Alignment(), so the steering angle
    // set by hand is the one it reads.
    w.physicalAlignment = false;
    w.camber = 3.0f;
    w.caster = 5.0f;
    w.solverSteerDeg = 10.0f;
    // The side comes from the wheel's local x, so the left wheel gets a camber of -3 and a caster
    // of -5 degrees, and the right one 3 and 5.
    const float side = w.transform().localPosition().x < 0.0f ? -1.0f : 1.0f;
    EXPECT_EQ(side, index == 0 ? -1.0f : 1.0f);
    const Transform& t = w.transform();
    // Read from right to left: steering about the wheel's own up axis first, then the wheel's
    // rotation, then camber about its forward axis and caster about its right axis. Rotations do
    // not commute, so another order would give a different result.
    const Quaternion expected = Quaternion::AngleAxis(side * 5.0f, t.right()) * Quaternion::AngleAxis(side * 3.0f, t.forward()) *
                                t.rotation() * Quaternion::AngleAxis(10.0f, Vector3::up());
    EXPECT_GT(std::abs(Quaternion::Dot(VEXA_MechanicalVisualRig::Alignment(w), expected)), 0.99999f);
  }
}

TEST_F(MechanicalVisualRigTest, CoincidentMarkersDisableTheRigAfterUprightsAndLevers) {
  Wake();
  ASSERT_TRUE(rig->ready);
  platform_test::LogCapture log;
  Lift(0.05f);
  // With both markers at one point the span has no direction, so the link cannot be aimed.
  end->SetPosition(start->position());
  rig->Pose();
  EXPECT_FALSE(rig->PoseValid());
  EXPECT_FALSE(rig->enabled());
  EXPECT_FALSE(rig->ready);
  EXPECT_EQ(rig->ValidationError(), "A visual link has invalid or coincident endpoints.");
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, std::string(kVisualRigLead) + "A visual link has invalid or coincident endpoints."));
  // Uprights and levers are posed before the links, so their results remain although the pose
  // fails: 0.05 m gives 10 degrees, and the upright sits on the lifted wheel model.
  EXPECT_NEAR(rig->levers[0].CurrentAngle, 10.0f, 1e-3f);
  EXPECT_LT(Vector3::Distance(upright->position(), wheel->wheelModel->position()), 1e-5f);
}

TEST_F(MechanicalVisualRigTest, PoseAllocatesNothing) {
  Wake();
  ASSERT_TRUE(rig->ready);
  // A first pose outside the scope keeps one-time allocations out of the count.
  rig->Pose();
  platform::AllocationScope scope;
  rig->Pose();
  EXPECT_EQ(scope.count(), 0u);
  // Shows that the count of zero does not come from a pose that failed.
  EXPECT_TRUE(rig->PoseValid());
}

}  // namespace
