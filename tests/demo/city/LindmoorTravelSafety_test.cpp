// The arrival clearance test: poses of a floating demo car over a static
// slab, each with the props or collider kinds that decide it, the trailer's
// share of the test, and the box of each collider kind.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoTrailer.h"
#include "vexa/demo/city/LindmoorTravelSafety.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/city/lindmoor_test_support.h"
#include "tests/support/runtime_fixture.h"

namespace demo_test {
namespace {

using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::Lindmoor::LindmoorTravelSafety;

// A collider kind the clearance test cannot size.
class TravelSafetyOddCollider final : public platform::Collider {
  PLATFORM_TYPE(TravelSafetyOddCollider, platform::Collider, "Tests.TravelSafetyOddCollider", 0)
 public:
  bool hasShape() const override { return false; }
};

// Without the loose flag the box has no Rigidbody and is static ground. With it the body is
// kinematic, so it stays where it is put although it no longer counts as static.
GameObject* TravelSafetyBox(const char* name, Vector3 center, Vector3 size, Quaternion rotation = Quaternion::identity(),
                            bool loose = false) {
  GameObject* box = GameObject::Create(name);
  box->transform().SetPositionAndRotation(center, rotation);
  box->AddComponent<platform::BoxCollider>()->SetSize(size);
  if (loose) box->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
  return box;
}

class TravelSafetyTest : public platform_test::RuntimeTest {
 protected:
  // A slab with its top at y = 0 under everything the tests use.
  void SetUp() override { TravelSafetyBox("Slab", {0.0f, -0.5f, 0.0f}, {400.0f, 1.0f, 400.0f}); }

  VEXA_CarController* Car(std::function<void(GameObject&)> extra = {}, Vector3 at = {0.0f, 0.6f, 0.0f}) {
    return LindmoorTestCar("TravelSafetyCar", at, {}, std::move(extra));
  }

  // One instance serves all calls of a test, so anything it keeps from one call must not affect
  // the next answer. The same goes for the reason, which still holds the last refusal when a new
  // call begins.
  LindmoorTravelSafety safety_;
  std::string reason_;
};

// Each row: props put around a pose (the car floats at (0, 0.6, 0)), the
// pose and the answer.
TEST_F(TravelSafetyTest, PosesPassOnlyOverClearLevelStaticGround) {
  // The car stays at its start for the whole test; the rows only ask about other poses, and the
  // answers must not depend on the car having been moved there.
  VEXA_CarController* car = Car();
  ASSERT_NE(car, nullptr);
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    // A function and not a ready object, because several rows put their slope in the same place
    // and only one may exist at a time.
    std::function<GameObject*()> prop;  // made before the test, destroyed after it
    Vector3 position;
    Quaternion rotation;
    const char* reason;  // nullptr: clear
  };
  // The rows bracket the limits. A slope of 36 degrees (cosine 0.809) passes and 37.9 degrees
  // (0.789) does not; ground 4.7 m below is found and 4.9 m below is not. The slope poses sit 3 or
  // 4 m up so that the tilted box stays clear of the car and only the steepness decides. The loose
  // board is just 0.1 m high, too low to block, and fails as ground because it is not static.
  const Row rows[] = {
      {"flat clear ground", {}, {20.0f, 0.6f, 0.0f}, Quaternion::identity(), nullptr},
      {"its own place", {}, {0.0f, 0.6f, 0.0f}, Quaternion::identity(), nullptr},
      {"turned on clear ground", {}, {20.0f, 0.6f, 20.0f}, Quaternion::Euler(0.0f, 137.0f, 0.0f), nullptr},
      {"a parked crate in the box",
       [] { return TravelSafetyBox("Crate", {40.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f}); },
       {40.0f, 0.6f, 0.0f}, Quaternion::identity(), LindmoorTravelSafety::kBlocked},
      {"a loose board under one corner, below the box",
       [] { return TravelSafetyBox("Board", {40.9f, 0.05f, 2.1f}, {1.0f, 0.1f, 1.0f}, Quaternion::identity(), true); },
       {40.0f, 0.6f, 0.0f}, Quaternion::identity(), LindmoorTravelSafety::kNotLevel},
      {"a 45 degree slope under a pose high above it",
       [] { return TravelSafetyBox("Slope", {60.0f, 0.0f, 0.0f}, {12.0f, 1.0f, 12.0f}, Quaternion::Euler(0.0f, 0.0f, 45.0f)); },
       {60.0f, 4.0f, 0.0f}, Quaternion::identity(), LindmoorTravelSafety::kNotLevel},
      {"a slope a little steeper than the limit",
       [] { return TravelSafetyBox("Slope", {60.0f, 0.0f, 0.0f}, {12.0f, 1.0f, 12.0f}, Quaternion::Euler(0.0f, 0.0f, 37.9f)); },
       {60.0f, 3.0f, 0.0f}, Quaternion::identity(), LindmoorTravelSafety::kNotLevel},
      {"a slope a little gentler than the limit",
       [] { return TravelSafetyBox("Slope", {60.0f, 0.0f, 0.0f}, {12.0f, 1.0f, 12.0f}, Quaternion::Euler(0.0f, 0.0f, 36.0f)); },
       {60.0f, 3.0f, 0.0f}, Quaternion::identity(), nullptr},
      {"ground 4.9 m below", {}, {20.0f, 4.9f, 0.0f}, Quaternion::identity(), LindmoorTravelSafety::kNotLevel},
      {"ground 4.7 m below", {}, {20.0f, 4.7f, 0.0f}, Quaternion::identity(), nullptr},
      {"a rotation of four zeros", {}, {20.0f, 0.6f, 0.0f}, Quaternion(0.0f, 0.0f, 0.0f, 0.0f),
       LindmoorTravelSafety::kNoVehicle},
      {"a position with a NaN", {}, {20.0f, kNaN, 0.0f}, Quaternion::identity(), LindmoorTravelSafety::kNoVehicle},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // An empty std::function converts to false, so rows without a prop test the bare slab.
    GameObject* prop = row.prop ? row.prop() : nullptr;
    const bool clear = safety_.IsClear(car, row.position, row.rotation, reason_);
    EXPECT_EQ(clear, row.reason == nullptr);
    // On success the reason must be empty, not merely ignored: a clear row that follows a refused
    // one would otherwise show the old text.
    EXPECT_EQ(reason_, row.reason == nullptr ? "" : row.reason);
    // Removed at once, so the next row's overlap and ground checks do not meet it.
    if (prop != nullptr) rt().DestroyImmediate(prop);
  }
  // A missing car is an ordinary refusal with a reason, so callers may pass a null pointer.
  EXPECT_FALSE(safety_.IsClear(nullptr, {20.0f, 0.6f, 0.0f}, Quaternion::identity(), reason_));
  EXPECT_EQ(reason_, LindmoorTravelSafety::kNoVehicle);
}

// Parts of the car itself that the test refuses wherever the car goes.
TEST_F(TravelSafetyTest, CarsWithUnsizableOrTooManyCollidersAreBlockedEverywhere) {
  struct Row {
    const char* name;
    std::function<void(GameObject&)> extra;
    bool everywhere;  // else only where its own colliders fill the box
  };
  const Row rows[] = {
      {"another collider kind",
       [](GameObject& root) { GameObject::Create("Odd", &root.transform())->AddComponent<TravelSafetyOddCollider>(); },
       true},
      {"a mesh collider without a mesh",
       [](GameObject& root) { GameObject::Create("Hull", &root.transform())->AddComponent<platform::MeshCollider>(); },
       true},
      {"128 colliders of its own inside the box",
       [](GameObject& root) {
         // As many parts as the overlap query has slots, set 0.02 m apart from z = -1.5 to 1.04.
         // With every slot taken by the car's own colliders, an obstacle could have been left out
         // of the result, so a full list has to count as blocked.
         for (int i = 0; i < LindmoorTravelSafety::kOverlapSlots; ++i) {
           GameObject* part = GameObject::Create("Part", &root.transform());
           part->transform().SetLocalPosition({0.0f, 0.5f, -1.5f + 0.02f * static_cast<float>(i)});
           part->AddComponent<platform::BoxCollider>()->SetSize({0.1f, 0.1f, 0.1f});
         }
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VEXA_CarController* car = Car(row.extra, {0.0f, 0.6f, 0.0f});
    ASSERT_NE(car, nullptr);
    for (Vector3 at : {Vector3(0.0f, 0.6f, 0.0f), Vector3(30.0f, 0.6f, 30.0f)}) {
      // The many parts stay with the car at the origin. The box tested at x = 30 holds none of
      // them, so that pose is no case of a full list.
      if (!row.everywhere && at.x != 0.0f) continue;
      EXPECT_FALSE(safety_.IsClear(car, at, Quaternion::identity(), reason_));
      EXPECT_EQ(reason_, LindmoorTravelSafety::kBlocked);
    }
    // The whole car goes, not just the component, since the next row builds its own in the same
    // place and would find the old colliders there.
    rt().DestroyImmediate(&car->gameObject());
  }
}

// A hitched trailer is tested where the transport will leave it, its own
// colliders never block the car or itself, and without a body it is refused
// before its space is looked at. A test allocates nothing once warm.
TEST_F(TravelSafetyTest, TheHitchedTrailerIsTestedWhereTheTransportLeavesIt) {
  VEXA_CarController* car = Car();
  ASSERT_NE(car, nullptr);
  QuorvaneGames::VEXA_TrailerController* trailer = LindmoorTestTrailer(*car, "TravelSafetyTrailer");
  ASSERT_NE(trailer, nullptr);
  ASSERT_EQ(car->ConnectedTrailer(), trailer);
  // The trailer's distance from the car along z, used to place the crate where the trailer will
  // stand and not the car.
  const float hitch = LindmoorTestHitchOffset();

  // Clear ground, and the car's own place although car and trailer overlap it.
  EXPECT_TRUE(safety_.IsClear(car, {20.0f, 0.6f, 0.0f}, Quaternion::identity(), reason_)) << reason_;
  EXPECT_TRUE(safety_.IsClear(car, car->transform().position(), car->transform().rotation(), reason_)) << reason_;
  // A crate where the trailer lands, though the car's own spot is clear; turned
  // half round, the trailer lands ahead of the car instead.
  GameObject* crate = TravelSafetyBox("Crate", {20.0f, 0.5f, hitch - 1.0f}, {1.0f, 1.0f, 1.0f});
  EXPECT_FALSE(safety_.IsClear(car, {20.0f, 0.6f, 0.0f}, Quaternion::identity(), reason_));
  EXPECT_EQ(reason_, LindmoorTravelSafety::kBlocked);
  EXPECT_TRUE(safety_.IsClear(car, {20.0f, 0.6f, 0.0f}, Quaternion::Euler(0.0f, 180.0f, 0.0f), reason_))
      << reason_;
  rt().DestroyImmediate(crate);

  // A warm-up call whose answer does not matter: it lets buffers and the reason string reach their
  // size before the count is read.
  safety_.IsClear(car, {20.0f, 0.6f, 0.0f}, Quaternion::identity(), reason_);
  const std::uint64_t before = platform::AllocationCounter::ThreadCount();
  EXPECT_TRUE(safety_.IsClear(car, {20.0f, 0.6f, 0.0f}, Quaternion::identity(), reason_));
  EXPECT_EQ(platform::AllocationCounter::ThreadCount(), before);

  // Losing its body does not unhitch the trailer, and the ASSERT makes sure of it; otherwise the
  // car would be tested as towing nothing and the reason below could not appear.
  rt().DestroyImmediate(trailer->Rigid());
  ASSERT_EQ(car->ConnectedTrailer(), trailer);
  GameObject* blocker = TravelSafetyBox("Crate", {20.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f});
  EXPECT_FALSE(safety_.IsClear(car, {20.0f, 0.6f, 30.0f}, Quaternion::identity(), reason_));
  EXPECT_EQ(reason_, LindmoorTravelSafety::kTrailerNoBody);
  rt().DestroyImmediate(blocker);
}

TEST(TravelSafetyBounds, EachColliderKindGivesItsLocalBox) {
  // This test uses no fixture, so it needs a runtime of its own, created before the first object
  // and outliving them all.
  platform::Runtime runtime;
  GameObject* holder = GameObject::Create("Holder");
  auto* box = holder->AddComponent<platform::BoxCollider>();
  box->SetCenter({1.0f, 2.0f, 3.0f});
  box->SetSize({2.0f, 4.0f, 6.0f});
  auto* sphere = holder->AddComponent<platform::SphereCollider>();
  sphere->SetCenter({0.0f, 1.0f, 0.0f});
  sphere->SetRadius(0.5f);
  auto* odd = holder->AddComponent<TravelSafetyOddCollider>();
  auto* hull = holder->AddComponent<platform::MeshCollider>();
  struct Row {
    const platform::Collider* collider;
    Vector3 center, extents;
  };
  // Extents are half sizes, so the box of 2 × 4 × 6 gives (1, 2, 3), and a sphere has its radius
  // on each axis. The odd collider and the mesh collider without a mesh both get a unit box around
  // the origin.
  const Row rows[] = {{box, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}},
                      {sphere, {0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
                      {odd, {}, {0.5f, 0.5f, 0.5f}},
                      {hull, {}, {0.5f, 0.5f, 0.5f}}};
  for (const Row& row : rows) {
    const platform::Bounds b = LindmoorTravelSafety::LocalBounds(*row.collider);
    EXPECT_EQ(b.center(), row.center);
    EXPECT_EQ(b.extents(), row.extents);
  }
  // A capsule along each axis, long and short: max(height, 2 × radius) along it.
  struct CapsuleRow {
    int direction;
    float height, radius;
    Vector3 extents;
  };
  // Directions 0, 1 and 2 are x, y and z. A height of 3 gives 1.5 along the axis; in the last row
  // the height of 0.4 is less than the diameter of 1, so the capsule is a sphere with 0.5
  // everywhere.
  const CapsuleRow capsules[] = {{0, 3.0f, 0.5f, {1.5f, 0.5f, 0.5f}},
                                 {1, 3.0f, 0.5f, {0.5f, 1.5f, 0.5f}},
                                 {2, 3.0f, 0.5f, {0.5f, 0.5f, 1.5f}},
                                 {2, 0.4f, 0.5f, {0.5f, 0.5f, 0.5f}}};
  for (const CapsuleRow& row : capsules) {
    SCOPED_TRACE(row.direction);
    auto* capsule = holder->AddComponent<platform::CapsuleCollider>();
    capsule->SetDirection(row.direction);
    capsule->SetHeight(row.height);
    capsule->SetRadius(row.radius);
    EXPECT_EQ(LindmoorTravelSafety::LocalBounds(*capsule).extents(), row.extents);
  }
  // Finite numbers alone are not enough; the quaternion must also be long enough. The squared
  // lengths are 0.25 + 0.25 = 0.5, which is refused, and 0.36 + 0.36 = 0.72, which is accepted
  // although it is not normalized.
  EXPECT_FALSE(LindmoorTravelSafety::Finite(Quaternion(0.5f, 0.0f, 0.0f, 0.5f)));
  EXPECT_TRUE(LindmoorTravelSafety::Finite(Quaternion(0.6f, 0.0f, 0.0f, 0.6f)));
}

}  // namespace
}  // namespace demo_test
