/*
 * Checks the animator's parameter table, where a parameter is found by name and type together, and
 * the look-up of an animator through its parent object. Mismatched accesses are expected to leave
 * the stored values alone rather than fail.
 */
#include "vexa/platform/ui/animator.h"

#include <gtest/gtest.h>

#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Animator;
using platform::AnimatorParameterType;

class AnimatorTest : public platform_test::RuntimeTest {};

TEST_F(AnimatorTest, ParametersAreSetAndReadByNameAndType) {
  auto* animator = platform::GameObject::Create("Driver")->AddComponent<Animator>();
  animator->AddParameter("Steer", AnimatorParameterType::Float, 0.25f);
  animator->AddParameter("Danger", AnimatorParameterType::Bool);
  animator->AddParameter("Steer", AnimatorParameterType::Bool);  // a name already present keeps its entry
  EXPECT_EQ(animator->parameterCount(), 2);
  // Exact comparison works because 0.25 and -0.5 have exact float representations.
  EXPECT_EQ(animator->GetFloat("Steer"), 0.25f);
  EXPECT_TRUE(animator->HasParameter("Steer", AnimatorParameterType::Float));
  EXPECT_FALSE(animator->HasParameter("Steer", AnimatorParameterType::Bool));

  animator->SetFloat("Steer", -0.5f);
  animator->SetBool("Danger", true);
  EXPECT_EQ(animator->GetFloat("Steer"), -0.5f);
  EXPECT_TRUE(animator->GetBool("Danger"));
  // Write stamps grow with each successful write, so Steer, written first, has the smaller one.
  EXPECT_LT(animator->LastWrite("Steer"), animator->LastWrite("Danger"));

  // Unknown names and the wrong type are ignored; reads give 0 / false.
  animator->SetFloat("Missing", 3.0f);
  // Steer is a Float, so this write must neither change its type nor disturb the -0.5 read back
  // below.
  animator->SetBool("Steer", true);
  animator->SetFloat("", 1.0f);
  EXPECT_EQ(animator->parameterCount(), 2);
  EXPECT_EQ(animator->GetFloat("Missing"), 0.0f);
  EXPECT_FALSE(animator->GetBool("Steer"));
  EXPECT_EQ(animator->GetFloat("Steer"), -0.5f);
  // Zero is the stamp of a name that has never been written.
  EXPECT_EQ(animator->LastWrite("Missing"), 0u);
}

TEST_F(AnimatorTest, FoundOnAnObjectOrItsChildren) {
  platform::GameObject* root = platform::GameObject::Create("Car");
  platform::GameObject* driver = platform::GameObject::Create("Driver", &root->transform());
  auto* animator = driver->AddComponent<Animator>();
  // The animator sits on the child only, so the search has to descend from the root to find it.
  EXPECT_EQ(root->GetComponentInChildren<Animator>(true), animator);
}

}  // namespace
