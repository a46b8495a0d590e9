// Bodies and colliders under the fixed step: rest heights, sleep, friction
// and slopes, drag, forces, centre of mass and pose read-back.
#include <cmath>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "tests/platform/physics_scene.h"

namespace {

using namespace platform;
using platform_test::Kind;
using platform_test::KindName;

class PhysicsBodies : public platform_test::PhysicsTest {};

// ---------------------------------------------------------------------------
// Rest and sleep

TEST_F(PhysicsBodies, EveryKindRestsOnItsSurfaceAndSleeps) {
  const Kind kinds[] = {Kind::Box, Kind::Sphere, Kind::Capsule, Kind::Hull};
  for (bool onMesh : {false, true}) {
    for (Kind kind : kinds) {
      SCOPED_TRACE(std::string(KindName(kind)) + (onMesh ? " on a mesh" : " on a plane"));
      Fresh();
      if (onMesh)
        MeshGround();
      else
        BoxGround();
      Rigidbody* body = Body(kind, {0.3f, 0.8f, -0.2f});
      Steps(250);  // 5 s: settle, then 2 s below the sleep thresholds
      EXPECT_NEAR(body->position().y, 0.5f, 0.002f);
      EXPECT_TRUE(body->IsSleeping());
    }
  }
}

TEST_F(PhysicsBodies, SlowSlideOnFrictionlessFloorKeepsGoingAndAForceWakesASleeper) {
  BoxCollider* floor = BoxGround()->GetComponent<BoxCollider>();
  PhysicMaterial* ice = Material(0.0f, 0.0f, PhysicMaterialCombine::Minimum);
  floor->SetSharedMaterial(ice);
  Rigidbody* slider = Body(Kind::Box, {0, 0.5f, 0}, "Slider");
  slider->GetComponent<BoxCollider>()->SetSharedMaterial(ice);
  slider->SetVelocity({0.3f, 0, 0});
  Steps(250);
  EXPECT_FALSE(slider->IsSleeping());
  EXPECT_NEAR(slider->velocity().x, 0.3f, 0.003f);
  EXPECT_NEAR(slider->position().x, 1.5f, 0.02f);

  Rigidbody* sleeper = Body(Kind::Box, {5, 0.5f, 5}, "Sleeper");
  Steps(150);
  ASSERT_TRUE(sleeper->IsSleeping());
  sleeper->AddForce({0, 0, 200});
  EXPECT_FALSE(sleeper->IsSleeping());
  Steps(1);
  EXPECT_GT(sleeper->velocity().z, 0.1f);
}

// ---------------------------------------------------------------------------
// Slopes and materials

struct SlopeCase {
  const char* name;
  Kind kind;
  float bodyFriction;
  PhysicMaterialCombine bodyMode;
  float slopeFriction;
  PhysicMaterialCombine slopeMode;
  float expected;  // acceleration down the slope, m/s²
};

TEST_F(PhysicsBodies, SlopeTable) {
  const float theta = 20.0f * Mathf::Deg2Rad;
  const float g = 9.81f;
  const float s = std::sin(theta);
  const float c = std::cos(theta);
  const PhysicMaterialCombine avg = PhysicMaterialCombine::Average;
  const SlopeCase cases[] = {
      {"sphere rolls", Kind::Sphere, 1.0f, avg, 1.0f, avg, 5.0f / 7.0f * g * s},
      // 0.05 < 2/7 tan(20°) = 0.104: too little grip to roll.
      {"sphere slides", Kind::Sphere, 0.05f, avg, 0.05f, avg, g * (s - 0.05f * c)},
      {"box holds below tan", Kind::Box, 0.45f, avg, 0.45f, avg, 0.0f},
      {"box slides above tan", Kind::Box, 0.2f, avg, 0.2f, avg, g * (s - 0.2f * c)},
      // Multiply outranks Minimum: 0.5 * 0.3.
      {"combine multiply", Kind::Box, 0.5f, PhysicMaterialCombine::Multiply, 0.3f, PhysicMaterialCombine::Minimum,
       g * (s - 0.15f * c)},
      // Maximum outranks everything: 0.25.
      {"combine maximum", Kind::Box, 0.05f, PhysicMaterialCombine::Average, 0.25f, PhysicMaterialCombine::Maximum,
       g * (s - 0.25f * c)},
  };
  const Quaternion tilt = Quaternion::AngleAxis(20.0f, Vector3::forward());
  const Vector3 normal = tilt * Vector3::up();
  const Vector3 down = Vector3::ProjectOnPlane(Vector3::down(), normal).normalized();
  for (const SlopeCase& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh(0.01f);
    GameObject* slope = GameObject::Create("Slope");
    auto* slopeBox = slope->AddComponent<BoxCollider>();
    slopeBox->SetSize({40, 1, 10});
    slope->transform().SetRotation(tilt);
    slope->transform().SetPosition(-normal * 0.5f);
    slopeBox->SetSharedMaterial(Material(k.slopeFriction, k.slopeFriction, k.slopeMode));
    Rigidbody* body = Body(k.kind, normal * 0.5f + down * -5.0f);
    body->transform().SetRotation(tilt);
    body->GetComponent<Collider>()->SetSharedMaterial(Material(k.bodyFriction, k.bodyFriction, k.bodyMode));
    Steps(20);  // settle onto the slope
    const float v0 = Vector3::Dot(body->velocity(), down);
    Steps(50);
    const float v1 = Vector3::Dot(body->velocity(), down);
    const float measured = (v1 - v0) / 0.5f;
    EXPECT_NEAR(measured, k.expected, 0.02f * g * s + 0.02f);
  }
}

// ---------------------------------------------------------------------------
// Drag

TEST_F(PhysicsBodies, DragSlowsByTheStatedFormulaAndNeverStopsInOneStep) {
  for (float drag : {2.0f, 5.0f}) {
    SCOPED_TRACE(drag);
    Fresh();
    Rigidbody* body = Body(Kind::Sphere, {0, 10, 0});
    body->SetUseGravity(false);
    body->SetDrag(drag);
    body->SetAngularDrag(drag);
    body->SetVelocity({10, 0, 0});
    body->SetAngularVelocity({0, 5, 0});
    Steps(1);
    const float factor = 1.0f - drag * 0.02f;
    EXPECT_FLOAT_EQ(body->velocity().x, 10.0f * factor);
    EXPECT_FLOAT_EQ(body->angularVelocity().y, 5.0f * factor);
    Steps(24);
    EXPECT_NEAR(body->velocity().x, 10.0f * std::pow(factor, 25.0f), 1e-3f);
  }
}

// ---------------------------------------------------------------------------
// Forces, centre of mass and pose

TEST_F(PhysicsBodies, ForcesActInTheNextStepOnly) {
  Rigidbody* body = Body(Kind::Box, {0, 10, 0});
  body->SetUseGravity(false);
  body->SetMass(2.0f);
  Steps(1);
  body->AddForce({4, 0, 0});                                 // 2 m/s² over the step
  body->AddForce({0, 1, 0}, ForceMode::Acceleration);        // 1 m/s² over the step
  body->AddForce({0, 0, 2}, ForceMode::Impulse);             // 1 m/s at once
  body->AddForce({0, 0, 0.5f}, ForceMode::VelocityChange);   // 0.5 m/s at once
  EXPECT_TRUE(body->velocity().Equals(Vector3::zero()));
  Steps(1);
  EXPECT_NEAR(body->velocity().x, 2.0f * 0.02f, 1e-6f);
  EXPECT_NEAR(body->velocity().y, 1.0f * 0.02f, 1e-6f);
  EXPECT_NEAR(body->velocity().z, 1.5f, 1e-6f);
  Steps(1);
  EXPECT_NEAR(body->velocity().z, 1.5f, 1e-6f);  // nothing left over
}

TEST_F(PhysicsBodies, CenterOfMassSteersForceAtPointAndMovesNoObject) {
  Rigidbody* body = Body(Kind::Box, {0, 10, 0});
  body->SetUseGravity(false);
  body->SetAngularDrag(0.0f);
  EXPECT_TRUE(body->centerOfMass().Equals(Vector3::zero()));
  // Pushing at the centre of mass turns nothing.
  body->AddForceAtPosition({0, 0, 10}, body->worldCenterOfMass());
  Steps(1);
  EXPECT_NEAR(body->angularVelocity().magnitude(), 0.0f, 1e-6f);

  const Vector3 before = body->position();
  const Quaternion turned = body->rotation();
  body->SetCenterOfMass({0.4f, 0, 0});
  EXPECT_TRUE(body->position().Equals(before));
  EXPECT_TRUE(body->rotation().Equals(turned));
  EXPECT_TRUE(body->transform().position().Equals(before));
  EXPECT_TRUE(body->centerOfMass().Equals(Vector3(0.4f, 0, 0)));
  // The same push at the object's origin now turns it about +y (left of the
  // centre of mass, pushed forward).
  body->AddForceAtPosition({0, 0, 10}, body->position());
  Steps(1);
  const Vector3 w = body->angularVelocity();
  // Torque (-0.4, 0, 0) x (0, 0, 10) = (0, 4, 0) over I_yy = m (1 + 1) / 12.
  EXPECT_NEAR(w.y, 4.0f * 0.02f / (2.0f / 12.0f), 1e-3f);
  EXPECT_NEAR(w.x, 0.0f, 1e-5f);
}

// A new centre rebuilds the body in the world, which puts it back in and
// wakes it; the same centre again must not, or a module that places the
// centre at every step would rebuild its body at every step.
TEST_F(PhysicsBodies, SameCenterOfMassAgainLeavesTheBodyInTheWorldAsItWas) {
  BoxGround();
  Rigidbody* body = Body(Kind::Box, {0, 0.8f, 0});
  body->SetCenterOfMass({0.0f, -0.1f, 0.0f});
  Steps(250);
  ASSERT_TRUE(body->IsSleeping());
  body->SetCenterOfMass({0.0f, -0.1f, 0.0f});
  Steps(1);
  EXPECT_TRUE(body->IsSleeping()) << "the same centre rebuilt the body";
  body->SetCenterOfMass({0.0f, -0.2f, 0.0f});
  Steps(1);
  EXPECT_FALSE(body->IsSleeping()) << "a new centre reaches the world";
  EXPECT_TRUE(body->centerOfMass().Equals(Vector3(0.0f, -0.2f, 0.0f)));
}

TEST_F(PhysicsBodies, AutomaticMassPropertiesShareTheMassByVolume) {
  GameObject* g = GameObject::Create("Pair");
  g->transform().SetPosition({0, 10, 0});
  auto* small = g->AddComponent<BoxCollider>();
  small->SetCenter({-1, 0, 0});
  auto* large = g->AddComponent<BoxCollider>();
  large->SetCenter({1, 0, 0});
  large->SetSize({1, 1, 3});  // three times the volume
  Rigidbody* body = g->AddComponent<Rigidbody>();
  body->SetMass(4.0f);
  // Volume-weighted centre: (-1 * 1 + 1 * 3) / 4.
  EXPECT_NEAR(body->centerOfMass().x, 0.5f, 1e-5f);
  // I_zz about the centre: each box m (a² + b²) / 12 plus m d².
  const float izz = 1.0f * (1 + 1) / 12.0f + 1.0f * 1.5f * 1.5f + 3.0f * (1 + 1) / 12.0f + 3.0f * 0.5f * 0.5f;
  const Vector3 moments = body->inertiaTensor();
  const float found = std::fabs(moments.z - izz) < 1e-3f || std::fabs(moments.x - izz) < 1e-3f ||
                      std::fabs(moments.y - izz) < 1e-3f;
  EXPECT_TRUE(found) << moments.x << " " << moments.y << " " << moments.z;
  EXPECT_TRUE(body->inertiaTensorIsAutomatic());
  body->SetInertiaTensor({1, 2, 3});
  EXPECT_TRUE(body->inertiaTensor().Equals(Vector3(1, 2, 3)));
  EXPECT_FALSE(body->inertiaTensorIsAutomatic());
  body->ResetInertiaTensor();
  EXPECT_TRUE(body->inertiaTensorIsAutomatic());
  EXPECT_TRUE(body->inertiaTensor().Equals(moments)) << "the automatic tensor again";
  body->SetInertiaTensorRotation(Quaternion::Euler(0, 30, 0));
  EXPECT_FALSE(body->inertiaTensorIsAutomatic()) << "a set rotation is an override too";
  body->ResetInertiaTensor();
  body->ResetCenterOfMass();
  EXPECT_NEAR(body->centerOfMass().x, 0.5f, 1e-5f);
}

TEST_F(PhysicsBodies, WrittenPoseAndVelocitiesReadBackBitForBit) {
  Rigidbody* body = Body(Kind::Box, {0, 10, 0});
  body->SetCenterOfMass({0.1f, 0.2f, 0.3f});
  Steps(1);
  const Vector3 p(1.1f, 7.3f, -2.7f);
  const Quaternion q = Quaternion::Euler(13.0f, 71.0f, -33.0f);
  const Vector3 v(0.3f, -1.7f, 2.9f);
  const Vector3 w(-0.7f, 0.11f, 1.3f);
  body->SetPosition(p);
  body->SetRotation(q);
  body->SetVelocity(v);
  body->SetAngularVelocity(w);
  EXPECT_TRUE(body->position().Equals(p));
  EXPECT_TRUE(body->rotation().Equals(q));
  EXPECT_TRUE(body->velocity().Equals(v));
  EXPECT_TRUE(body->angularVelocity().Equals(w));
  EXPECT_TRUE(body->transform().position().Equals(p));
  EXPECT_TRUE(body->transform().rotation().Equals(q));
}

TEST_F(PhysicsBodies, TransformWritesMoveTheBodyBeforeTheNextStep) {
  Rigidbody* body = Body(Kind::Box, {0, 10, 0});
  body->SetUseGravity(false);
  Steps(1);
  body->transform().SetPosition({3, 4, 5});
  Steps(1);
  EXPECT_TRUE(body->position().Equals(Vector3(3, 4, 5)));
  // Through a parent too.
  GameObject* parent = GameObject::Create("Parent");
  body->transform().SetParent(&parent->transform());
  parent->transform().SetPosition({1, 0, 0});
  Steps(1);
  EXPECT_NEAR(body->position().x, 4.0f, 1e-5f);
}

// The world takes a Transform again only when it moved: moves of a parent,
// made once or several times between steps, read or not in between, reach a
// static collider below it, a body, and the body's own written pose.
TEST_F(PhysicsBodies, MovesUpTheChainReachTheWorldHoweverTheyWereMadeAndRead) {
  GameObject* holder = GameObject::Create("Holder");
  GameObject* wall = GameObject::Create("Wall", &holder->transform());
  wall->AddComponent<BoxCollider>();
  GameObject* carrier = GameObject::Create("Carrier");
  Rigidbody* body = Body(Kind::Sphere, {0, 10, 0});
  body->SetUseGravity(false);
  body->transform().SetParent(&carrier->transform());
  Steps(1);
  struct Row {
    const char* what;
    float x;           // where the holder and the carrier end up
    bool readBetween;  // their children read between the writes
    int writes;
  };
  const Row rows[] = {
      {"one move", 3, false, 1},
      {"two moves, unread between", 7, false, 2},
      {"two moves, read between", -4, true, 2},
      {"no move", -4, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (int i = 0; i < row.writes; ++i) {
      const float x = i + 1 == row.writes ? row.x : row.x + 20.0f;
      holder->transform().SetPosition({x, 0, 0});
      carrier->transform().SetPosition({x, 0, 0});
      if (row.readBetween) {
        (void)wall->transform().position();
        (void)body->transform().position();
      }
    }
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({row.x, 5, 0}, Vector3::down(), hit, 10.0f));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({row.x + 20.0f, 5, 0}, Vector3::down(), 10.0f));
    EXPECT_NEAR(body->position().x, row.x, 1e-4f);
    EXPECT_NEAR(body->transform().position().x, row.x, 1e-4f);
  }
}

// Between changes of structure or parents a sync compares only the bodies and
// colliders whose Transforms were written, directly or through a parent:
// a field of still walls is not visited again, however many there are.
TEST_F(PhysicsBodies, ASyncVisitsOnlyWhatMovedAmongManyStillColliders) {
  constexpr int kWalls = 200;
  for (int i = 0; i < kWalls; ++i) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform().SetPosition({static_cast<float>(i) * 3.0f, 0, 50});
    wall->AddComponent<BoxCollider>();
  }
  GameObject* holder = GameObject::Create("Holder");
  GameObject* held = GameObject::Create("Held", &holder->transform());
  held->transform().SetPosition({0, 0, -50});
  held->AddComponent<BoxCollider>();
  GameObject* bare = GameObject::Create("Bare");
  Rigidbody* body = Body(Kind::Box, {0, 10, 0});
  body->SetUseGravity(false);
  PhysicsWorld& world = PhysicsWorld::Current();
  Physics::SyncTransforms();
  const std::size_t all = kWalls + 3;  // the walls, the held box, the body and its box
  EXPECT_EQ(world.lastSyncVisited(), all);

  struct Row {
    const char* what;
    GameObject* moved;
    Vector3 to;
    std::size_t visited;
  };
  const Row rows[] = {
      {"the body: it and its box", &body->gameObject(), {6, 10, 0}, 2},
      {"the holder: the box below it", holder, {0, 0, 10}, 1},
      {"an object with no collider", bare, {1, 2, 3}, 0},
      {"the body again, after the others", &body->gameObject(), {9, 10, 0}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.moved->transform().SetPosition(row.to);
    Physics::SyncTransforms();
    EXPECT_EQ(world.lastSyncVisited(), row.visited);
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({9, 20, 0}, Vector3::down(), hit, 20.0f));
  EXPECT_EQ(hit.collider(), body->GetComponent<Collider>());
  ASSERT_TRUE(Physics::Raycast({0, 20, -40}, Vector3::down(), hit, 30.0f));
  EXPECT_EQ(&hit.collider()->gameObject(), held);
  EXPECT_FALSE(Physics::Raycast({0, 20, -50}, Vector3::down(), 30.0f));

  // A change of parents compares everything again.
  held->transform().SetParent(nullptr);
  Physics::SyncTransforms();
  EXPECT_EQ(world.lastSyncVisited(), all);
}

TEST_F(PhysicsBodies, KinematicBodyFollowsMovesAndPushesDynamicOnes) {
  BoxGround();
  Rigidbody* pusher = Body(Kind::Box, {-2, 0.5f, 0}, "Pusher");
  pusher->SetIsKinematic(true);
  Rigidbody* crate = Body(Kind::Box, {0, 0.5f, 0}, "Crate");
  Steps(5);
  for (int i = 0; i < 100; ++i) {
    pusher->MovePosition(pusher->position() + Vector3(0.02f, 0, 0));
    Steps(1);
  }
  EXPECT_NEAR(pusher->position().x, 0.0f, 1e-4f);
  EXPECT_NEAR(pusher->position().y, 0.5f, 1e-6f);
  EXPECT_GT(crate->position().x, 0.9f);
}

TEST_F(PhysicsBodies, InterpolationBlendsTheTransformBetweenSteps) {
  SetStep(0.02f);
  Time::SetCaptureDeltaTime(0.01f);  // two frames per step
  Rigidbody* body = Body(Kind::Box, {0, 10, 0});
  body->SetUseGravity(false);
  body->SetInterpolation(RigidbodyInterpolation::Interpolate);
  body->SetVelocity({1, 0, 0});
  Steps(4);
  // The Transform sits between the last two steps while the body is at the last.
  const float shown = body->transform().position().x;
  const float simulated = body->position().x;
  EXPECT_LT(shown, simulated);
  EXPECT_GT(shown, simulated - 0.02f - 1e-6f);
  // A teleport resets the blend.
  body->SetPosition({5, 10, 0});
  Steps(1);
  EXPECT_GE(body->transform().position().x, 5.0f);
}

TEST_F(PhysicsBodies, ColliderChangesApplyAtTheNextSync) {
  BoxGround();
  Rigidbody* body = Body(Kind::Box, {0, 0.5f, 0});
  Steps(10);
  // A child collider joins the body's compound: the body now rests on it.
  GameObject* foot = GameObject::Create("Foot", &body->transform());
  foot->transform().SetLocalPosition({0, -0.75f, 0});
  foot->AddComponent<BoxCollider>()->SetSize({2, 0.5f, 2});
  Steps(100);
  EXPECT_NEAR(body->position().y, 1.0f, 0.01f);
  EXPECT_EQ(Physics::world().colliderCount(), 3);
  // Disabled, it lets the body down again.
  foot->GetComponent<BoxCollider>()->SetEnabled(false);
  Steps(100);
  EXPECT_NEAR(body->position().y, 0.5f, 0.01f);
  EXPECT_EQ(Physics::world().colliderCount(), 2);
}

TEST_F(PhysicsBodies, MovingAStaticColliderWakesWhatRestsOnIt) {
  GameObject* floor = BoxGround();
  Rigidbody* box = Body(Kind::Box, {0, 0.5f, 0});
  Steps(150);
  ASSERT_TRUE(box->IsSleeping());
  floor->transform().SetPosition(floor->transform().position() + Vector3(0, -1, 0));
  Steps(60);
  EXPECT_NEAR(box->position().y, -0.5f, 0.01f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 5, 0}, Vector3::down(), hit));
  EXPECT_NEAR(hit.point.y, -1.0f, 1e-5f);
}

// A collider of no body that moves or leaves wakes the sleeping bodies it
// touches (a wall beside one, a trigger around one) and no other sleeper.
TEST_F(PhysicsBodies, AMovedOrRemovedColliderWakesOnlyTheSleepersItTouches) {
  enum class Change { Move, Disable };
  struct Case {
    const char* name;
    bool trigger;
    Change change;
  };
  const Case cases[] = {
      {"wall moved", false, Change::Move},
      {"trigger moved", true, Change::Move},
      {"wall disabled", false, Change::Disable},
      {"trigger disabled", true, Change::Disable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    BoxGround();
    GameObject* other = GameObject::Create("Other");
    auto* box = other->AddComponent<BoxCollider>();
    box->SetIsTrigger(c.trigger);
    // The wall stands against the toucher's side; the trigger holds it.
    box->SetSize(c.trigger ? Vector3(2, 2, 2) : Vector3(1, 1, 1));
    other->transform().SetPosition(c.trigger ? Vector3(0, 0.5f, 0) : Vector3(1, 0.5f, 0));
    Rigidbody* toucher = Body(Kind::Box, {0, 0.5f, 0}, "Toucher");
    Rigidbody* elsewhere = Body(Kind::Box, {10, 0.5f, 0}, "Elsewhere");
    Steps(150);
    ASSERT_TRUE(toucher->IsSleeping());
    ASSERT_TRUE(elsewhere->IsSleeping());
    if (c.change == Change::Move)
      other->transform().SetPosition(other->transform().position() + Vector3(0.001f, 0, 0));
    else
      box->SetEnabled(false);
    Steps(1);
    EXPECT_FALSE(toucher->IsSleeping());
    EXPECT_TRUE(elsewhere->IsSleeping());
  }
}

TEST_F(PhysicsBodies, ContinuousDetectionStopsAFastBodyTunnelling) {
  for (CollisionDetectionMode mode : {CollisionDetectionMode::Discrete, CollisionDetectionMode::Continuous}) {
    Fresh();
    GameObject* wall = GameObject::Create("Wall");
    wall->AddComponent<BoxCollider>()->SetSize({0.1f, 10, 10});
    Rigidbody* bullet = Body(Kind::Sphere, {-5, 0, 0});
    bullet->transform().SetLocalScale({0.2f, 0.2f, 0.2f});
    bullet->SetUseGravity(false);
    bullet->SetCollisionDetectionMode(mode);
    bullet->SetVelocity({150, 0, 0});
    Steps(10);
    if (mode == CollisionDetectionMode::Discrete) {
      EXPECT_GT(bullet->position().x, 1.0f);  // 3 m per step jumps the 0.1 m wall
    } else {
      EXPECT_NEAR(bullet->position().x, -0.15f, 0.01f);  // stopped against the wall's face
      EXPECT_NEAR(bullet->velocity().x, 0.0f, 0.01f);
    }
  }
}

TEST_F(PhysicsBodies, InstantiatedBodiesSimulateAndGravityIsSettable) {
  BoxGround();
  rt().RegisterTemplate("Crate", [](GameObject& root) {
    root.AddComponent<BoxCollider>();
    root.AddComponent<Rigidbody>()->SetMass(3.0f);
  });
  GameObject* a = Instantiate(*rt().Template("Crate"), Vector3(0, 3, 0), Quaternion::identity());
  GameObject* b = Instantiate(*rt().Template("Crate"), Vector3(2, 3, 0), Quaternion::identity());
  Steps(100);
  EXPECT_NEAR(a->transform().position().y, 0.5f, 0.002f);
  EXPECT_NEAR(b->GetComponent<Rigidbody>()->position().y, 0.5f, 0.002f);
  EXPECT_FLOAT_EQ(b->GetComponent<Rigidbody>()->mass(), 3.0f);
  EXPECT_EQ(Physics::world().bodyCount(), 2);

  EXPECT_TRUE(Physics::gravity().Equals(Vector3(0, -9.81f, 0)));
  Physics::SetGravity({0, 9.81f, 0});
  a->GetComponent<Rigidbody>()->WakeUp();
  Steps(10);
  EXPECT_GT(a->transform().position().y, 0.6f);
}

TEST_F(PhysicsBodies, WheelCollidersHaveNoShapeAndJointsKeepTheirSetUp) {
  Rigidbody* car = Body(Kind::Box, {0, 5, 0});
  auto* wheel = car->gameObject().AddComponent<WheelCollider>();
  wheel->SetRadius(0.34f);
  wheel->SetSuspensionSpring({40000, 3000, 0.4f});
  auto* joint = car->gameObject().AddComponent<ConfigurableJoint>();
  joint->SetXMotion(ConfigurableJointMotion::Locked);
  EXPECT_TRUE(IsWheelCollider(wheel));
  EXPECT_FALSE(IsWheelCollider(car->GetComponent<BoxCollider>()));
  EXPECT_FLOAT_EQ(wheel->sidewaysFriction().extremumSlip, 0.2f);
  EXPECT_FLOAT_EQ(wheel->suspensionSpring().targetPosition, 0.4f);
  EXPECT_EQ(joint->xMotion(), ConfigurableJointMotion::Locked);
  EXPECT_EQ(joint->yMotion(), ConfigurableJointMotion::Free);
  EXPECT_EQ(joint->breakForce(), Joint::kUnbreakable);
  Steps(1);
  // The wheel has no shape: one collider in the world, and casts meet the box.
  EXPECT_EQ(Physics::world().colliderCount(), 1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
  EXPECT_EQ(hit.collider(), car->GetComponent<BoxCollider>());
}

}  // namespace
