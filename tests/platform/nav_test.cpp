// Navigation: baking, path queries around an obstacle, and an agent used as a
// pure path source.
#include <string>

#include <gtest/gtest.h>

#include "vexa/platform/nav/nav_mesh.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/mesh.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

class NavTest : public platform_test::RuntimeTest {
 protected:
  void SetUp() override {
    NavMeshSourceGeometry geometry;
    geometry.AddQuad({0.0f, 0.0f, 0.0f}, 20.0f, 20.0f);
    geometry.AddBox({0.0f, 1.0f, 0.0f}, {4.0f, 2.0f, 12.0f});  // a wall across the straight line
    ASSERT_TRUE(NavMesh::Bake(geometry));
  }
  static float Length(const std::vector<Vector3>& corners) {
    float total = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) total += (corners[i] - corners[i - 1]).magnitude();
    return total;
  }
};

TEST_F(NavTest, PathsGoAroundTheObstacle) {
  std::vector<Vector3> corners;
  bool partial = true;
  ASSERT_TRUE(NavMesh::CalculatePath({-8.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f}, corners, &partial));
  EXPECT_FALSE(partial);
  ASSERT_GE(corners.size(), 3u);
  EXPECT_NEAR(corners.front().x, -8.0f, 0.5f);
  EXPECT_NEAR(corners.back().x, 8.0f, 0.5f);
  EXPECT_GT(Length(corners), 17.0f);  // the straight line (16 m) is blocked
  for (const Vector3& c : corners)
    if (std::abs(c.x) < 2.0f) {
      EXPECT_GT(std::abs(c.z), 5.9f);  // a corner beside the wall passes its end
    }

  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({5.0f, 3.0f, 5.0f}, hit, 4.0f));
  EXPECT_NEAR(hit.position.y, 0.0f, 0.3f);
  EXPECT_FALSE(NavMesh::SamplePosition({50.0f, 0.0f, 50.0f}, hit, 2.0f));

  ASSERT_TRUE(NavMesh::CalculatePath({-8.0f, 0.0f, -8.0f}, {30.0f, 0.0f, -8.0f}, corners, &partial));
  EXPECT_TRUE(partial);  // off the mesh: ends at the nearest reachable point
  EXPECT_LT(corners.back().x, 10.5f);
}

TEST_F(NavTest, AnAgentAsAPathSourceNeverMovesItsObject) {
  GameObject* car = GameObject::Create("Car");
  car->transform().SetPosition({-8.0f, 0.0f, 8.0f});
  GameObject* holder = GameObject::Create("Agent", &car->transform());
  auto* agent = holder->AddComponent<NavMeshAgent>();
  agent->updatePosition = false;
  agent->updateRotation = false;
  agent->radius = 1.2f;
  agent->height = 3.0f;
  EXPECT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(agent->SetDestination({8.0f, 0.0f, 8.0f}));
  EXPECT_TRUE(agent->hasPath());
  agent->SetNextPosition({-6.0f, 0.0f, -8.0f});
  rt().RunFrames(3);
  EXPECT_EQ(holder->transform().position(), (Vector3{-8.0f, 0.0f, 8.0f}));
  Vector3 buffer[16];
  const int count = agent->GetCornersNonAlloc(buffer, 16);
  ASSERT_GE(count, 2);
  EXPECT_NEAR(buffer[0].x, -6.0f, 0.5f);  // planned from the written position
  EXPECT_NEAR(buffer[count - 1].x, 8.0f, 0.5f);
  agent->ResetPath();
  EXPECT_FALSE(agent->hasPath());
  NavMesh::RemoveAllNavMeshData();
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->SetDestination({8.0f, 0.0f, 8.0f}));
}

// An agent whose position and destination move a little at a time keeps its
// path along the corridor: on its way past the end of the wall its corners
// are those a new plan gives from the same points, through a re-bake of the
// mesh as well.
TEST_F(NavTest, AMovingAgentKeepsThePathANewPlanWouldGive) {
  auto* agent = GameObject::Create("Agent")->AddComponent<NavMeshAgent>();
  agent->updatePosition = false;
  agent->updateRotation = false;
  agent->SetNextPosition({-8.0f, 0.0f, 3.0f});
  ASSERT_TRUE(agent->SetDestination({8.0f, 0.0f, 2.0f}));
  auto expectSameAsPlan = [&](const char* when) {
    SCOPED_TRACE(when);
    std::vector<Vector3> planned;
    ASSERT_TRUE(NavMesh::CalculatePath(agent->nextPosition(), agent->destination(), planned));
    Vector3 kept[32];
    const int count = agent->GetCornersNonAlloc(kept, 32);
    ASSERT_EQ(count, static_cast<int>(planned.size()));
    for (int i = 0; i < count; ++i) EXPECT_LT((kept[i] - planned[static_cast<std::size_t>(i)]).magnitude(), 1e-3f) << i;
  };
  expectSameAsPlan("planned");
  for (int step = 1; step <= 40; ++step) {
    const float t = static_cast<float>(step) / 40.0f;
    agent->SetDestination({8.0f, 0.0f, 2.0f + 4.0f * t});
    agent->SetNextPosition({-8.0f + 4.0f * t, 0.0f, 3.0f + 3.0f * t});
    expectSameAsPlan(("step " + std::to_string(step)).c_str());
  }
  // A jump far across the wall and a new mesh both make a new plan.
  agent->SetNextPosition({8.0f, 0.0f, 8.0f});
  expectSameAsPlan("jumped");
  NavMeshSourceGeometry open;
  open.AddQuad({0.0f, 0.0f, 0.0f}, 20.0f, 20.0f);
  ASSERT_TRUE(NavMesh::Bake(open));
  agent->SetNextPosition({-8.0f, 0.0f, 2.0f});
  expectSameAsPlan("re-baked");
  EXPECT_EQ(agent->GetCornersNonAlloc(nullptr, 0), 2) << "nothing in the way any more";
}

// The scene's static boxes and meshes, posed as their objects are; bodies,
// triggers, disabled colliders and inactive objects stay out.
TEST(NavSceneColliders, AStaticSceneBakesWhatItHolds) {
  platform::Runtime runtime;
  NavMesh::RemoveAllNavMeshData();
  GameObject* ground = GameObject::Create("Ground");
  ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
  ground->transform().SetLocalScale({30.0f, 1.0f, 30.0f});
  ground->AddComponent<BoxCollider>();
  // A wall across the straight line, as a mesh: a flat-topped ridge turned 90 degrees.
  Mesh ridge("Ridge");
  ridge.SetVertices({{-6, 0, -1}, {-6, 2, 0}, {-6, 0, 1}, {6, 0, -1}, {6, 2, 0}, {6, 0, 1}});
  ridge.SetTriangles({0, 1, 4, 0, 4, 3, 2, 5, 4, 2, 4, 1});
  GameObject* wall = GameObject::Create("Wall");
  wall->transform().SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
  wall->AddComponent<MeshCollider>()->SetSharedMesh(&ridge);
  GameObject* crate = GameObject::Create("Crate");
  crate->transform().SetPosition({5.0f, 0.5f, 5.0f});
  crate->AddComponent<BoxCollider>();
  crate->AddComponent<Rigidbody>();
  GameObject* zone = GameObject::Create("Zone");
  zone->AddComponent<BoxCollider>()->SetIsTrigger(true);
  GameObject* off = GameObject::Create("Off");
  off->AddComponent<BoxCollider>()->SetEnabled(false);
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->AddComponent<BoxCollider>();
  hidden->SetActive(false);

  NavMeshSourceGeometry geometry;
  EXPECT_EQ(geometry.AddStaticColliders(), 2);
  ASSERT_EQ(geometry.vertices.size(), 8u + 6u);
  EXPECT_EQ(geometry.indices.size(), 36u + 12u);
  ASSERT_TRUE(NavMesh::Bake(geometry));
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({10.0f, 0.5f, 10.0f}, hit, 1.0f));
  EXPECT_NEAR(hit.position.y, 0.0f, 0.3f);  // the box's top face, 30 m wide
  std::vector<Vector3> corners;
  ASSERT_TRUE(NavMesh::CalculatePath({-8.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f}, corners));
  float length = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i) length += (corners[i] - corners[i - 1]).magnitude();
  EXPECT_GT(length, 17.0f) << "the turned ridge blocks the straight line";
}

}  // namespace
