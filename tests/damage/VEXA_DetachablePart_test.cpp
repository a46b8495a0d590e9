// Detachable panels: damage by part type, the loose and detached states, the
// delayed switch-off, repair, restoring a stored state, the flapping torque,
// the re-pivot and following the body tilt. The panel is the demo car's hood.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/effects/VEXA_BodyTilt.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/parent_constraint.h"
#include "vexa/platform/scene/transform.h"
#include "tests/core/vehicle_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using platform::ConfigurableJointMotion;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_DetachablePart;
using Type = QuorvaneGames::VEXA_DetachablePart::DetachablePartType;

// The list lives in a function-local static, so it is built on first use and shared by every test
// in the process. That is why the fixture empties it both before and after each test.
std::vector<VEXA_DetachablePart*>& Detached() {
  static std::vector<VEXA_DetachablePart*> parts;
  return parts;
}
// A plain function rather than a capturing lambda, so the fixture can pass the same pointer to
// Subscribe and later to Unsubscribe.
void OnDetached(VEXA_CarController*, VEXA_DetachablePart* part) { Detached().push_back(part); }

class DetachablePartTest : public core_test::VehicleTest {
 protected:
  DetachablePartTest() {
    WriteSettings("");  // the stored settings name the layers
    // The numbers matter to the tests: the re-pivot test expects the panel on layer 9 and its
    // collider to exclude layer 8. The names are set here so they exist before a test spawns a
    // car.
    platform::LayerMask::SetLayerName(8, "VEXA_Vehicle");
    platform::LayerMask::SetLayerName(9, "VEXA_DetachablePart");
    Detached().clear();
    QuorvaneGames::VEXA_Events::OnVEXAPartDetached.Subscribe(&OnDetached);
  }
  ~DetachablePartTest() override {
    QuorvaneGames::VEXA_Events::OnVEXAPartDetached.Unsubscribe(&OnDetached);
    Detached().clear();
    platform::LayerMask::ResetLayerNames();
  }
  // Registers and spawns the hood car, keeps it in car_ and returns its panel. Gravity is off, so
  // a detached panel does not start to fall and position checks stay steady.
  VEXA_DetachablePart* Spawn(bool bodyTilt = false) {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.hood = true;
    options.bodyTilt = bodyTilt;
    vehicle_test::RegisterTestVehicle("HoodCar", options);
    car_ = vehicle_test::SpawnTestVehicle("HoodCar");
    return car_->gameObject().GetComponentInChildren<VEXA_DetachablePart>(true);
  }
  // True only if all six motions are locked; one free or limited axis is enough to fail it.
  static bool Locked(platform::ConfigurableJoint& j) {
    for (ConfigurableJointMotion m :
         {j.angularXMotion(), j.angularYMotion(), j.angularZMotion(), j.xMotion(), j.yMotion(), j.zMotion()})
      if (m != ConfigurableJointMotion::Locked) return false;
    return true;
  }
  // Samples three of the six motions. Angular X being Limited is what tells this state from
  // Locked(), so the two can never both hold for one joint.
  static bool Authored(platform::ConfigurableJoint& j) {
    return j.angularXMotion() == ConfigurableJointMotion::Limited && j.angularYMotion() == ConfigurableJointMotion::Locked &&
           j.xMotion() == ConfigurableJointMotion::Locked;
  }
  // Reads only the panel's fields, not its joint, so the tests check the joint separately. A
  // broken panel is not loose, even though its strength is also at or below the loose point.
  static bool Loose(const VEXA_DetachablePart& p) { return !p.broken && p.strength <= static_cast<float>(p.loosePoint); }
  // Null until Spawn() runs; a test that spawns its car directly must not use it.
  VEXA_CarController* car_ = nullptr;
};

TEST_F(DetachablePartTest, HitsWeakenByPartTypeLoosenAndStopAtZero) {
  VEXA_DetachablePart* part = Spawn();
  ASSERT_NE(part, nullptr);
  ASSERT_TRUE(Locked(*part->Joint())) << "locked when it wakes";
  part->partType = Type::Trunk;
  // A weighted trunk loses 6 strength per unit of impact here: 5 * 6 = 30 leaves 70, and the
  // second hit leaves 40, which is loose.
  part->OnCollision(5.0f);
  EXPECT_FLOAT_EQ(part->strength, 70.0f);
  EXPECT_TRUE(Locked(*part->Joint())) << "still attached";
  part->OnCollision(5.0f);
  EXPECT_TRUE(Loose(*part));
  EXPECT_TRUE(Authored(*part->Joint())) << "loose: the authored motions are back";

  // Repair brings strength back to full, so the next case counts from 100 again. With weighting
  // off the loss is 5 per unit whatever the part type: 4 * 5 = 20 leaves 80.
  part->OnRepair();
  part->partType = Type::Door;
  part->useDamageWeighting = false;
  part->OnCollision(4.0f);
  EXPECT_FLOAT_EQ(part->strength, 80.0f);

  part->OnRepair();
  part->isDetachable = false;
  // Five hits of 50 add up to 250, far more than the 100 available, so strength must clamp at
  // zero. With detaching disallowed, the panel stays loose there and raises no event.
  for (int i = 0; i < 5; ++i) part->OnCollision(10.0f);
  EXPECT_EQ(part->strength, 0.0f);
  EXPECT_FALSE(part->broken);
  EXPECT_TRUE(Loose(*part));
  EXPECT_TRUE(Detached().empty());
}

TEST_F(DetachablePartTest, DetachingUnparentsRaisesTheEventOnceAndSwitchesOffAfterTheDelay) {
  VEXA_DetachablePart* part = Spawn();
  platform::Time::SetTimeScale(0.5f);
  part->deactiveAfterSeconds = 2.0f;
  // Taken before the hit, because unparenting has to keep the world position. No physics step runs
  // before the comparison, so it can be exact.
  const Vector3 at = part->transform().position();
  // At 5 strength per unit, a hit of 20 takes all 100 at once, so the panel goes from attached to
  // detached in a single call.
  part->OnCollision(20.0f);
  ASSERT_TRUE(part->broken);
  EXPECT_EQ(part->transform().parent(), nullptr);
  EXPECT_EQ(part->transform().position(), at);
  ASSERT_EQ(Detached().size(), 1u);
  part->OnCollision(20.0f);  // a broken panel ignores hits
  EXPECT_EQ(Detached().size(), 1u);
  rt().RunFor(3.9);  // real time: 1.95 s of scaled time
  EXPECT_TRUE(part->gameObject().activeSelf());
  // 4.1 s of real time is now 2.05 s of scaled time, just past the 2 s delay.
  rt().RunFor(0.2);
  EXPECT_FALSE(part->gameObject().activeSelf());
}

TEST_F(DetachablePartTest, ARepairWithinTheDelayCancelsTheSwitchOffAndANewDetachmentStartsAgain) {
  VEXA_DetachablePart* part = Spawn();
  part->deactiveAfterSeconds = 2.0f;
  part->OnCollision(20.0f);
  rt().RunFor(1.0);
  part->OnRepair();
  // 2.5 s after the first detachment, a switch-off left pending by the repair would already have
  // fired.
  rt().RunFor(1.5);
  EXPECT_TRUE(part->gameObject().activeSelf()) << "repaired in time";
  part->OnCollision(20.0f);
  rt().RunFor(1.9);
  EXPECT_TRUE(part->gameObject().activeSelf()) << "counted from the second detachment";
  rt().RunFor(0.2);
  EXPECT_FALSE(part->gameObject().activeSelf());
}

TEST_F(DetachablePartTest, RepairPutsThePanelBackAsAuthored) {
  VEXA_DetachablePart* part = Spawn();
  platform::Transform* parent = part->transform().parent();
  const Vector3 local = part->transform().localPosition();
  part->OnCollision(20.0f);
  rt().RunFor(0.5);
  // With the joint gone, the repair cannot merely lock the old one again; it has to build one and
  // connect it to the car's body.
  platform::DestroyImmediate(part->Joint());
  part->OnRepair();
  EXPECT_FALSE(part->broken);
  EXPECT_EQ(part->strength, part->orgStrength);
  EXPECT_EQ(part->transform().parent(), parent);
  EXPECT_EQ(part->transform().localPosition(), local);
  ASSERT_NE(part->Joint(), nullptr) << "a new joint";
  EXPECT_TRUE(Locked(*part->Joint()));
  EXPECT_EQ(part->Joint()->connectedBody(), car_->Rigid().get());
  // The body interpolates for one physics step.
  platform::Rigidbody* body = part->Rigid();
  EXPECT_EQ(body->interpolation(), platform::RigidbodyInterpolation::None);
  Steps(1);
  EXPECT_EQ(body->interpolation(), platform::RigidbodyInterpolation::Interpolate);
  Steps(1);
  EXPECT_EQ(body->interpolation(), platform::RigidbodyInterpolation::None);
}

TEST_F(DetachablePartTest, RestoreStateSetsTheStoredState) {
  VEXA_DetachablePart* part = Spawn();
  part->OnCollision(12.0f);  // strength 40: loose
  part->RestoreState(75.0f, false);
  EXPECT_EQ(part->strength, 75.0f);
  EXPECT_TRUE(Locked(*part->Joint())) << "repaired first: attached and locked";

  // The panel is attached at 75 here, so a stored 20 only has to loosen it.
  part->RestoreState(20.0f, false);
  EXPECT_EQ(part->strength, 20.0f);
  EXPECT_TRUE(Authored(*part->Joint())) << "loosened without a repair";

  part->OnRepair();
  part->isDetachable = false;
  // The stored state says broken, but a panel that may not detach ends up at zero strength and
  // still on the car.
  part->RestoreState(10.0f, true);
  EXPECT_EQ(part->strength, 0.0f);
  EXPECT_FALSE(part->broken);

  part->OnRepair();
  // A stored value above the original strength is clamped to it.
  part->RestoreState(500.0f, false);
  EXPECT_EQ(part->strength, part->orgStrength);

  part->SetEnabled(false);
  part->RestoreState(10.0f, true);
  EXPECT_EQ(part->strength, part->orgStrength) << "a disabled panel ignores it";
}

TEST_F(DetachablePartTest, APanelWithoutAJointDisablesItself) {
  Spawn();
  // The capture must exist before AddComponent, since the warning is logged while the component is
  // being added.
  platform_test::LogCapture log;
  platform::GameObject* bare = platform::GameObject::Create("Bumper", &car_->transform());
  auto* part = bare->AddComponent<VEXA_DetachablePart>();
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "Configurable Joint not found for Bumper!"));
  EXPECT_FALSE(part->enabled());
  // Calling the hit directly shows that the disabled component ignores it: strength keeps its
  // starting 100.
  part->OnCollision(10.0f);
  EXPECT_EQ(part->strength, 100.0f);
}

TEST_F(DetachablePartTest, ThePanelHingesOnItsAnchorLooksUnchangedAndSkipsItsOwnBody) {
  platform::GameObject* authored = nullptr;
  {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.hood = true;
    vehicle_test::RegisterTestVehicle("HoodCar", options);
    authored = rt().Template("HoodCar");
  }
  ASSERT_NE(authored, nullptr);
  platform::Transform* hood = authored->transform().Find("Hood");
  // Both points are measured in world space on the template, before spawning moves the panel's
  // origin. The comparison relies on the car spawning at the template's pose.
  const Vector3 anchor = hood->TransformPoint(hood->gameObject().GetComponent<platform::ConfigurableJoint>()->anchor());
  const Vector3 shape = hood->Find("HoodPanel")->position();
  VEXA_CarController* car = vehicle_test::SpawnTestVehicle("HoodCar");
  auto* part = car->gameObject().GetComponentInChildren<VEXA_DetachablePart>(true);
  EXPECT_LT((part->transform().position() - anchor).magnitude(), 1e-5f) << "the origin sits on the hinge";
  EXPECT_LT((part->transform().Find("HoodPanel")->position() - shape).magnitude(), 1e-5f) << "it looks the same";
  // Once the origin sits on the hinge, the same point is zero in the panel's own space.
  EXPECT_EQ(part->Joint()->anchor(), Vector3::zero());
  EXPECT_FALSE(part->Joint()->autoConfigureConnectedAnchor());
  EXPECT_EQ(part->gameObject().layer(), 9);
  ASSERT_EQ(part->partColliders.size(), 1u);
  EXPECT_TRUE(part->partColliders[0]->excludeLayers().Contains(8)) << "never touches its vehicle's body";
}

TEST_F(DetachablePartTest, OnATiltingVehicleThePanelFollowsTheTiltRoot) {
  VEXA_DetachablePart* part = Spawn(true);
  auto* constraint = part->gameObject().GetComponent<platform::ParentConstraint>();
  ASSERT_NE(constraint, nullptr);
  auto* tilt = car_->gameObject().GetComponentInChildren<QuorvaneGames::VEXA_BodyTilt>(true);
  EXPECT_EQ(constraint->GetSource(0).sourceTransform.get(), tilt->_tiltRoot());
  EXPECT_TRUE(constraint->constraintActive);
  EXPECT_EQ(constraint->translationAxis, platform::Axis::All);
  const Vector3 rest = part->transform().position();
  Steps(2);
  EXPECT_LT((part->transform().position() - rest).magnitude(), 1e-3f) << "at rest it stays";
  // Strength falls to 40, so the panel is loose: the constraint now carries only its height and
  // leaves rotation to the joint. The next hit takes the rest and detaches it.
  part->OnCollision(12.0f);
  EXPECT_EQ(constraint->translationAxis, platform::Axis::Y);
  EXPECT_EQ(constraint->rotationAxis, platform::Axis::None);
  part->OnCollision(20.0f);
  EXPECT_FALSE(constraint->constraintActive) << "detached";
}

TEST_F(DetachablePartTest, ALoosePanelFlapsWithItsForwardSpeed) {
  VEXA_DetachablePart* part = Spawn();
  part->addTorqueAfterLoose = {0.0f, 2.0f, 0.0f};
  // The panel is already moving, so the zero torque below comes from its being attached, not from
  // a lack of speed.
  part->Rigid()->SetVelocity(part->transform().forward() * 5.0f);
  EXPECT_EQ(part->LooseTorque(), Vector3::zero()) << "attached";
  part->OnCollision(12.0f);
  part->Rigid()->SetVelocity(part->transform().forward() * 5.0f);
  const Vector3 torque = part->LooseTorque();
  // Torque scales with forward speed: 2 * 5 = 10 about Y, while the axes set to zero stay at zero.
  EXPECT_NEAR(torque.y, 10.0f, 1e-4f);
  EXPECT_NEAR(torque.x, 0.0f, 1e-4f);
  part->OnCollision(20.0f);
  EXPECT_EQ(part->LooseTorque(), Vector3::zero()) << "detached";
}

}  // namespace
