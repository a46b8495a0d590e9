// Colliders' own layer masks: a collider never touches the layers it
// excludes, and touches the layers it includes although the layer matrix
// ignores them; the masks and the other copyable properties travel with a
// copied collider.
#include <gtest/gtest.h>

#include "vexa/platform/physics/physics.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/platform/physics_scene.h"

namespace {

using platform::GameObject;
using platform::Vector3;

class ColliderLayersTest : public platform_test::PhysicsTest {
 protected:
  // A falling 1 m box on `layer`, 1 m above a ground box on layer 0.
  platform::BoxCollider* FallingBox(int layer) {
    GameObject* ground = BoxGround();
    (void)ground;
    GameObject* box = GameObject::Create("Box");
    box->SetLayer(layer);
    box->transform().SetPosition({0, 1.0f, 0});
    box->AddComponent<platform::Rigidbody>();
    return box->AddComponent<platform::BoxCollider>();
  }
  // The box's height after a second of falling: it rests near 0.5 on the ground.
  float HeightAfterFalling(platform::BoxCollider* box) {
    Steps(50);
    return box->transform().position().y;
  }
};

TEST_F(ColliderLayersTest, ExcludedLayersAreNeverTouchedAndIncludedOnesOverrideTheMatrix) {
  struct Case {
    const char* what;
    int layer;
    bool ignoreInMatrix;
    std::int32_t exclude, include;
    bool rests;
  };
  const Case cases[] = {
      {"plain", 3, false, 0, 0, true},
      {"excludes the ground's layer", 3, false, 1 << 0, 0, false},
      {"excludes another layer", 3, false, 1 << 7, 0, true},
      {"matrix ignores the pair", 3, true, 0, 0, false},
      {"includes the ground's layer", 3, true, 0, 1 << 0, true},
      {"exclusion wins over inclusion", 3, false, 1 << 0, 1 << 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    platform::BoxCollider* box = FallingBox(c.layer);
    platform::Physics::IgnoreLayerCollision(0, c.layer, c.ignoreInMatrix);
    box->SetExcludeLayers(c.exclude);
    box->SetIncludeLayers(c.include);
    const float y = HeightAfterFalling(box);
    if (c.rests)
      EXPECT_NEAR(y, 0.5f, 0.05f);
    else
      EXPECT_LT(y, -1.0f);
  }
}

TEST_F(ColliderLayersTest, CopiesKeepEveryProperty) {
  GameObject* a = GameObject::Create("A");
  auto* box = a->AddComponent<platform::BoxCollider>();
  box->SetContactOffset(0.04f);
  box->SetContactOffset(-1.0f);  // refused: the offset stays positive
  box->SetProvidesContacts(true);
  box->SetExcludeLayers(1 << 5);
  box->SetIncludeLayers(1 << 6);
  box->SetLayerOverridePriority(3);
  const platform::BoxCollider copy(*box);
  EXPECT_EQ(copy.contactOffset(), 0.04f);
  EXPECT_TRUE(copy.providesContacts());
  EXPECT_EQ(copy.excludeLayers().value, 1 << 5);
  EXPECT_EQ(copy.includeLayers().value, 1 << 6);
  EXPECT_EQ(copy.layerOverridePriority(), 3);
  auto* mesh = a->AddComponent<platform::MeshCollider>();
  EXPECT_EQ(mesh->cookingOptions(), platform::MeshColliderCookingOptions::Default);
  mesh->SetCookingOptions(platform::MeshColliderCookingOptions::None);
  EXPECT_EQ(platform::MeshCollider(*mesh).cookingOptions(), platform::MeshColliderCookingOptions::None);
}

}  // namespace
