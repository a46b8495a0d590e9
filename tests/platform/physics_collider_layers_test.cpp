// Colliders' own layer masks: a collider never touches the layers it
// excludes, and touches the layers it includes although the layer matrix
// ignores them; a query made for a layer passes through the colliders that
// exclude it; the masks and the other copyable properties travel with a
// copied collider.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "vexa/platform/physics/cast_commands.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/wheel_collider.h"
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

// Props 5 m apart, each a low box excluding some layer, and above each the
// casts of every form made for no layer, for the wheel layer and for another
// layer, and a host wheel on the wheel layer whose ray reaches the prop.
TEST_F(ColliderLayersTest, QueriesMadeForALayerSkipTheCollidersThatExcludeIt) {
  using platform::QueryTriggerInteraction;
  constexpr int kWheelLayer = 9;
  constexpr int kOtherLayer = 7;
  struct Prop {
    const char* what;
    std::int32_t exclude;
    bool onBody;
  };
  const Prop props[] = {
      {"excludes the wheel layer", 1 << kWheelLayer, false},
      {"on a body, excludes the wheel layer", 1 << kWheelLayer, true},
      {"excludes another layer", 1 << kOtherLayer, false},
      {"excludes nothing", 0, false},
  };
  const int forLayers[] = {-1, kWheelLayer, kOtherLayer};
  constexpr std::size_t kPerProp = std::size(forLayers);
  std::vector<platform::RaycastCommand> rays;
  std::vector<platform::SpherecastCommand> spheres;
  std::vector<platform::WheelCollider*> wheels;
  for (std::size_t i = 0; i < std::size(props); ++i) {
    const float x = 5.0f * static_cast<float>(i);
    GameObject* prop = GameObject::Create(props[i].what);
    prop->transform().SetPosition({x, 0.25f, 0});  // top at 0.5
    auto* box = prop->AddComponent<platform::BoxCollider>();
    box->SetSize({1.0f, 0.5f, 1.0f});
    box->SetExcludeLayers(props[i].exclude);
    if (props[i].onBody) prop->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
    for (const int forLayer : forLayers) {
      rays.push_back({{x, 1.6f, 0}, Vector3::down(), 5.0f, platform::Physics::kAllLayers,
                      QueryTriggerInteraction::UseGlobal, forLayer});
      spheres.push_back({{x, 1.6f, 0}, 0.2f, Vector3::down(), 5.0f, platform::Physics::kAllLayers,
                         QueryTriggerInteraction::UseGlobal, forLayer});
    }
    // A hovering body, its box at 2 m clear of the casts, its wheel reaching down to 0.4.
    GameObject* car = GameObject::Create("Car");
    car->transform().SetPosition({x, 1.0f, 0});
    auto* carBox = car->AddComponent<platform::BoxCollider>();
    carBox->SetCenter({0, 1, 0});
    carBox->SetSize({0.2f, 0.2f, 0.2f});
    car->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
    GameObject* wheel = GameObject::Create("Wheel", &car->transform());
    wheel->SetLayer(kWheelLayer);
    auto* collider = wheel->AddComponent<platform::WheelCollider>();
    collider->SetRadius(0.3f);
    collider->SetSuspensionDistance(0.3f);
    wheels.push_back(collider);
  }
  const std::size_t casts = rays.size();
  std::vector<platform::RaycastHit> rayHits(casts), sphereHits(casts), groupedHits(casts);
  platform::RaycastCommand::ScheduleBatch(rays, rayHits, 2).Complete();
  platform::SpherecastCommand::ScheduleBatch(spheres, sphereHits, 2).Complete();
  // One group per prop, its sweeps made for different layers.
  platform::SpherecastCommand::ScheduleGroupedBatch(spheres, groupedHits, static_cast<int>(kPerProp), 1).Complete();
  Steps(1);
  for (std::size_t i = 0; i < std::size(props); ++i) {
    SCOPED_TRACE(props[i].what);
    const platform::LayerMask exclude(props[i].exclude);
    for (std::size_t k = 0; k < kPerProp; ++k) {
      SCOPED_TRACE(forLayers[k]);
      const bool seen = forLayers[k] < 0 || !exclude.Contains(forLayers[k]);
      const std::size_t at = i * kPerProp + k;
      for (const platform::RaycastHit* hit : {&rayHits[at], &sphereHits[at], &groupedHits[at]}) {
        EXPECT_EQ(hit->collider() != nullptr, seen);
        if (seen) {
          EXPECT_NEAR(hit->point.y, 0.5f, 1e-4f);
        }
      }
    }
    // Queries made for no layer see every prop, as before.
    platform::RaycastHit hit;
    EXPECT_TRUE(platform::Physics::Raycast(rays[i * kPerProp].from, Vector3::down(), hit, 5.0f));
    platform::WheelHit ground;
    EXPECT_EQ(wheels[i]->GetGroundHit(ground), !exclude.Contains(kWheelLayer));
    EXPECT_EQ(wheels[i]->isGrounded(), !exclude.Contains(kWheelLayer));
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
