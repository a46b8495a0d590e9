// Breakable street props met by a stand-in vehicle (a body carrying the
// vehicle root): the break speed, who may break a prop, the fragments' names,
// masses and launch, what released parts collide with, their removal, and a
// knocked hydrant in one piece.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoLayers.h"
#include "vexa/demo/world/LindmoorBreakableProp.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/world/breakable_prop_support.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;
using prop_test::PropCar;

// Checks how a prop breaks by sending a moving body into it and stepping the runtime. Bench builds
// the prop, a first step lets it set itself up, MakePropCar supplies the body that hits it, and
// Debris collects the released fragments by name. Frame time and physics step are set to the same
// length, so durations convert to a frame count by dividing by kPropStep. The mesh and material
// belong to the fixture and the pieces refer to them through Ref, so both have to live as long as
// the props use them.
class BreakablePropTest : public platform_test::RuntimeTest {
 protected:
  BreakablePropTest() {
    platform::Time::SetFixedDeltaTime(prop_test::kPropStep);
    platform::Time::SetCaptureDeltaTime(prop_test::kPropStep);
    VEXA_DemoLayers::Apply();
    box_ = platform::ProceduralMesh::Box({0.4f, 0.1f, 0.3f});
    wood_ = std::make_unique<platform::Material>(platform::Shader::Find("Standard"));
  }

  // A 20 kg bench at `at` with a 0.6 m sensor box, a lamp below it and
  // `pieces` fragments along its x axis (one without material when asked).
  LindmoorBreakableProp* Bench(Vector3 at, int pieces, bool oneWithoutMaterial = false) {
    GameObject* bench = GameObject::Create("Bench");
    bench->transform().SetPosition(at);
    bench->AddComponent<platform::BoxCollider>()->SetSize({1.6f, 0.6f, 0.6f});
    bench->AddComponent<platform::MeshRenderer>();
    auto* body = bench->AddComponent<platform::Rigidbody>();
    body->SetMass(20.0f);
    // With the centre of mass at the origin, a piece's localPosition is also its offset from that
    // centre, which the launch spread is worked out from.
    body->SetCenterOfMass(Vector3::zero());
    GameObject::Create("Lamp", &bench->transform())->AddComponent<platform::Light>();
    auto* prop = bench->AddComponent<LindmoorBreakableProp>();
    for (int i = 0; i < pieces; ++i) {
      LindmoorBreakableProp::Piece piece;
      piece.mesh = platform::Ref<platform::Mesh>(box_.get());
      if (!(oneWithoutMaterial && i == 1)) piece.material = platform::Ref<platform::Material>(wood_.get());
      // Pieces sit at x = -0.75, -0.25, 0.25 and 0.75 for indices 0 to 3; a count below four
      // leaves the row off-centre.
      piece.localPosition = {-0.75f + 0.5f * static_cast<float>(i), 0.0f, 0.0f};
      prop->pieces.push_back(piece);
    }
    return prop;
  }
  static std::vector<GameObject*> Debris() {
    std::vector<GameObject*> found;
    for (platform::Rigidbody* body : platform::FindObjectsOfType<platform::Rigidbody>())
      if (body->gameObject().name() == "Bench | debris") found.push_back(&body->gameObject());
    return found;
  }
  void Steps(int n) { rt().RunFrames(n); }

  std::unique_ptr<platform::Mesh> box_;
  std::unique_ptr<platform::Material> wood_;
};

TEST_F(BreakablePropTest, AVehicleBodyBreaksABenchFromTheBreakSpeedOnceAndABodyBelowTheRootNever) {
  const struct {
    const char* name;
    float speed;  // m/s
    bool bodyOnChild;
    bool broken;
  } cases[] = {
      {"0.9 m/s", 0.9f, false, false},
      {"1 m/s", 1.0f, false, true},
      {"a body on a child of the root", 6.0f, true, false},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LindmoorBreakableProp* prop = Bench({x, 0.3f, 0.0f}, 3);
    // Bench sets neither the trigger nor the kinematic flag; the prop must do both itself in this
    // first step, before the car arrives.
    Steps(1);
    EXPECT_TRUE(prop->GetComponent<platform::BoxCollider>()->isTrigger());
    EXPECT_TRUE(prop->GetComponent<platform::Rigidbody>()->isKinematic());
    // At 6 m/s the last case is well above the break speed, so its bench staying whole has to come
    // from where the body sits.
    const PropCar car = prop_test::MakePropCar({x, 0.5f, 0.7f}, {0.0f, 0.0f, -c.speed}, c.bodyOnChild);
    Steps(3);
    EXPECT_EQ(prop->IsBroken(), c.broken);
    if (c.broken) {
      EXPECT_NEAR(prop->ImpactSpeed(), c.speed, 1e-3f);
      EXPECT_EQ(prop->ReleasedPieceCount(), 3);
      EXPECT_FALSE(prop->GetComponentInChildren<platform::Light>(true)->enabled()) << "the lights go off";
      EXPECT_FALSE(prop->GetComponent<platform::MeshRenderer>()->enabled()) << "the prop is hidden";
      // A later, faster contact does nothing.
      prop_test::MakePropCar({x, 0.5f, 0.7f}, {0.0f, 0.0f, -8.0f}, false);
      // At 8 m/s this contact would raise the stored impact speed or release three more fragments
      // if a broken prop still reacted.
      Steps(3);
      EXPECT_NEAR(prop->ImpactSpeed(), c.speed, 1e-3f);
      EXPECT_EQ(Debris().size(), 3u);
    }
    // Debris searches the whole scene, so leftover fragments would be counted in the next case;
    // the 20 m shift keeps the setups themselves apart.
    for (GameObject* o : Debris()) platform::DestroyImmediate(o);
    platform::DestroyImmediate(car.root);
    x += 20.0f;
  }
}

TEST_F(BreakablePropTest, FragmentsAreNamedWeighedAndLaunchedAndOnlyThoseWithMeshAndMaterialFly) {
  LindmoorBreakableProp* prop = Bench({0.0f, 0.3f, 0.0f}, 4, true);
  prop->debrisLifetime = 2.0f;
  Steps(1);
  const platform::Ref<GameObject> bench(&prop->gameObject());
  prop_test::MakePropCar({0.0f, 0.5f, 0.7f}, {0.0f, 0.0f, -30.0f}, false);
  Steps(1);
  ASSERT_TRUE(prop->IsBroken());
  EXPECT_EQ(prop->ReleasedPieceCount(), 3) << "the piece without material stays";
  const std::vector<GameObject*> debris = Debris();
  ASSERT_EQ(debris.size(), 3u);
  prop_test::StepToLaunch(rt(), *debris[0]->GetComponent<platform::Rigidbody>());
  // v × 0.55 = 16.5 m/s, held to 12 m/s, then 1.2 m/s up; the spread is
  // 2 × the piece's offset from the centre of mass, at most 2.5 m/s.
  const float offsets[] = {-0.75f, 0.25f, 0.75f};  // the pieces released, in order
  for (std::size_t i = 0; i < debris.size(); ++i) {
    SCOPED_TRACE(i);
    auto* body = debris[i]->GetComponent<platform::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(debris[i]->transform().parent(), nullptr);
    // The mass is divided by the four pieces authored, not by the three released, so the piece
    // that stays behind doesn't make the others heavier.
    EXPECT_FLOAT_EQ(body->mass(), 5.0f) << "20 kg over four pieces";
    EXPECT_EQ(body->collisionDetectionMode(), platform::CollisionDetectionMode::ContinuousSpeculative);
    const Vector3 v = prop_test::LaunchVelocity(*body);
    // The spread comes to -1.5, 0.5 and 1.5 m/s, under the 2.5 m/s limit, so this checks the
    // factor and not the cap.
    EXPECT_NEAR(v.x, 2.0f * offsets[i], 0.05f);
    EXPECT_NEAR(v.y, 1.2f, 0.05f);
    EXPECT_NEAR(v.z, -12.0f, 0.05f);
    const Vector3 size = debris[i]->GetComponent<platform::BoxCollider>()->size();
    EXPECT_NEAR(size.x, 0.4f, 1e-5f);
    EXPECT_NEAR(size.y, 0.1f, 1e-5f);
  }
  const Vector3 w = debris[0]->GetComponent<platform::Rigidbody>()->angularVelocity();
  // Spin of the first fragment, about (2.70, -0.52, 0.17) rad/s; sine and cosine keep each axis
  // within 4 rad/s.
  EXPECT_NEAR(w.x, 4.0f * std::sin(2.4f), 0.05f);
  EXPECT_NEAR(w.y, 4.0f * std::cos(1.7f), 0.05f);
  EXPECT_NEAR(w.z, 4.0f * std::sin(3.1f), 0.05f);

  // Converted to Refs while the fragments still exist; the raw pointers in debris mustn't be
  // followed once the lifetime has run out.
  std::vector<platform::Ref<GameObject>> held;
  for (GameObject* o : debris) held.emplace_back(o);
  // Just short of the 2 s lifetime the hidden bench must still exist; the 0.2 s after it takes the
  // time past the limit.
  Steps(static_cast<int>(1.9f / prop_test::kPropStep));
  EXPECT_NE(bench.get(), nullptr);
  Steps(static_cast<int>(0.2f / prop_test::kPropStep));
  EXPECT_EQ(bench.get(), nullptr) << "gone after debrisLifetime";
  for (const auto& o : held) EXPECT_EQ(o.get(), nullptr);
}

TEST_F(BreakablePropTest, FragmentsMeetTheWorldButNeitherTheCarNorOtherProps) {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  ASSERT_NE(settings, nullptr);
  const int propLayer = platform::LayerMask::NameToLayer(settings->VEXAPropLayer);
  ASSERT_GE(propLayer, 0);
  GameObject* ground = GameObject::Create("Ground");
  // Ground top is at y = -3.0 and the other prop's top at -0.4. A fragment 0.1 m high lying flat
  // would have its centre near -0.35 on the prop and -2.95 on the ground, which the limits -0.7
  // and -3.1 tell apart.
  ground->transform().SetPosition({0.0f, -3.5f, 0.0f});
  ground->AddComponent<platform::BoxCollider>()->SetSize({40.0f, 1.0f, 40.0f});
  GameObject* shelf = GameObject::Create("Other prop");  // a prop's collider under the bench
  shelf->SetLayer(propLayer);
  shelf->transform().SetPosition({0.0f, -0.5f, 0.0f});
  shelf->AddComponent<platform::BoxCollider>()->SetSize({40.0f, 0.2f, 40.0f});
  LindmoorBreakableProp* prop = Bench({0.0f, 0.3f, 0.0f}, 3);
  Steps(1);
  const PropCar car = prop_test::MakePropCar({0.0f, 0.5f, 0.7f}, {0.0f, 0.0f, -1.5f}, false);
  Steps(2);
  ASSERT_TRUE(prop->IsBroken());
  for (GameObject* fragment : Debris()) {
    auto* box = fragment->GetComponent<platform::BoxCollider>();
    EXPECT_EQ(fragment->layer(), propLayer);
    EXPECT_TRUE(platform::Physics::GetIgnoreCollision(*box, *car.collider)) << "the car's colliders are ignored";
    // Two separate means are checked: the pairwise ignore covers this car's collider, and the
    // excluded layers cover the vehicle, wheel collider and prop layers in general.
    for (const std::string* name : {&settings->VEXALayer, &settings->VEXAWheelColliderLayer, &settings->VEXAPropLayer})
      EXPECT_TRUE(box->excludeLayers().Contains(platform::LayerMask::NameToLayer(*name))) << *name;
  }
  Steps(static_cast<int>(2.5f / prop_test::kPropStep));
  // The count must still be three after 2.5 s, or the height checks below would pass over removed
  // fragments.
  ASSERT_EQ(Debris().size(), 3u);
  for (GameObject* fragment : Debris()) {
    const float y = fragment->transform().position().y;
    EXPECT_LT(y, -0.7f) << "fell through the other prop";
    EXPECT_GT(y, -3.1f) << "rests on the world";
  }
}

TEST_F(BreakablePropTest, AWheelProbeOverAFragmentFindsNoGround) {
  GameObject* ground = GameObject::Create("Ground");
  ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
  ground->AddComponent<platform::BoxCollider>()->SetSize({40.0f, 1.0f, 40.0f});
  LindmoorBreakableProp* prop = Bench({0.0f, 0.3f, 0.0f}, 1);
  Steps(1);
  // Just above the 1 m/s break speed, so the fragment leaves slowly, at 1.1 × 0.55 = 0.605 m/s,
  // and has time to come to rest.
  prop_test::MakePropCar({0.0f, 0.5f, 0.7f}, {0.0f, 0.0f, -1.1f}, false);
  Steps(static_cast<int>(2.0f / prop_test::kPropStep));
  ASSERT_TRUE(prop->IsBroken());
  const std::vector<GameObject*> debris = Debris();
  ASSERT_EQ(debris.size(), 1u);
  const platform::Bounds rest = debris[0]->GetComponent<platform::BoxCollider>()->bounds();
  // A wheel whose ray reaches 0.1 m into the fragment and stops short of the ground.
  const Vector3 over = rest.center() + Vector3(0.0f, rest.extents().y + 0.45f, 0.0f);
  platform::WheelCollider* wheel = prop_test::WheelOver(over);
  // Same height over bare ground, as a control: since its ray finds nothing there, a grounded
  // wheel over the fragment would have to be standing on the fragment.
  platform::WheelCollider* beside = prop_test::WheelOver(over + Vector3(3.0f, 0.0f, 0.0f));
  Steps(2);
  EXPECT_FALSE(beside->isGrounded()) << "the ray stops short of the ground";
  EXPECT_FALSE(wheel->isGrounded());
}

TEST_F(BreakablePropTest, AHydrantIsKnockedInOnePieceThatMeetsTheWorldOnly) {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  ASSERT_NE(settings, nullptr);
  GameObject* hydrant = GameObject::Create("Hydrant");
  hydrant->transform().SetPosition({0.0f, 0.4f, 0.0f});
  auto* sensor = hydrant->AddComponent<platform::BoxCollider>();
  sensor->SetSize({0.3f, 0.8f, 0.3f});
  hydrant->AddComponent<platform::Rigidbody>()->SetMass(40.0f);
  // No pieces are added, and that selects the one-piece knock: the hydrant's own body is released
  // and counted as one.
  auto* prop = hydrant->AddComponent<LindmoorBreakableProp>();
  prop->debrisLifetime = 3.0f;
  const platform::Ref<GameObject> held(hydrant);
  Steps(1);
  const PropCar car = prop_test::MakePropCar({0.0f, 0.5f, 0.6f}, {0.0f, 0.0f, -10.0f}, false);
  Steps(1);
  ASSERT_TRUE(prop->IsBroken());
  EXPECT_EQ(prop->ReleasedPieceCount(), 1);
  auto* body = hydrant->GetComponent<platform::Rigidbody>();
  EXPECT_FALSE(body->isKinematic());
  prop_test::StepToLaunch(rt(), *body);
  // Checked after the launch: the sensor has to be solid again to meet the world, with the same
  // car and layers left out as for fragments.
  EXPECT_FALSE(sensor->isTrigger());
  EXPECT_TRUE(platform::Physics::GetIgnoreCollision(*sensor, *car.collider));
  for (const std::string* name : {&settings->VEXALayer, &settings->VEXAWheelColliderLayer, &settings->VEXAPropLayer})
    EXPECT_TRUE(sensor->excludeLayers().Contains(platform::LayerMask::NameToLayer(*name))) << *name;
  const Vector3 v = prop_test::LaunchVelocity(*body);
  EXPECT_NEAR(v.z, -5.5f, 0.1f) << "10 m/s × 0.55";
  EXPECT_NEAR(v.y, 1.2f, 0.1f);
  EXPECT_TRUE(Debris().empty());
  // This passes the 3 s lifetime; with no fragments, the hydrant itself is what gets removed.
  Steps(static_cast<int>(3.1f / prop_test::kPropStep));
  EXPECT_EQ(held.get(), nullptr);
}

}  // namespace
