// Queries on known geometry: rays, sphere casts, overlaps and closest points
// for every collider kind, starts inside, back faces, trigger choices, layer
// masks, moved Transforms, caller buffers, and the cast batches.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/cast_commands.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/detail/geometry.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/scene/layers.h"
#include "tests/platform/physics_scene.h"
#include "tests/support/log_capture.h"

namespace {

using namespace platform;
using platform_test::Kind;

// The grouped answers are the single ones, bit for bit; counts the hits.
void ExpectSameHits(const std::vector<RaycastHit>& grouped, const std::vector<RaycastHit>& single, int& hits) {
  // The loop runs to the size of single, so grouped must be at least as long. A failed ASSERT
  // leaves only this helper, not the test that called it, which is why callers look at
  // HasFatalFailure() afterwards.
  for (std::size_t i = 0; i < single.size(); ++i) {
    // Adds to whatever the caller passes in, so the caller sets it to zero first. The tests then
    // demand a minimum, since two lists of misses would also compare equal.
    hits += single[i].collider() != nullptr;
    ASSERT_EQ(grouped[i].colliderId, single[i].colliderId) << i;
    ASSERT_EQ(grouped[i].triangleIndex, single[i].triangleIndex) << i;
    // memcmp compares the stored bits, so 0.0 and -0.0 differ here although == calls them equal.
    ASSERT_EQ(std::memcmp(&grouped[i].point, &single[i].point, sizeof(Vector3)), 0) << i;
    ASSERT_EQ(std::memcmp(&grouped[i].normal, &single[i].normal, sizeof(Vector3)), 0) << i;
    ASSERT_EQ(std::memcmp(&grouped[i].distance, &single[i].distance, sizeof(float)), 0) << i;
  }
}

// One collider of each kind, 10 m apart along x, their tops at y = 0.5
// (the mesh: a 4 m grid at y = 0). Plus a box turned 30° about y.
class PhysicsQueries : public platform_test::PhysicsTest {
 protected:
  // Carries on the 10 m spacing: the four kinds in Build() take x = 0, 10, 20 and 30, the mesh 40
  // and the turned box 50.
  static constexpr float kMeshX = 40.0f;
  static constexpr float kTurnedX = 50.0f;
  static Quaternion Turn() { return Quaternion::AngleAxis(30.0f, Vector3::up()); }

  // Fills shapes in a fixed order that the tests index by number: 0 box, 1 sphere, 2 capsule, 3
  // hull, 4 mesh, 5 turned box. The object names matter too, as the cast table compares them with
  // the name of the collider that was hit. A new shape belongs at the end, or those indices shift.
  void Build() {
    const Kind kinds[] = {Kind::Box, Kind::Sphere, Kind::Capsule, Kind::Hull};
    for (int i = 0; i < 4; ++i) {
      GameObject* g = GameObject::Create(platform_test::KindName(kinds[i]));
      g->transform().SetPosition({10.0f * static_cast<float>(i), 0, 0});
      shapes.push_back(AddShape(*g, kinds[i]));
    }
    GameObject* mesh = GameObject::Create("Mesh");
    mesh->transform().SetPosition({kMeshX, 0, 0});
    auto* mc = mesh->AddComponent<MeshCollider>();
    mc->SetSharedMesh(GridMesh(2, 4.0f));
    shapes.push_back(mc);
    GameObject* turned = GameObject::Create("Turned");
    turned->transform().SetPosition({kTurnedX, 0, 0});
    turned->transform().SetRotation(Turn());
    shapes.push_back(turned->AddComponent<BoxCollider>());
  }

  std::vector<Collider*> shapes;
};

// One row of the cast table. When hits is false the test stops after checking the return value, so
// the collider, distance, normal and point of such a row are not read.
struct CastCase {
  const char* name;
  Vector3 origin;
  Vector3 direction;
  float radius;  // 0: a ray
  bool hits;
  const char* collider;
  // How far the ray or the sphere's centre travels, not the way to the contact point. A sphere of
  // radius 0.25 falling from y = 5 onto a top at 0.5 travels 5 - 0.5 - 0.25 = 4.25.
  float distance;
  Vector3 normal;
  Vector3 point;
};

// Runs each row as a ray or a sphere cast against the shapes of Build() and compares the nearest
// hit with values worked out by hand. The shapes stand far enough apart that a downward cast
// concerns just one of them.
TEST_F(PhysicsQueries, CastTableOnKnownGeometry) {
  Build();
  const Vector3 down = Vector3::down();
  // The outward normal of the turned box's +x face, with x = cos 30° = 0.866. That face is the
  // plane n · (p - centre) = 0.5. A ray along -x from 5 m out meets it where 0.866 * (5 - d) =
  // 0.5, so d = 5 - 0.577 = 4.423.
  const Vector3 n30 = Turn() * Vector3::right();
  const float turnedDistance = 5.0f - 0.5f / n30.x;
  // The centre passes 0.1 m outside the edge (x = 0.6 against 0.5), so at contact the 0.25 radius
  // is the long side of a right triangle: sqrt(0.0625 - 0.01) = 0.229. The sphere therefore
  // travels 4.5 - 0.229 = 4.271.
  const float edgeRise = std::sqrt(0.25f * 0.25f - 0.1f * 0.1f);  // sphere centre above the edge at contact
  // The round shapes use a 3-4-5 triangle: 0.3 m off the axis of a 0.5 m radius the surface is 0.4
  // m up, and the normal is (0.6, 0.8). The capsule lies along x with its cap centres 0.5 m from
  // the middle, so x = 20.8 is 0.3 m past one and gives the same numbers. The misses pass 1 mm or
  // more outside the limit, such as 0.751 against 0.5 + 0.25.
  const CastCase cases[] = {
      {"ray box", {0, 5, 0}, down, 0, true, "Box", 4.5f, Vector3::up(), {0, 0.5f, 0}},
      {"ray sphere", {10, 5, 0}, down, 0, true, "Sphere", 4.5f, Vector3::up(), {10, 0.5f, 0}},
      {"ray sphere off centre", {10.3f, 5, 0}, down, 0, true, "Sphere", 5.0f - 0.4f, {0.6f, 0.8f, 0}, {10.3f, 0.4f, 0}},
      {"ray capsule", {20.2f, 5, 0.3f}, down, 0, true, "Capsule", 5.0f - 0.4f, {0, 0.8f, 0.6f}, {20.2f, 0.4f, 0.3f}},
      {"ray capsule cap", {20.8f, 5, 0}, down, 0, true, "Capsule", 5.0f - 0.4f, {0.6f, 0.8f, 0}, {20.8f, 0.4f, 0}},
      {"ray hull", {30.2f, 5, -0.1f}, down, 0, true, "Hull", 4.5f, Vector3::up(), {30.2f, 0.5f, -0.1f}},
      {"ray mesh", {kMeshX + 0.7f, 5, 1.1f}, down, 0, true, "Mesh", 5.0f, Vector3::up(), {kMeshX + 0.7f, 0, 1.1f}},
      {"ray turned box side", {kTurnedX + 5, 0, 0}, Vector3::left(), 0, true, "Turned", turnedDistance, n30,
       {kTurnedX + 5 - turnedDistance, 0, 0}},
      {"sphere cast box", {0.2f, 5, 0}, down, 0.25f, true, "Box", 4.25f, Vector3::up(), {0.2f, 0.5f, 0}},
      {"sphere cast sphere", {10, 5, 0}, down, 0.25f, true, "Sphere", 4.25f, Vector3::up(), {10, 0.5f, 0}},
      {"sphere cast capsule", {20.3f, 5, 0}, down, 0.25f, true, "Capsule", 4.25f, Vector3::up(), {20.3f, 0.5f, 0}},
      {"sphere cast hull", {30, 5, 0.3f}, down, 0.25f, true, "Hull", 4.25f, Vector3::up(), {30, 0.5f, 0.3f}},
      {"sphere cast mesh", {kMeshX - 1.3f, 5, 0.4f}, down, 0.25f, true, "Mesh", 4.75f, Vector3::up(),
       {kMeshX - 1.3f, 0, 0.4f}},
      // The box's edge, reached by the sphere's side.
      {"sphere cast box edge", {0.6f, 5, 0}, down, 0.25f, true, "Box", 4.5f - edgeRise, {0.1f, edgeRise, 0},
       {0.5f, 0.5f, 0}},
      {"ray just outside box", {0.51f, 5, 0}, down, 0, false, nullptr, 0, {}, {}},
      {"ray just outside sphere", {10.501f, 5, 0}, down, 0, false, nullptr, 0, {}, {}},
      {"sphere cast just outside box", {0, 5, 0.751f}, down, 0.25f, false, nullptr, 0, {}, {}},
      {"sphere cast just outside sphere", {10, 5, 0.751f}, down, 0.25f, false, nullptr, 0, {}, {}},
      {"sphere cast just outside capsule", {21.251f, 5, 0}, down, 0.25f, false, nullptr, 0, {}, {}},
      {"too short", {0, 5, 0}, down, 0, false, nullptr, 0, {}, {}},
      // Starting inside: distance 0, point zero, normal against the cast.
      {"sphere cast inside box", {0, 0, 0}, down, 0.25f, true, "Box", 0, Vector3::up(), Vector3::zero()},
      {"sphere cast centre above mesh face", {kMeshX, 0.1f, 0.5f}, Vector3::right(), 0.25f, true, "Mesh", 0,
       Vector3::left(), Vector3::zero()},
      {"sphere cast centre below mesh face", {kMeshX, -0.1f, 0.5f}, down, 0.25f, true, "Mesh", 0, Vector3::up(),
       Vector3::zero()},
      // Back faces of meshes are never hit; a ray from inside a box misses it.
      {"ray from below mesh", {kMeshX, -3, 0.5f}, Vector3::up(), 0, false, nullptr, 0, {}, {}},
      {"sphere cast from below mesh", {kMeshX, -3, 0.5f}, Vector3::up(), 0.25f, false, nullptr, 0, {}, {}},
      {"ray from inside box", {0, 0, 0}, Vector3::up(), 0, false, nullptr, 0, {}, {}},
  };
  for (const CastCase& k : cases) {
    SCOPED_TRACE(k.name);
    RaycastHit hit;
    // The short reach is picked by the row's name: 4.4 m ends 0.1 m above the box top, which is
    // 4.5 m away. If that row were renamed it would get 20 m and hit.
    const float reach = std::string(k.name) == "too short" ? 4.4f : 20.0f;
    const bool found = k.radius > 0.0f ? Physics::SphereCast(k.origin, k.radius, k.direction, hit, reach)
                                       : Physics::Raycast(k.origin, k.direction, hit, reach);
    ASSERT_EQ(found, k.hits);
    if (!found) continue;
    ASSERT_NE(hit.collider(), nullptr);
    EXPECT_EQ(hit.collider()->gameObject().name(), k.collider);
    EXPECT_NEAR(hit.distance, k.distance, 1e-4f);
    // The expected normal is normalised here, so a row may give just a direction, as the box edge
    // row does with (0.1, edgeRise, 0).
    EXPECT_NEAR((hit.normal - k.normal.normalized()).magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR((hit.point - k.point).magnitude(), 0.0f, 1e-4f);
    // A triangle index is expected on mesh hits and a negative one on the other kinds. Casts that
    // start in contact have distance 0 and are left out of this check.
    if (hit.distance > 0.0f) {
      EXPECT_EQ(hit.triangleIndex >= 0, std::string(k.collider) == "Mesh");
    }
  }
}

// Uses one unit box at the origin and changes a single property at a time, so each pair of casts
// shows what that property alone decides. The steps build on each other: the box ends up on layer
// 7, and the later casts pass kAllLayers or a mask of their own because of the layer changes.
TEST_F(PhysicsQueries, TriggersLayersDisabledAndMovedColliders) {
  GameObject* zone = GameObject::Create("Zone");
  auto* trigger = zone->AddComponent<BoxCollider>();
  trigger->SetIsTrigger(true);
  const Vector3 above(0, 5, 0);
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast(above, Vector3::down(), hit));
  // The choice passed with the query wins over the global setting, which still lets triggers be
  // hit here. The two casts after SetQueriesHitTriggers(false) show the same the other way round.
  EXPECT_FALSE(Physics::Raycast(above, Vector3::down(), 10, Physics::kDefaultRaycastLayers,
                                QueryTriggerInteraction::Ignore));
  Physics::SetQueriesHitTriggers(false);
  EXPECT_FALSE(Physics::Raycast(above, Vector3::down()));
  EXPECT_TRUE(Physics::Raycast(above, Vector3::down(), 10, Physics::kDefaultRaycastLayers,
                               QueryTriggerInteraction::Collide));
  // The setting is static and not tied to this collider, so it is put back to the value under
  // which the first cast hit.
  Physics::SetQueriesHitTriggers(true);

  // From here the collider is solid, so the layer mask alone decides whether the casts below hit.
  trigger->SetIsTrigger(false);
  zone->SetLayer(LayerMask::NameToLayer("Ignore Raycast"));
  EXPECT_FALSE(Physics::Raycast(above, Vector3::down()));
  EXPECT_TRUE(Physics::Raycast(above, Vector3::down(), 10, Physics::kAllLayers));
  // Bit n of the mask stands for layer n: 1 << 7 finds the box and 1 << 6 does not.
  zone->SetLayer(7);
  EXPECT_FALSE(Physics::Raycast(above, Vector3::down(), 10, 1 << 6));
  EXPECT_TRUE(Physics::Raycast(above, Vector3::down(), 10, 1 << 7));

  // A disabled collider drops out of casts and overlaps alike, even with kAllLayers, and its
  // bounds shrink to zero size. It is enabled again before the checks on movement.
  trigger->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(above, Vector3::down(), 10, Physics::kAllLayers));
  EXPECT_FALSE(Physics::CheckSphere(Vector3::zero(), 1, Physics::kAllLayers));
  EXPECT_TRUE(trigger->bounds().size().Equals(Vector3::zero()));
  trigger->SetEnabled(true);

  // Moved by its Transform this frame: hit where it is now, bounds there too.
  zone->transform().SetPosition({7, 0, 0});
  // No step has run since the Transform was written, so the query itself has to take up the new
  // position. The old place must be empty as well as the new one filled.
  EXPECT_FALSE(Physics::Raycast(above, Vector3::down(), 10, Physics::kAllLayers));
  ASSERT_TRUE(Physics::Raycast({7, 5, 0}, Vector3::down(), hit, 10, Physics::kAllLayers));
  EXPECT_FLOAT_EQ(hit.point.y, 0.5f);
  EXPECT_TRUE(trigger->bounds().center().Equals(Vector3(7, 0, 0)));
  // A body's child collider follows its body's pose writes at once.
  Rigidbody* body = zone->AddComponent<Rigidbody>();
  body->SetUseGravity(false);
  // This time the pose is written through the body and not the Transform, again with no step
  // before the cast.
  body->SetPosition({-7, 0, 0});
  EXPECT_TRUE(Physics::Raycast({-7, 5, 0}, Vector3::down(), hit, 10, Physics::kAllLayers));
  EXPECT_EQ(hit.rigidbody(), body);
  EXPECT_EQ(hit.transform(), &zone->transform());
}

// Five slabs 0.2 m thick lie at y = 0, 2, 4, 6 and 8 and are met from above, so hits come back as
// Slab4 down to Slab0, the reverse of creation order. That keeps sorting by distance apart from
// the order in which the slabs were made.
TEST_F(PhysicsQueries, MultiHitQueriesSortAndFillCallerBuffersWithoutAllocating) {
  for (int i = 0; i < 5; ++i) {
    GameObject* g = GameObject::Create("Slab" + std::to_string(i));
    g->transform().SetPosition({0, static_cast<float>(i) * 2.0f, 0});
    g->AddComponent<BoxCollider>()->SetSize({1, 0.2f, 1});
  }
  const Ray ray({0, 20, 0}, Vector3::down());
  const std::vector<RaycastHit> all = Physics::RaycastAll(ray);
  ASSERT_EQ(all.size(), 5u);
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i].collider()->gameObject().name(), "Slab" + std::to_string(4 - i));
  // Room for three of the five hits. The query must fill it with the nearest ones, not with the
  // first three it comes across.
  RaycastHit three[3];
  EXPECT_EQ(Physics::RaycastNonAlloc(ray, three), 3);
  EXPECT_EQ(three[2].collider()->gameObject().name(), "Slab2");  // the nearest three
  Collider* found[8];
  // The sphere spans y = 2 to 6, which touches the slabs at 2, 4 and 6. Slab0's top at 0.1 stays
  // out of reach.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 4, 0}, 2.0f, found), 3);
  EXPECT_EQ(found[0]->gameObject().name(), "Slab1");  // creation order
  EXPECT_EQ(Physics::OverlapBox({0, 4, 0}, {0.1f, 0.1f, 0.1f}).size(), 1u);
  EXPECT_EQ(Physics::OverlapBox({0.6f, 4, 0}, {0.2f, 0.2f, 0.2f}, Quaternion::AngleAxis(45, Vector3::forward())).size(),
            1u);
  // Box sizes are half extents: this one starts at x = 0.9 - 0.2 = 0.7, past the slab's side at
  // 0.5. The turned box above reaches 0.2 * 1.414 = 0.283 m from x = 0.6, to 0.317, and so
  // overlaps.
  EXPECT_EQ(Physics::OverlapBox({0.9f, 4, 0}, {0.2f, 0.2f, 0.2f}).size(), 0u);

  RaycastHit hits[16];
  // Runs the queries before counting, so that storage which grows on first use has its size by the
  // time the scope opens.
  for (int warm = 0; warm < 2; ++warm) {
    Physics::RaycastNonAlloc(ray, hits);
    Physics::SphereCastNonAlloc({0, 20, 0}, 0.3f, Vector3::down(), hits);
    Physics::OverlapSphereNonAlloc({0, 4, 0}, 2.0f, found);
  }
  // Results are only added up inside the scope and checked after its count is read, so the test
  // macros cannot add allocations of their own to the number.
  AllocationScope scope;
  int total = 0;
  total += Physics::RaycastNonAlloc(ray, hits);
  total += Physics::SphereCastNonAlloc({0, 20, 0}, 0.3f, Vector3::down(), hits);
  total += Physics::OverlapSphereNonAlloc({0, 4, 0}, 2.0f, found);
  // Half extents of 2 in y cover y = 2 to 6, so three slabs again. The small sphere after it meets
  // just Slab2 and adds 1.
  total += Physics::OverlapBoxNonAlloc({0, 4, 0}, {1, 2, 1}, found);
  total += Physics::CheckSphere({0, 4, 0}, 0.5f) ? 1 : 0;
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_EQ(total, 5 + 5 + 3 + 3 + 1);
}

// In a world of hundreds of boxes, static and on bodies (deep broad-phase
// trees in both sets), each ray reports every box it crosses, nearest first:
// a subtree the broad phase's walk left out would drop hits.
TEST_F(PhysicsQueries, RaysMeetEveryBoxTheyCrossAmongHundreds) {
  // A fixed seed gives the same boxes and rays on every run with the same standard library, so an
  // attempt number in a failure can be found again.
  std::mt19937 random(89);
  // Small enough that the unit boxes stay apart: neighbours 3 m apart come no closer than 1.8 m,
  // and those 2.5 m apart in y no closer than 1.3 m. Entry distances along a ray then give a clear
  // order.
  std::uniform_real_distribution<float> jitter(-0.6f, 0.6f);
  std::vector<Vector3> centres;
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 12; ++z) {
        const Vector3 at(3.0f * static_cast<float>(x) + jitter(random), 2.5f * static_cast<float>(y) + jitter(random),
                         3.0f * static_cast<float>(z) + jitter(random));
        GameObject* g = GameObject::Create("Box");
        g->transform().SetPosition(at);
        g->AddComponent<BoxCollider>();
        // Every second box gets a body, 216 of the 432. They are kinematic, so gravity does not
        // pull them away during the steps and the recorded centres stay true.
        if (centres.size() % 2 == 1) g->AddComponent<Rigidbody>()->SetIsKinematic(true);
        centres.push_back(at);
      }
  Steps(3);
  std::uniform_real_distribution<float> spot(-2.0f, 36.0f);
  std::uniform_real_distribution<float> height(-1.0f, 6.0f);
  std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
  constexpr float kReach = 30.0f;
  std::vector<RaycastHit> hits(Physics::kMaxQueryHits);
  int checked = 0;
  int met = 0;
  for (int attempt = 0; attempt < 400; ++attempt) {
    const Vector3 origin(spot(random), height(random), spot(random));
    const Vector3 direction = Vector3(axis(random), axis(random) * 0.3f, axis(random)).normalized();
    // The boxes the ray crosses (unit boxes, slab test), nearest first; a
    // ray that starts inside one, grazes one or ends at one is left out.
    std::vector<std::pair<float, Vector3>> crossed;
    bool clear = true;
    for (const Vector3& c : centres) {
      // Slab test: the ray is inside the box from its latest entry to its earliest exit over the
      // three axes. Along an axis with origin 0, direction 1 and centre 5 that is 4.5 to 5.5.
      // Taking min and max of lo and hi makes it work for negative directions too.
      float enter = -Mathf::Infinity;
      float leave = Mathf::Infinity;
      for (int i = 0; i < 3; ++i) {
        const float lo = (c[i] - 0.5f - origin[i]) / direction[i];
        const float hi = (c[i] + 0.5f - origin[i]) / direction[i];
        enter = std::max(enter, std::min(lo, hi));
        leave = std::min(leave, std::max(lo, hi));
      }
      // The limits are widened by 1e-3, so a box that is missed by a hair is kept and the next
      // line drops the whole ray. With exact limits such a box would be skipped here while
      // rounding in the query might still report it.
      if (enter > leave + 1e-3f || leave < -1e-3f || enter > kReach + 1e-3f) continue;
      // Marks rays whose answer hangs on rounding or on where they start: inside or right at a
      // box, through less than 1 mm of it, or reaching it just at the ray's end.
      if (enter < 1e-3f || leave - enter < 1e-3f || std::fabs(enter - kReach) < 1e-3f) clear = false;
      crossed.push_back({enter, c});
    }
    if (!clear) continue;
    std::sort(crossed.begin(), crossed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int count = Physics::RaycastNonAlloc(Ray(origin, direction), hits, kReach, Physics::kAllLayers);
    // The count is checked before the hits are read, so the loop below stays within both lists.
    ASSERT_EQ(count, std::min<int>(static_cast<int>(crossed.size()), Physics::kMaxQueryHits)) << attempt;
    for (int k = 0; k < count; ++k) {
      const auto& [distance, centre] = crossed[static_cast<std::size_t>(k)];
      EXPECT_NEAR(hits[static_cast<std::size_t>(k)].distance, distance, 1e-3f) << attempt;
      // The boxes share one name, so the hit is identified by its position.
      EXPECT_LT((hits[static_cast<std::size_t>(k)].transform()->position() - centre).magnitude(), 1e-4f) << attempt;
    }
    ++checked;
    met += count;
  }
  // Guards against a test that passes by checking nothing: over 300 of the 400 rays must be
  // usable, and together they must meet more than 200 boxes.
  EXPECT_GT(checked, 300);
  EXPECT_GT(met, 200);
}

// Asks for the nearest point on the shapes of Build() from outside and from within, at a pose
// passed by the caller, and on the bounds of a turned box.
TEST_F(PhysicsQueries, ClosestPointsAndBounds) {
  Build();
  struct Case {
    int shape;
    Vector3 query;
    Vector3 expected;
  };
  // Each shape number is an index into shapes. On the box, (2, 2, 0) is clamped on each axis to
  // (0.5, 0.5, 0), and on the capsule a query beyond the end, at x = 23, gives the tip of the cap
  // at 21.
  const Case cases[] = {
      {0, {0, 3, 0}, {0, 0.5f, 0}},
      {0, {2, 2, 0}, {0.5f, 0.5f, 0}},
      {0, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},  // inside: the point itself
      {1, {10, 0, 2}, {10, 0, 0.5f}},
      {2, {23, 0, 0}, {21, 0, 0}},
      {2, {20.5f, 3, 0}, {20.5f, 0.5f, 0}},
      {3, {30, 0, -4}, {30, 0, -0.5f}},
  };
  for (const Case& k : cases) {
    const Vector3 p = shapes[static_cast<std::size_t>(k.shape)]->ClosestPoint(k.query);
    EXPECT_NEAR((p - k.expected).magnitude(), 0.0f, 1e-5f) << k.shape;
  }
  EXPECT_TRUE(shapes[0]->ClosestPoint({0.1f, 0.2f, 0.3f}).Equals(Vector3(0.1f, 0.2f, 0.3f)));
  {
    // This mesh collider hands the query point back unchanged and logs a warning. The nearest
    // point on the grid would have been at y = 0, two metres below.
    platform_test::LogCapture log;
    EXPECT_TRUE(shapes[4]->ClosestPoint({kMeshX, 2, 0}).Equals(Vector3(kMeshX, 2, 0)));
    EXPECT_TRUE(log.Contains(LogKind::Warning, "ClosestPoint"));
  }
  // Placed elsewhere for the question.
  const Vector3 there = Physics::ClosestPoint({5, 5, 5}, *shapes[0], {5, 0, 5}, Quaternion::identity());
  // The box itself still stands at the origin. Only the pose passed in puts its top at (5, 0.5,
  // 5).
  EXPECT_NEAR((there - Vector3(5, 0.5f, 5)).magnitude(), 0.0f, 1e-5f);
  // A turned box's bounds hold its corners.
  const Bounds b = shapes[5]->bounds();
  // Half width of the axis-aligned bounds around a unit box turned by 30°: 0.5 * (0.866 + 0.5) =
  // 0.683. The height is unchanged, as the turn is about y.
  const float reach = 0.5f * (std::cos(30.0f * Mathf::Deg2Rad) + std::sin(30.0f * Mathf::Deg2Rad));
  EXPECT_NEAR(b.extents().x, reach, 1e-4f);
  EXPECT_NEAR(b.extents().y, 0.5f, 1e-4f);
  // The answer lies on the bounds at 50.683, not on the box, whose own surface along this line is
  // at about 50.577.
  EXPECT_NEAR(shapes[5]->ClosestPointOnBounds({kTurnedX + 3, 0, 0}).x, kTurnedX + reach, 1e-4f);
}

// ---------------------------------------------------------------------------
// Batches

// Shallow rays over a crumpled mesh cross many of its tree's leaves, so their
// triangles come four at a time: single rays (the tree's walk) and grouped
// rays (triangle lists) answer what the single triangle test, run over every
// triangle, answers.
TEST_F(PhysicsQueries, MeshRaysAnswerAsTheTriangleTestOverEveryTriangle) {
  // 32 cells of 0.25 m make an 8 m square around the origin, with 33 * 33 vertices and 2048
  // triangles.
  constexpr int kCells = 32;
  constexpr float kCell = 0.25f;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<Vector3> v;
  std::vector<int> t;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x)
      v.push_back({static_cast<float>(x - kCells / 2) * kCell, 0.3f * unit(rng), static_cast<float>(z - kCells / 2) * kCell});
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      // Index of the cell's first corner, with 33 vertices to a row. Cell 0 gives the triangles
      // (0, 33, 1) and (1, 33, 34). This winding makes them face up, which the rays need, as they
      // come from above and back faces are not hit.
      const int a = z * (kCells + 1) + x;
      t.insert(t.end(), {a, a + kCells + 1, a + 1, a + 1, a + kCells + 1, a + kCells + 2});
    }
  Mesh mesh("Crumpled");
  mesh.SetVertices(v);
  mesh.SetTriangles(t);
  mesh.RecalculateBounds();
  GameObject::Create("Crumpled")->AddComponent<MeshCollider>()->SetSharedMesh(&mesh);
  constexpr float kReach = 10.0f;
  std::vector<SpherecastCommand> commands;
  for (int i = 0; i < 210; ++i) {
    // The y part lies between -0.05 and -0.35, which keeps most rays shallow. The vector is not of
    // unit length, so the queries have to normalise it themselves. The origins at y = 0.5 are
    // above the highest possible vertex at 0.3.
    const Vector3 dir(unit(rng), -0.05f - 0.15f * (unit(rng) + 1.0f), unit(rng));
    // Radius 0 makes the sphere cast a ray, so it can go through the grouped batch.
    commands.push_back({{unit(rng) * 3.0f, 0.5f, unit(rng) * 3.0f}, 0.0f, dir, kReach});
  }
  std::vector<RaycastHit> grouped(commands.size());
  SpherecastCommand::ScheduleGroupedBatch(commands, grouped, 7, 2).Complete();
  int hits = 0;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const Vector3 o = commands[i].origin;
    // The reference normalises the direction itself, so that its t is a distance in metres and can
    // be compared with the hits.
    const Vector3 d = commands[i].direction.normalized();
    platform::detail::LocalHit best, h;
    bool found = false;
    // Walks all triangles and shortens the reach to the best hit so far. The strict h.t < best.t
    // keeps the earlier triangle when two are equally far, so on a shared edge the lowest index
    // wins, and the queries must settle ties the same way.
    for (std::size_t k = 0; k < t.size(); k += 3)
      if (platform::detail::geom::RayTriangle(o, d, found ? best.t : kReach, v[t[k]], v[t[k + 1]], v[t[k + 2]], h) &&
          (!found || h.t < best.t)) {
        best = h;
        // Three indices make one triangle, so k = 6 is triangle 2.
        best.triangle = static_cast<int>(k / 3);
        found = true;
      }
    RaycastHit single;
    ASSERT_EQ(Physics::Raycast(o, commands[i].direction, single, kReach), found) << i;
    ASSERT_EQ(grouped[i].collider() != nullptr, found) << i;
    if (!found) continue;
    ++hits;
    // Both answers are held to the reference with exact equality, not a tolerance. Local and world
    // coordinates can be compared directly because the mesh object was never moved, turned or
    // scaled.
    for (const RaycastHit& hit : {single, grouped[i]}) {
      EXPECT_EQ(hit.triangleIndex, best.triangle) << i;
      EXPECT_EQ(hit.distance, best.t) << i;
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(hit.point[axis], best.point[axis]) << i;
        EXPECT_EQ(hit.normal[axis], best.normal[axis]) << i;
      }
    }
  }
  // At least 158 of the 210 rays must hit, so that the comparison is not mostly one of misses.
  EXPECT_GT(hits, static_cast<int>(commands.size()) * 3 / 4);
}

// Puts 120 sphere casts and 120 rays through batches and compares each with the same cast made
// singly, for one and eight workers and for one and three hits per cast. Their x runs from -2 to
// 53.9, across all the shapes of Build().
TEST_F(PhysicsQueries, BatchedCastsEqualSingleCastsBitForBit) {
  Build();
  BoxGround(-1.0f);
  std::vector<SpherecastCommand> spheres;
  std::vector<RaycastCommand> rays;
  for (int i = 0; i < 120; ++i) {
    const float x = -2.0f + static_cast<float>(i) * 0.47f;
    const float z = std::sin(static_cast<float>(i)) * 1.2f;
    // The radius grows from 0.1 to 0.247 and then starts over every 50 casts, so neighbouring
    // commands in a batch differ.
    spheres.push_back({{x, 4, z}, 0.1f + 0.003f * static_cast<float>(i % 50), Vector3(0.05f, -1, 0.02f), 10});
    rays.push_back({{x, 4, z}, Vector3(-0.03f, -1, 0.01f), 10});
  }
  for (int workers : {1, 8}) {
    SCOPED_TRACE(workers);
    Jobs::SetWorkerCount(workers);
    for (int maxHits : {1, 3}) {
      // Each command owns maxHits slots in a row: with three hits, command 2 has slots 6 to 8.
      std::vector<RaycastHit> sphereHits(spheres.size() * static_cast<std::size_t>(maxHits));
      std::vector<RaycastHit> rayHits(rays.size() * static_cast<std::size_t>(maxHits));
      // Both batches are scheduled before either is completed, so they can be under way together.
      JobHandle a = SpherecastCommand::ScheduleBatch(spheres, sphereHits, 8, maxHits);
      JobHandle b = RaycastCommand::ScheduleBatch(rays, rayHits, 8, maxHits);
      a.Complete();
      b.Complete();
      for (std::size_t i = 0; i < spheres.size(); ++i) {
        // Sized for the largest maxHits in the loop. The span cuts it down, so the single query
        // has the same limit as the batch.
        RaycastHit single[3];
        const int n = Physics::SphereCastNonAlloc(spheres[i].origin, spheres[i].radius, spheres[i].direction,
                                                  std::span(single, static_cast<std::size_t>(maxHits)), 10);
        for (int k = 0; k < maxHits; ++k) {
          const RaycastHit& batched = sphereHits[i * static_cast<std::size_t>(maxHits) + static_cast<std::size_t>(k)];
          // Slots past the number of hits must hold a null collider, which is how a reader of the
          // results finds the end of a command's hits.
          if (k >= n) {
            ASSERT_EQ(batched.collider(), nullptr);
            continue;
          }
          ASSERT_EQ(batched.colliderId, single[k].colliderId);
          ASSERT_TRUE(batched.point.Equals(single[k].point) && batched.normal.Equals(single[k].normal) &&
                      batched.distance == single[k].distance)
              << i;
        }
        RaycastHit ray;
        const bool hit = Physics::Raycast(rays[i].from, rays[i].direction, ray, 10);
        // Raycast() returns only the nearest hit, so it is compared with the first slot of the
        // command.
        const RaycastHit& batched = rayHits[i * static_cast<std::size_t>(maxHits)];
        ASSERT_EQ(hit, batched.collider() != nullptr);
        if (hit) {
          ASSERT_TRUE(batched.point.Equals(ray.point) && batched.distance == ray.distance);
        }
      }
    }
  }
  // Steady state: scheduling and completing allocate nothing on this thread.
  std::vector<RaycastHit> out(spheres.size());
  // Warms up whatever the batch keeps between calls, so the scope below sees only what a repeated
  // batch costs.
  SpherecastCommand::ScheduleBatch(spheres, out, 8).Complete();
  AllocationScope scope;
  SpherecastCommand::ScheduleBatch(spheres, out, 8).Complete();
  EXPECT_EQ(scope.count(), 0u);
}

// Groups of sweeps like a wheel's probes: a row of casts 0.1 m apart along x.
// They fall on every collider kind, on a dense flat grid where a sphere lands
// on shared edges and corners (ties between triangles), with some groups too
// wide for the triangle list, a sweep per group on other layers or not live,
// bodies among them, and a short last group.
TEST_F(PhysicsQueries, GroupedSphereCastsEqualUngroupedBitForBit) {
  Build();
  BoxGround(-1.0f);
  GameObject* dense = GameObject::Create("Dense");
  dense->transform().SetPosition({70, 0.25f, 0});
  // 8 / 64 = 0.125 is also the z step of the later groups, which is how their spheres come to land
  // on the grid's lines.
  dense->AddComponent<MeshCollider>()->SetSharedMesh(GridMesh(64, 8.0f));
  GameObject* body = GameObject::Create("Body");
  body->transform().SetPosition({71, 1.0f, 1});
  body->AddComponent<BoxCollider>();
  body->AddComponent<Rigidbody>()->SetIsKinematic(true);
  constexpr int kGroup = 7;
  std::vector<SpherecastCommand> commands;
  for (int g = 0; g < 60; ++g) {
    // Every ninth group, starting with group 4, sets its casts 1 m apart with a radius of 0.6, so
    // it spans 6 m and not 0.6 m.
    const bool wide = g % 9 == 4;
    // The first 30 groups move over the shapes of Build(), from x = -2 to 53.1. The other 30 go
    // from 66 to 73.25, over the dense grid around x = 70 and the body at 71.
    const float x = g < 30 ? -2.0f + static_cast<float>(g) * 1.9f : 66.0f + static_cast<float>(g - 30) * 0.25f;
    const float z = g < 30 ? std::sin(static_cast<float>(g)) * 1.2f : 0.125f * static_cast<float>(g % 5);
    for (int i = 0; i < kGroup; ++i) {
      // Every seventh group casts rays (radius 0), as the wheels' ray probes do.
      SpherecastCommand c{{x + static_cast<float>(i) * (wide ? 1.0f : 0.1f), 2.0f, z},
                          wide ? 0.6f : (g % 7 == 2 ? 0.0f : 0.3f),
                          g % 4 == 0 ? Vector3(0.05f, -1, 0.02f) : Vector3::down(),
                          4.0f};
      // The odd one out changes its place within the group from one group to the next, so a
      // shortcut that looks only at the first cast's mask would show up.
      if (i == g % kGroup && g % 3 == 0) c.layerMask = 1 << 7;
      if (i == 2 && g % 5 == 1) c.direction = Vector3::zero();
      commands.push_back(c);
    }
  }
  // 420 - 3 = 417 commands, which is 59 full groups and one of four.
  commands.resize(commands.size() - 3);
  for (int workers : {1, 8}) {
    SCOPED_TRACE(workers);
    Jobs::SetWorkerCount(workers);
    for (int maxHits : {1, 3}) {
      std::vector<RaycastHit> single(commands.size() * static_cast<std::size_t>(maxHits));
      std::vector<RaycastHit> grouped(single.size());
      // The ungrouped batch serves as the reference here. BatchedCastsEqualSingleCastsBitForBit is
      // what ties it to the single queries.
      SpherecastCommand::ScheduleBatch(commands, single, 8, maxHits).Complete();
      SpherecastCommand::ScheduleGroupedBatch(commands, grouped, kGroup, 2, maxHits).Complete();
      int hits = 0;
      ExpectSameHits(grouped, single, hits);
      // A failed ASSERT in the helper has ended only the helper, so the test has to stop itself.
      if (HasFatalFailure()) return;
      EXPECT_GT(hits, static_cast<int>(commands.size()) / 2);
    }
  }
  // Steady state: a grouped batch allocates nothing on this thread either.
  std::vector<RaycastHit> out(commands.size());
  SpherecastCommand::ScheduleGroupedBatch(commands, out, kGroup, 2).Complete();
  AllocationScope scope;
  SpherecastCommand::ScheduleGroupedBatch(commands, out, kGroup, 2).Complete();
  EXPECT_EQ(scope.count(), 0u);
  // Group sizes outside 1..16 and more than 16 hits a cast are refused.
  platform_test::ExpectAssertions expect;
  EXPECT_FALSE(SpherecastCommand::ScheduleGroupedBatch(commands, out, 17, 2).IsPending());
  // The results buffer has room for 17 hits a cast, so its size cannot be the reason for the
  // refusal.
  std::vector<RaycastHit> many(commands.size() * 17);
  EXPECT_FALSE(SpherecastCommand::ScheduleGroupedBatch(commands, many, kGroup, 2, 17).IsPending());
  EXPECT_EQ(expect.count(), 2u);
}

// Wheel-like groups that keep their mesh leaves from batch to batch: as the
// groups creep along (inside their cached boxes, then out of them), as the
// mesh moves under them and as it is scaled (cooked again), every batch
// answers what the ungrouped casts answer, bit for bit.
TEST_F(PhysicsQueries, GroupedSphereCastsKeepingTheirLeavesEqualUngroupedBitForBit) {
  Build();
  GameObject* dense = GameObject::Create("Dense");
  dense->AddComponent<MeshCollider>()->SetSharedMesh(GridMesh(16, 8.0f));
  constexpr int kGroup = 7;
  constexpr int kGroups = 24;
  // One cache for each group, declared outside both loops so that it lives through all changes.
  // The run with eight workers therefore starts with what the last change of the first run left
  // behind, while the mesh and the groups jump back to the start.
  std::vector<SpherecastGroupCache> caches(kGroups);
  std::vector<SpherecastCommand> commands(kGroup * kGroups);
  // creep is added to what came before, while meshAt and meshScale are absolute values set anew
  // for every batch.
  struct Change {
    float creep;  // m each group moved along x since the last batch
    Vector3 meshAt;
    float meshScale;
  };
  // The second row repeats the first, so a filled cache is used with nothing changed. Then come
  // small and large moves of the groups, a shift of the mesh by 0.07 m, and a new scale. Creep
  // adds up to 1.37 m, which keeps the casts over the 8 m grid.
  const Change changes[] = {{0.0f, {0, 0, 0}, 1.0f},  {0.0f, {0, 0, 0}, 1.0f},   {0.05f, {0, 0, 0}, 1.0f},
                            {0.3f, {0, 0, 0}, 1.0f},  {0.9f, {0, 0, 0}, 1.0f},   {0.0f, {0.07f, 0, 0}, 1.0f},
                            {0.02f, {0.07f, 0, 0}, 1.0f}, {0.0f, {0.07f, 0, 0}, 1.25f}, {0.1f, {0.07f, 0, 0}, 1.25f}};
  for (int workers : {1, 8}) {
    SCOPED_TRACE(workers);
    Jobs::SetWorkerCount(workers);
    float creep = 0.0f;
    for (const Change& change : changes) {
      creep += change.creep;
      dense->transform().SetPosition(change.meshAt);
      dense->transform().SetLocalScale(Vector3(change.meshScale, 1.0f, change.meshScale));
      for (int g = 0; g < kGroups; ++g)
        for (int i = 0; i < kGroup; ++i) {
          // The 24 groups stand in four rows of six. Within a group the casts are 0.1 m apart in x
          // and 0.03 m in z.
          const float x = -3.8f + static_cast<float>(g % 6) * 1.1f + static_cast<float>(i) * 0.1f + creep;
          const float z = -3.0f + static_cast<float>(g / 6) * 1.7f + 0.03f * static_cast<float>(i);
          commands[static_cast<std::size_t>(g * kGroup + i)] =
              SpherecastCommand{{x, 1.0f, z}, 0.3f, g % 3 == 0 ? Vector3(0.05f, -1, 0.02f) : Vector3::down(), 2.0f};
        }
      std::vector<RaycastHit> single(commands.size());
      std::vector<RaycastHit> grouped(commands.size());
      SpherecastCommand::ScheduleBatch(commands, single, 8).Complete();
      // Only this batch gets the caches. The ungrouped one above works afresh each time, so a
      // stale leaf would show up as a difference.
      SpherecastCommand::ScheduleGroupedBatch(commands, grouped, kGroup, 2, 1, caches).Complete();
      int hits = 0;
      ExpectSameHits(grouped, single, hits);
      if (HasFatalFailure()) return;
      // Every cast starts over the grid and reaches past it, so a single miss already means that
      // triangles were lost.
      EXPECT_EQ(hits, static_cast<int>(commands.size()));
      // Without this the comparison would pass just as well if the caches were never filled.
      for (const SpherecastGroupCache& cache : caches) EXPECT_NE(cache.meshes[0].shape, 0u) << "kept its leaves";
    }
  }
  // A cache list shorter than the groups is refused, and the batch runs without it.
  platform_test::ExpectAssertions expect;
  std::vector<RaycastHit> out(commands.size());
  // Three caches for 24 groups. One assertion is expected, and the results must be written all the
  // same.
  SpherecastCommand::ScheduleGroupedBatch(commands, out, kGroup, 2, 1, std::span(caches).first(3)).Complete();
  EXPECT_EQ(expect.count(), 1u);
  EXPECT_NE(out[0].collider(), nullptr);
}

// Covers two breaches of the query rules: writing a pose while a batch is under way, and asking
// from another thread. Both must raise exactly one assertion and still leave a defined result.
TEST_F(PhysicsQueries, ChangesDuringABatchAndQueriesOffTheMainThreadAssert) {
  Build();
  Rigidbody* body = shapes[0]->gameObject().AddComponent<Rigidbody>();
  std::vector<SpherecastCommand> commands(64, SpherecastCommand{{0, 5, 0}, 0.2f, Vector3::down(), 10});
  std::vector<RaycastHit> results(commands.size());
  {
    platform_test::ExpectAssertions expect;
    JobHandle h = SpherecastCommand::ScheduleBatch(commands, results, 16);
    body->SetPosition({0, 1, 0});  // the batch is completed first
    EXPECT_EQ(expect.count(), 1u);
    // The batch has already been finished by the pose write, and completing it again must do no
    // harm.
    h.Complete();
    EXPECT_EQ(results[0].collider(), shapes[0]);
    // 5 - 0.5 - 0.2 = 4.3 for the box at its old height. Had the casts seen it at y = 1, the
    // distance would be 3.3.
    EXPECT_NEAR(results[0].distance, 4.3f, 1e-4f);  // where the box was
    // A step after the batch is over must not raise a second assertion.
    Steps(1);
    EXPECT_EQ(expect.count(), 1u);
  }
  {
    platform_test::ExpectAssertions expect;
    // Starts as true, so the false expected below can only come from the query.
    bool hit = true;
    std::thread other([&] { hit = Physics::Raycast({0, 5, 0}, Vector3::down()); });
    other.join();
    // Called on the main thread after the join, so that the assertion raised on the other thread
    // is counted before the check.
    Debug::DeliverPending();
    EXPECT_FALSE(hit);
    EXPECT_EQ(expect.count(), 1u);
  }
}

// ---------------------------------------------------------------------------
// Determinism

// Bodies hover on springs driven by batched sphere casts every step and
// bump into each other.
class Hover : public Behaviour {
  PLATFORM_TYPE(Hover, Behaviour, "Tests.Hover", -5)

 public:
  std::vector<Rigidbody*> bodies;

 protected:
  // Casts once per body, waits for the batch, then applies the forces in the order of bodies on
  // the calling thread. Since results[i] belongs to bodies[i] and forces are added in a fixed
  // order, the number of workers cannot change the sums.
  void FixedUpdate() override {
    commands.clear();
    for (Rigidbody* b : bodies)
      commands.push_back({b->position(), 0.3f, Vector3(0.1f, -1, 0.05f), 3.0f, ~(1 << 8)});
    results.resize(commands.size());
    SpherecastCommand::ScheduleBatch(commands, results, 2).Complete();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      if (results[i].collider() == nullptr) continue;
      // A spring with a rest length of 2 m: a hit at 1.5 m pushes with 30, and one between 2 and 3
      // m gives a negative value and pulls the body down.
      const float push = (2.0f - results[i].distance) * 60.0f;
      // The force acts at a point set off from the contact and not at the body's centre, so it can
      // also turn the body and the trace covers rotation too.
      bodies[i]->AddForceAtPosition({push * 0.1f, push, -push * 0.05f}, results[i].point + Vector3(0, 0.9f, 0.1f));
    }
  }

 private:
  std::vector<SpherecastCommand> commands;
  std::vector<RaycastHit> results;
};

// Counts contacts with other bodies.
class Bumps : public Behaviour {
  PLATFORM_TYPE(Bumps, Behaviour, "Tests.Bumps", 0)

 public:
  // Shared by all instances and kept between runs, so the test sets it to zero at the start.
  static inline int count = 0;

 protected:
  void OnCollisionEnter(const Collision& c) override { count += c.rigidbody() != nullptr; }
};

// Plays the same 150 steps three times, twice with one worker and once with eight, and compares
// everything recorded about the bodies bit for bit. Forces come from the batch results, so a
// difference in a single hit would spread through all later steps.
TEST_F(PhysicsQueries, CastDrivenSceneIsBitIdenticalRunToRunAndAcrossWorkerCounts) {
  Bumps::count = 0;
  auto run = [this](int workers) {
    Fresh();
    Jobs::SetWorkerCount(workers);
    MeshGround();
    auto* hover = GameObject::Create("Driver")->AddComponent<Hover>();
    for (int i = 0; i < 8; ++i) {
      const Kind kind = i % 3 == 0 ? Kind::Box : (i % 3 == 1 ? Kind::Sphere : Kind::Hull);
      // Two layers of four, 1.1 m apart in x and 1.2 m in y, with every second body shifted by 0.3
      // m in z. That is close enough for them to bump into each other.
      hover->bodies.push_back(Body(kind, {static_cast<float>(i % 4) * 1.1f, 1.0f + static_cast<float>(i / 4) * 1.2f,
                                          static_cast<float>(i % 2) * 0.3f}));
      // Layer 8 is the one that Hover's mask leaves out. Otherwise each cast would start inside
      // its own body and report distance 0.
      hover->bodies.back()->gameObject().SetLayer(8);
      hover->bodies.back()->gameObject().AddComponent<Bumps>();
    }
    // Holds 13 floats per body and so 104 per step. Index 1 is the first body's height after the
    // first step, and size - 104 + 1 is the same value after the last.
    std::vector<float> trace;
    for (int step = 0; step < 150; ++step) {
      Steps(1);
      for (Rigidbody* b : hover->bodies) {
        const Vector3 p = b->position();
        const Quaternion q = b->rotation();
        const Vector3 v = b->velocity();
        const Vector3 w = b->angularVelocity();
        trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z});
      }
    }
    return trace;
  };
  const std::vector<float> one = run(1);
  const std::vector<float> again = run(1);
  const std::vector<float> many = run(8);
  // Equal sizes come first, as memcmp reads the same number of bytes from both traces.
  ASSERT_EQ(one.size(), many.size());
  EXPECT_EQ(std::memcmp(one.data(), again.data(), one.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(float)), 0);
  // The scene did something: the bodies moved and touched each other.
  EXPECT_NE(one[1], one[one.size() - 13 * 8 + 1]);
  // The count covers all three runs, and a touch between two bodies is counted by both, so this
  // asks for more than one touch per run on average.
  EXPECT_GT(Bumps::count, 3 * 2);
}

}  // namespace
