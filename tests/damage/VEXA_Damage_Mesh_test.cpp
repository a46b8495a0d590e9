// Direct dents of small generated meshes: the reach, the depth, the direction
// rules, the octree gate, what the next frame's push rewrites, the seam
// groups and the normal blend, and the nearest-vertex queries.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "vexa/damage/VEXA_Octree.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/task.h"
#include "tests/damage/damage_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The index of the vertex at `at` (exactly), or -1.
int IndexOf(const std::vector<Vector3>& vertices, Vector3 at) {
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if ((vertices[i] - at).sqrMagnitude() < 1e-10f) return static_cast<int>(i);
  return -1;
}

class DamageMeshTest : public damage_test::DamageTest {
 protected:
  // A 4 m square plate in its x-z plane, vertices every 0.25 m.
  platform::Mesh* Plate() { return Keep(platform::ProceduralMesh::Plane({4.0f, 4.0f}, 16)); }

  // Dent settings of the examples: radius 1, multiplier 2, no wheel damage.
  static void Settings(VEXA_Damage& damage, VEXA_Damage::DeformationDirectionMode mode) {
    damage.deformationRadius = 1.0f;
    damage.deformationMultiplier = 2.0f;
    damage.deformationDirectionMode = mode;
    damage.wheelDamage = false;
  }
};

// Corrected: a vertex 0.25 m from the contact moves 0.6 m (m = 4) along the
// contact normal in the mesh's frame, also for a plate turned against the
// root; the vertex at the contact stops at maximumDamage; a vertex beyond the
// radius stays; the push writes the dented vertices to the mesh.
TEST_F(DamageMeshTest, CorrectedDentsFollowTheNormalInTheMeshsFrame) {
  const struct {
    const char* name;
    Quaternion rotation;
  } rows[] = {
      {"aligned", Quaternion::identity()},
      {"turned", Quaternion::Euler(20.0f, 35.0f, -50.0f)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    platform::Mesh* plate = Plate();
    platform::MeshFilter* filter = nullptr;
    VEXA_CarController* car = Vehicle([&](GameObject& root, VEXA_Damage& damage) {
      filter = AddPart(root, "Plate", plate, {0.0f, 1.0f, 3.0f}, row.rotation);
      Settings(damage, VEXA_Damage::DeformationDirectionMode::Corrected);
    });
    VEXA_Damage* damage = DamageOf(car);
    Steps(1);
    ASSERT_EQ(damage->meshFilters.size(), 1u);
    platform::MeshFilter* own = damage->meshFilters[0].get();
    const std::vector<Vector3> original = damage->originalMeshData[0].meshVerts;
    const int atContact = IndexOf(original, {0.0f, 0.0f, 0.0f});
    const int near = IndexOf(original, {0.25f, 0.0f, 0.0f});
    const int far = IndexOf(original, {1.0f, 0.0f, 0.25f});
    ASSERT_GE(atContact, 0);
    ASSERT_GE(near, 0);
    ASSERT_GE(far, 0);

    const Vector3 normal = Vector3(0.3f, -0.8f, -0.5f).normalized();
    damage->ApplyImpact(own->transform().TransformPoint({0.0f, 0.0f, 0.0f}), normal, 30000.0f, true, 0);
    const Vector3 local = own->transform().InverseTransformDirection(normal);
    const std::vector<Vector3>& dented = damage->damagedMeshData[0].meshVerts;
    ExpectNear(dented[static_cast<std::size_t>(near)], original[static_cast<std::size_t>(near)] + local * 0.6f, 1e-5f);
    ExpectNear(dented[static_cast<std::size_t>(atContact)], local * 0.75f, 1e-5f);  // 0.8 m, held to 0.75
    EXPECT_EQ(dented[static_cast<std::size_t>(far)], original[static_cast<std::size_t>(far)]);
    EXPECT_EQ(damage->meshDirty, std::vector<bool>{true});
    EXPECT_EQ(own->mesh()->vertices(), original) << "nothing is written before the push";

    Steps(1);
    EXPECT_EQ(own->mesh()->vertices(), dented);
    EXPECT_EQ(plate->vertices(), original) << "the shared mesh stays";
    EXPECT_EQ(damage->meshDirty, std::vector<bool>{false});

    // Without a limit the dents add up past 0.75 m: the vertex held there is
    // 0.75 m from the contact, so the next hit moves it 0.8 x 0.25 further.
    damage->maximumDamage = 0.0f;
    damage->ApplyImpact(own->transform().TransformPoint({0.0f, 0.0f, 0.0f}), normal, 30000.0f, true, 0);
    ExpectNear(dented[static_cast<std::size_t>(atContact)], local * 0.95f, 1e-5f);
    platform::Destroy(&car->gameObject());
    Steps(1);
  }
}

// Legacy: the direction points from the contact toward the root's origin in
// root axes; a contact at the origin gives no direction, moves nothing, and
// the mesh is still rewritten by the push.
TEST_F(DamageMeshTest, LegacyDentsPointAtTheRootAndAContactAtTheOriginMovesNothing) {
  platform::Mesh* plate = Plate();
  VEXA_CarController* car = Vehicle([&](GameObject& root, VEXA_Damage& damage) {
    AddPart(root, "Plate", plate, {}, Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Settings(damage, VEXA_Damage::DeformationDirectionMode::Legacy);
  });
  VEXA_Damage* damage = DamageOf(car);
  Steps(1);
  platform::Mesh* own = damage->meshFilters[0]->mesh();
  const std::vector<Vector3> original = damage->originalMeshData[0].meshVerts;
  const std::uint64_t version = own->version();

  damage->ApplyImpact(car->transform().position(), Vector3::back(), 30000.0f, true, 0);
  EXPECT_EQ(damage->damagedMeshData[0].meshVerts, original);
  EXPECT_EQ(damage->meshDirty, std::vector<bool>{true});
  Steps(1);
  EXPECT_GT(own->version(), version) << "rewritten at the push";
  EXPECT_EQ(own->vertices(), original);

  // A contact 1.5 m right of the root: root axes (-1, 0, 0) used unchanged
  // as the plate's own axes, although the plate is turned a quarter.
  const Vector3 contact = car->transform().TransformPoint({1.5f, 0.0f, 0.0f});
  damage->ApplyImpact(contact, Vector3::back(), 30000.0f, true, 0);
  const Vector3 p = damage->meshFilters[0]->transform().InverseTransformPoint(contact);
  const int near = IndexOf(original, p + Vector3(0.0f, 0.0f, 0.25f));
  ASSERT_GE(near, 0);
  ExpectNear(damage->damagedMeshData[0].meshVerts[static_cast<std::size_t>(near)],
             original[static_cast<std::size_t>(near)] + Vector3(-0.6f, 0.0f, 0.0f), 1e-5f);
}

// The gate uses the undamaged shape: a mesh whose nearest undamaged vertex
// lies just outside the radius is neither moved nor rewritten, even with a
// dented vertex inside; of two meshes only the one reached is rewritten.
TEST_F(DamageMeshTest, OnlyMeshesWithAnUndamagedVertexInReachAreDentedAndRewritten) {
  platform::Mesh* plate = Plate();
  VEXA_CarController* car = Vehicle([&](GameObject& root, VEXA_Damage& damage) {
    AddPart(root, "Near", plate, {0.0f, 1.0f, 3.0f});
    AddPart(root, "Far", plate, {0.0f, 1.0f, -3.0f});
    Settings(damage, VEXA_Damage::DeformationDirectionMode::Corrected);
  });
  VEXA_Damage* damage = DamageOf(car);
  Steps(1);
  ASSERT_EQ(damage->meshFilters.size(), 2u);
  platform::Mesh* nearMesh = damage->meshFilters[0]->mesh();
  platform::Mesh* farMesh = damage->meshFilters[1]->mesh();
  const std::uint64_t nearVersion = nearMesh->version();
  const std::uint64_t farVersion = farMesh->version();

  // The far plate's nearest undamaged vertex is 1.01 m below the contact;
  // one of its dented vertices sits right at it.
  const Vector3 contact = damage->meshFilters[1]->transform().TransformPoint({0.0f, 1.01f, 0.0f});
  damage->damagedMeshData[1].meshVerts[0] = {0.0f, 1.01f, 0.0f};
  const std::vector<Vector3> farBefore = damage->damagedMeshData[1].meshVerts;
  damage->ApplyImpact(contact, Vector3::down(), 30000.0f, true, 0);
  EXPECT_EQ(damage->damagedMeshData[1].meshVerts, farBefore);
  EXPECT_EQ(damage->meshDirty, (std::vector<bool>{false, false}));
  Steps(1);
  EXPECT_EQ(farMesh->version(), farVersion);
  EXPECT_EQ(nearMesh->version(), nearVersion);

  // An impact on the near plate rewrites it alone.
  damage->ApplyImpact(damage->meshFilters[0]->transform().position(), Vector3::down(), 30000.0f, true, 0);
  EXPECT_EQ(damage->meshDirty, (std::vector<bool>{true, false}));
  Steps(1);
  EXPECT_GT(nearMesh->version(), nearVersion);
  EXPECT_EQ(farMesh->version(), farVersion);
  EXPECT_EQ(farMesh->vertices(), plate->vertices());

  // Arrays replaced since the impact: the push rewrites every mesh.
  damage->ApplyImpact(damage->meshFilters[0]->transform().position(), Vector3::down(), 30000.0f, true, 0);
  damage->damagedMeshData = VEXA_Damage::MeshDataArray(damage->damagedMeshData);
  Steps(1);
  EXPECT_GT(farMesh->version(), farVersion);

  // Once the octree is built, a dent allocates nothing.
  damage->trackZoneHealth = false;  // the test's zone handler records into a list
  platform::AllocationScope scope;
  damage->ApplyImpact(damage->meshFilters[0]->transform().position(), Vector3::down(), 30000.0f, true, 0);
  EXPECT_EQ(scope.count(), 0u);
}

// A mesh whose object is inactive is skipped; after a push every vertex that
// did not move keeps its authored normal bit for bit, and a deep dent gets
// the recomputed one.
TEST_F(DamageMeshTest, UnmovedVerticesKeepTheirAuthoredNormalsExactly) {
  platform::Mesh* ball = Keep(platform::ProceduralMesh::Sphere(1.0f, 24, 16));
  VEXA_CarController* car = Vehicle([&](GameObject& root, VEXA_Damage& damage) {
    AddPart(root, "Ball", ball, {0.0f, 1.0f, 4.0f});
    Settings(damage, VEXA_Damage::DeformationDirectionMode::Corrected);
    damage.deformationRadius = 0.6f;
  });
  VEXA_Damage* damage = DamageOf(car);
  Steps(1);
  platform::Mesh* own = damage->meshFilters[0]->mesh();
  const std::vector<Vector3> authored = ball->normals();
  const Vector3 front = damage->meshFilters[0]->transform().TransformPoint({0.0f, 0.0f, 1.0f});
  damage->ApplyImpact(front, Vector3::back(), 30000.0f, true, 0);
  Steps(1);
  const std::vector<Vector3>& normals = own->normals();
  const std::vector<Vector3>& original = damage->originalMeshData[0].meshVerts;
  const std::vector<Vector3>& dented = damage->damagedMeshData[0].meshVerts;
  ASSERT_EQ(normals.size(), authored.size());
  // What the triangles give for the dented shape, away from the seams.
  platform::Mesh recomputed(*ball);
  recomputed.SetVertices(dented);
  recomputed.RecalculateNormals();
  std::vector<bool> onSeam(normals.size(), false);
  ASSERT_EQ(damage->seamNormalGroups.size(), 1u);
  for (const std::vector<int>& group : damage->seamNormalGroups[0])
    for (int member : group) onSeam[static_cast<std::size_t>(member)] = true;
  int moved = 0;
  for (std::size_t j = 0; j < normals.size(); ++j) {
    if (dented[j] == original[j]) {
      EXPECT_EQ(normals[j], authored[j]) << "vertex " << j;
    } else if ((dented[j] - original[j]).magnitude() > 0.1f && !onSeam[j]) {
      ++moved;
      EXPECT_EQ(normals[j], recomputed.normals()[j]) << "vertex " << j;
    }
  }
  EXPECT_GT(moved, 0);

  // An inactive mesh object is left alone.
  damage->meshFilters[0]->gameObject().SetActive(false);
  const std::vector<Vector3> before = dented;
  damage->ApplyImpact(front, Vector3::back(), 30000.0f, true, 0);
  EXPECT_EQ(damage->damagedMeshData[0].meshVerts, before);
}

// Seam groups: vertices at one position whose authored normals agree to
// 0.999 form a group; at 0.9989 they do not; a box's hard edges give none.
TEST(DamageSeams, GroupsFormWhereNormalsAgreeAtOnePosition) {
  const auto normalAt = [](float dot) { return Vector3(std::sqrt(1.0f - dot * dot), 0.0f, dot); };
  const struct {
    const char* name;
    float dot;
    std::size_t groups;
  } rows[] = {{"0.999 agrees", 0.999f, 1}, {"0.9989 does not", 0.9989f, 0}, {"equal", 1.0f, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Vector3> verts = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    const std::vector<Vector3> normals = {{0, 0, 1}, {0, 1, 0}, normalAt(row.dot)};
    const auto groups = VEXA_Damage::BuildSeamNormalGroups(verts, normals);
    ASSERT_EQ(groups.size(), row.groups);
    if (row.groups == 1) {
      EXPECT_EQ(groups[0], (std::vector<int>{0, 2}));
    }
  }
  // Groups by first position, members in index order; a third normal joins
  // the first group it agrees with.
  const std::vector<Vector3> verts = {{1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
  const std::vector<Vector3> normals = {{0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(VEXA_Damage::BuildSeamNormalGroups(verts, normals), (std::vector<std::vector<int>>{{0, 2}, {1, 4}}));
  EXPECT_TRUE(VEXA_Damage::BuildSeamNormalGroups(verts, {{0, 1, 0}}).empty());
  const auto box = platform::ProceduralMesh::Box();
  EXPECT_TRUE(VEXA_Damage::BuildSeamNormalGroups(box->vertices(), box->normals()).empty());
}

class OctreeTest : public damage_test::DamageTest {};

// 5001 equal vertices split the leaf down to depth 20, where they stay
// together; the search still finds them, and always agrees with a linear
// search on scattered vertices.
TEST_F(OctreeTest, EqualVerticesStopAtTheDepthLimitAndTheSearchFindsTheNearest) {
  platform::Mesh* box = Keep(platform::ProceduralMesh::Box({2.0f, 2.0f, 2.0f}));
  GameObject* holder = GameObject::Create("Holder");
  auto* filter = holder->AddComponent<platform::MeshFilter>();
  filter->SetSharedMesh(box);

  VEXA_Octree same(filter);
  const Vector3 at(0.1f, 0.2f, 0.3f);
  for (int i = 0; i < 5001; ++i) same.Insert(at);
  EXPECT_EQ(same.Depth(), 20);
  EXPECT_EQ(same.LeafCount(), 1 + 7 * 20);
  EXPECT_EQ(same.FindNearestVertex({0.9f, -0.9f, 0.9f}), at);

  VEXA_Octree scattered(filter);
  std::vector<Vector3> points;
  std::uint32_t seed = 7;
  auto next = [&seed](float range) {
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f) * range;
  };
  for (int i = 0; i < 12000; ++i) {
    points.push_back({next(2.0f), next(2.0f), next(2.0f)});
    scattered.Insert(points.back());
  }
  EXPECT_GT(scattered.LeafCount(), 1);
  for (int q = 0; q < 50; ++q) {
    const Vector3 p(next(3.0f), next(3.0f), next(3.0f));  // some outside the box
    Vector3 best;
    float bestSqr = 1e30f;
    for (const Vector3& v : points)
      if ((v - p).sqrMagnitude() < bestSqr) {
        bestSqr = (v - p).sqrMagnitude();
        best = v;
      }
    EXPECT_EQ(scattered.FindNearestVertex(p), best) << "query " << q;
  }
  EXPECT_EQ(VEXA_Octree(filter).FindNearestVertex({1.0f, 1.0f, 1.0f}), Vector3::zero());
}

// A missing octree or a bad index is logged and reads as the mesh's origin.
TEST_F(OctreeTest, ABadIndexIsLoggedAndGivesTheZeroVector) {
  platform::Mesh* box = Keep(platform::ProceduralMesh::Box());
  VEXA_CarController* car = Vehicle([&](GameObject& root, VEXA_Damage&) {
    AddPart(root, "A", box, {0.0f, 1.0f, 3.0f});
    AddPart(root, "B", box, {0.0f, 1.0f, -3.0f});
  });
  VEXA_Damage* damage = DamageOf(car);
  Steps(1);
  damage->wheelDamage = false;
  damage->meshFilters[1]->gameObject().SetActive(false);  // skipped: its octree is never built
  damage->ApplyImpact(damage->meshFilters[0]->transform().position(), Vector3::back(), 30000.0f, true, 0);
  platform_test::LogCapture log;
  for (int index : {-1, 1, 2}) {
    SCOPED_TRACE(index);
    log.Clear();
    EXPECT_EQ(damage->NearestVertexWithOctree(index, nullptr, {0.4f, 0.4f, 0.4f}), Vector3::zero());
    EXPECT_EQ(log.Count(platform::LogKind::Warning, "Invalid Octree or mesh index."), 1u);
  }
  EXPECT_EQ(damage->NearestVertexWithOctree(0, nullptr, {0.4f, 0.4f, 0.4f}), Vector3(0.5f, 0.5f, 0.5f));
}

// The asynchronous query finds the vertex the direct one finds; a query
// still queued when Reload cancels it never runs.
TEST_F(DamageMeshTest, TheWorkerQueryMatchesTheDirectOneAndReloadCancelsQueuedQueries) {
  platform::Mesh* plate = Plate();
  VEXA_CarController* car = Vehicle([&](GameObject& root, VEXA_Damage&) { AddPart(root, "Plate", plate, {0, 1, 3}); });
  VEXA_Damage* damage = DamageOf(car);
  Steps(1);
  platform::MeshFilter& filter = *damage->meshFilters[0];
  const Vector3 point = filter.transform().TransformPoint({0.3f, 0.2f, -0.6f});
  const Vector3 direct = damage->NearestVertexRaw(filter.transform(), filter, point);
  EXPECT_EQ(direct, Vector3(0.25f, 0.0f, -0.5f));
  platform::Task<Vector3> task = damage->NearestVertex(filter.transform(), filter, point);
  platform::WaitForAllTasks();
  ASSERT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_EQ(*task.result(), direct);

  // Every pool thread busy until released: the query waits in the queue.
  std::atomic<bool> release{false};
  std::vector<platform::Task<void>> blockers;
  for (int i = 0; i < 8; ++i)
    blockers.push_back(platform::RunTask([&release](platform::CancellationToken) {
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
  platform::Task<Vector3> queued = damage->NearestVertex(filter.transform(), filter, point);
  damage->Reload();
  release = true;
  platform::WaitForAllTasks();
  EXPECT_TRUE(queued.IsCanceled());
  EXPECT_FALSE(queued.result().has_value());
  EXPECT_FALSE(damage->cancellationTokenSource->has_value());
}

}  // namespace
