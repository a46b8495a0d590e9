// Moving a root object into another loaded scene, and components hidden from
// the author's listing.
#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;
using SceneMoveTest = platform_test::RuntimeTest;
using platform_test::Probe;
using platform_test::Trace;

// Returns the scene found by name after one frame has run, so the additive load gets a frame to
// take effect before the lookup. The first test checks the result for null before using it.
Scene* LoadAdditive(Runtime& rt, const char* name) {
  SceneManager::RegisterScene(name, std::string("Scenes/") + name, [](Scene&) {});
  SceneManager::LoadScene(name, LoadSceneMode::Additive);
  rt.RunFrames(1);
  return SceneManager::GetSceneByName(name);
}

TEST_F(SceneMoveTest, ARootMovesWithItsTreeAndStaysAwake) {
  Scene* other = LoadAdditive(rt(), "Other");
  ASSERT_NE(other, nullptr);
  GameObject* root = GameObject::Create("Root");
  GameObject* child = GameObject::Create("Child", &root->transform());
  child->AddComponent<Probe>("c");
  // Adding the probe may already have recorded hooks. Clearing here makes the empty trace checked
  // below speak for the move alone.
  Trace().clear();

  EXPECT_TRUE(SceneManager::MoveGameObjectToScene(root, other));
  EXPECT_EQ(root->scene(), other);
  // Nothing moved the child by name: it changes scene because its root did, and it stays active on
  // the way.
  EXPECT_EQ(child->scene(), other);
  EXPECT_TRUE(child->activeInHierarchy());
  EXPECT_TRUE(Trace().empty()) << "a move between live scenes runs no hooks";
  std::vector<GameObject*> roots;
  other->GetRootGameObjects(roots);
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0], root);
  // Asking for the scene the object is already in counts as success, not as a refusal.
  EXPECT_TRUE(SceneManager::MoveGameObjectToScene(root, other)) << "already there";
}

TEST_F(SceneMoveTest, AChildObjectOrAMissingSceneIsRefused) {
  Scene* other = LoadAdditive(rt(), "Other");
  GameObject* root = GameObject::Create("Root");
  GameObject* child = GameObject::Create("Child", &root->transform());
  platform_test::LogCapture log;
  // A child cannot leave its parent's scene alone, so the call returns false and logs a warning.
  // Null for either argument also gives false.
  EXPECT_FALSE(SceneManager::MoveGameObjectToScene(child, other));
  EXPECT_TRUE(log.Contains(LogKind::Warning, "only works for root objects"));
  EXPECT_FALSE(SceneManager::MoveGameObjectToScene(root, nullptr));
  EXPECT_FALSE(SceneManager::MoveGameObjectToScene(nullptr, other));
  // A refused move leaves the hierarchy as it was; the child is not detached as a side effect.
  EXPECT_EQ(child->parent(), root);
}

TEST_F(SceneMoveTest, HiddenComponentsAreLeftOutOfTheAuthoredListingAndKeptByCopies) {
  GameObject* g = GameObject::Create("Owner");
  auto* shown = g->AddComponent<Probe>("shown");
  auto* hidden = g->AddComponent<Probe>("hidden");
  hidden->SetHiddenInInspector(true);
  std::vector<Component*> listed;
  g->GetAuthoredComponents(listed);
  ASSERT_EQ(listed.size(), 2u);  // the transform and the shown probe
  EXPECT_EQ(listed[1], shown);
  EXPECT_EQ(g->GetComponents<Probe>().size(), 2u) << "lookups still find the hidden one";

  GameObject* copy = Instantiate(*g);
  // The copy holds both probes in the order they were added, so index 0 is the shown one and index
  // 1 the hidden one.
  std::vector<Probe*> probes;
  copy->GetComponents(probes);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_FALSE(probes[0]->hiddenInInspector());
  EXPECT_TRUE(probes[1]->hiddenInInspector());
}

}  // namespace
