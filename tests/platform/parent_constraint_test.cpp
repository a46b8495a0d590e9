// The parent constraint: its object follows its sources with their offsets
// once per frame after the late pass, only on the switched-on axes, and not
// at all while it is off.
#include <gtest/gtest.h>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/parent_constraint.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;

// Sets up one source and one follower whose constraint is active at full strength; each test then
// changes a switch or a pose and runs a frame to see the result.
class ParentConstraintTest : public platform_test::RuntimeTest {
 protected:
  ParentConstraintTest() {
    source_ = GameObject::Create("Source");
    follower_ = GameObject::Create("Follower");
    constraint_ = follower_->AddComponent<platform::ParentConstraint>();
    constraint_->AddSource({platform::Ref<platform::Transform>(&source_->transform()), 1.0f});
    // Offsets are addressed by source index, so the source has to be added before index 0 can be
    // given any.
    constraint_->SetTranslationOffset(0, {0, 0, 2});
    constraint_->SetRotationOffset(0, {0, 90, 0});
    constraint_->constraintActive = true;
    // The 90° yaw turns the offset (0, 0, 2) into (2, 0, 0), so the follower's target is (1, 2, 3)
    // + (2, 0, 0) = (3, 2, 3).
    source_->transform().SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 90, 0));
  }
  GameObject* source_;
  GameObject* follower_;
  platform::ParentConstraint* constraint_;
};

TEST_F(ParentConstraintTest, TheObjectFollowsItsSourceWithTheOffsets) {
  rt().Frame();
  // 2 m ahead along the source's forward (world +x), turned 90° further.
  EXPECT_LT((follower_->transform().position() - Vector3(3, 2, 3)).magnitude(), 1e-5f);
  // The source's yaw of 90° and the rotation offset of 90° add up to 180°.
  EXPECT_LT(Quaternion::Angle(follower_->transform().rotation(), Quaternion::Euler(0, 180, 0)), 1e-3f);
}

TEST_F(ParentConstraintTest, OnlyTheSwitchedOnAxesAreWritten) {
  // 9 differs from the target (3, 2, 3) on every axis, so a write to a switched-off axis would
  // show.
  follower_->transform().SetPosition({9, 9, 9});
  constraint_->translationAxis = platform::Axis::Y;
  constraint_->rotationAxis = platform::Axis::None;
  rt().Frame();
  EXPECT_EQ(follower_->transform().position(), Vector3(9, 2, 9));
  EXPECT_EQ(follower_->transform().rotation(), Quaternion::identity());
}

// Tries the three ways of switching off one at a time. Each is undone before the next is set, with
// no frame in between, since a frame with everything on would move the follower off (9, 9, 9).
TEST_F(ParentConstraintTest, OffDisabledOrWeightlessItLeavesTheObjectAlone) {
  follower_->transform().SetPosition({9, 9, 9});
  constraint_->constraintActive = false;
  rt().Frame();
  EXPECT_EQ(follower_->transform().position(), Vector3(9, 9, 9));
  constraint_->constraintActive = true;
  constraint_->SetEnabled(false);
  rt().Frame();
  EXPECT_EQ(follower_->transform().position(), Vector3(9, 9, 9));
  constraint_->SetEnabled(true);
  constraint_->weight = 0.0f;
  rt().Frame();
  EXPECT_EQ(follower_->transform().position(), Vector3(9, 9, 9));
}

}  // namespace
