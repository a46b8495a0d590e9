/*
 * Follows a hinged panel through snapshot, lock, detachment and restoration. The snapshot is taken
 * while the panel is still mounted, so it holds the mounted pose, the parent and the original
 * joint settings. The joint is then altered and the panel moved away, so that the restored values
 * can't simply be left over.
 */
#include <gtest/gtest.h>

#include "vexa/core/vehicle/VEXA_Joint.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace {

using QuorvaneGames::VEXA_Joint;
using platform::ConfigurableJoint;
using platform::ConfigurableJointMotion;
using platform::GameObject;

using JointTest = platform_test::RuntimeTest;

TEST_F(JointTest, RestoringPutsThePanelBackThenWritesTheJointWithProjectionOn) {
  GameObject& car = *GameObject::Create("Car");
  auto* body = car.AddComponent<platform::Rigidbody>();
  GameObject& hood = *GameObject::Create("Hood", &car.transform());
  hood.transform().SetLocalPosition({0, 0.8f, 1.6f});
  hood.transform().SetLocalRotation(platform::Quaternion::Euler(5, 0, 0));
  auto* joint = hood.AddComponent<ConfigurableJoint>();
  joint->SetConnectedBody(body);
  joint->SetAnchor({0, 0, -0.7f});
  joint->SetAxis({1, 0, 0});
  joint->SetAngularXMotion(ConfigurableJointMotion::Limited);
  joint->SetLowAngularXLimit({-40.0f, 0.1f, 1.0f});

  VEXA_Joint snapshot;
  // This has to run before LockPart, which overwrites the angular motion that the snapshot must
  // bring back as Limited.
  snapshot.GetProperties(*joint);
  VEXA_Joint::LockPart(*joint);
  EXPECT_EQ(joint->angularXMotion(), ConfigurableJointMotion::Locked);

  // Detached: loose, off the car and moved away.
  VEXA_Joint::LoosePart(*joint);
  EXPECT_EQ(joint->zMotion(), ConfigurableJointMotion::Free);
  joint->SetConnectedBody(nullptr);
  // The parent is dropped as well as the connected body, so restoring has both links to rebuild.
  hood.transform().SetParent(nullptr, true);
  hood.transform().SetPositionAndRotation({30, 0, 4}, platform::Quaternion::Euler(0, 90, 180));

  snapshot.SetProperties(*joint);
  EXPECT_EQ(hood.transform().parent(), &car.transform());
  // The saved pose is relative to the car, so it puts the hood back in place only with the car as
  // parent again.
  EXPECT_EQ(hood.transform().localPosition(), platform::Vector3(0, 0.8f, 1.6f));
  EXPECT_EQ(hood.transform().localRotation(), platform::Quaternion::Euler(5, 0, 0));
  EXPECT_EQ(joint->connectedBody(), body);
  EXPECT_EQ(joint->anchor(), platform::Vector3(0, 0, -0.7f));
  EXPECT_EQ(joint->angularXMotion(), ConfigurableJointMotion::Limited);
  EXPECT_EQ(joint->xMotion(), ConfigurableJointMotion::Free);  // as it was when the snapshot was taken
  EXPECT_EQ(joint->lowAngularXLimit().limit, -40.0f);
  // The test sets no projection itself; these values come from the joint calls above.
  EXPECT_EQ(joint->projectionMode(), platform::JointProjectionMode::PositionAndRotation);
  EXPECT_EQ(joint->projectionAngle(), 0.0f);
  EXPECT_EQ(joint->projectionDistance(), 0.0f);
}

}  // namespace
