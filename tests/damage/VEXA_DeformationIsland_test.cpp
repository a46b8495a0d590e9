// The deformation island on small generated meshes: welding, clustering,
// constraints and batches, the step and write-back (synchronous and
// scheduled), impacts through the spatial hash, repair, snap, freeze, rebind
// and dispose.
#include "vexa/damage/VEXA_DeformationIsland.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace QuorvaneGames {

// The tests' view of the island's spatial hash and flags.
class VEXA_DeformationIslandProbe {
 public:
  // The returned span is a view over the island's own buffer, not a copy. The hash rebuild test
  // depends on that: it fills the cursors with -7 through this view and looks afterwards at
  // whether an impact overwrote them.
  static std::span<std::int32_t> Cursors(VEXA_DeformationIsland& island) {
    return VEXA_DeformationIsland::View(island.hashBucketCursors);
  }
  static std::span<std::int32_t> Stamps(VEXA_DeformationIsland& island) {
    return VEXA_DeformationIsland::View(island.hashVisitStamps);
  }
  // Returned by reference so that a test can put the counter just short of the int32 maximum, a
  // value that no practical number of impacts would reach.
  static std::int32_t& VisitCounter(VEXA_DeformationIsland& island) { return island.hashVisitCounter; }
  static std::int32_t BucketCount(const VEXA_DeformationIsland& island) { return island.hashBucketCount; }
  // Also a mutable reference. Setting the flag here skips what Freeze does besides, namely
  // dropping the repair snapshot, and so gives the one state the public calls cannot: frozen with
  // a snapshot.
  static bool& Frozen(VEXA_DeformationIsland& island) { return island.frozen; }
  static const std::vector<std::int32_t>& SlabConstraints(const VEXA_DeformationIsland& island) {
    return island.slabConstraints;
  }
  // Three entries per group g, at 3g, 3g + 1 and 3g + 2: where its constraints begin, where
  // stretch gives way to bend, and where they end. The groups are the slabs in order and then one
  // group for the leftovers.
  static const std::vector<std::int32_t>& SlabBounds(const VEXA_DeformationIsland& island) { return island.slabBounds; }
  static const std::vector<std::int32_t>& SlabSlotStarts(const VEXA_DeformationIsland& island) {
    return island.slabSlotStarts;
  }
  // Indexed by particle and holding that particle's slot in the solve order. The pairs from
  // SlotPairs hold slots, while those from ConstraintPairs hold particles, so the two must not be
  // mixed without going through this table.
  static const std::vector<std::int32_t>& ParticleSlots(const VEXA_DeformationIsland& island) {
    return island.particleSlots;
  }
  // Holds one entry more than there are runs: run r covers the solve positions from entry r up to,
  // but not including, entry r + 1, and the last entry is the end of all constraints.
  static const std::vector<std::int32_t>& RunStarts(const VEXA_DeformationIsland& island) {
    return island.slabRunStarts;
  }
  static const std::vector<std::int32_t>& GroupRuns(const VEXA_DeformationIsland& island) { return island.groupRuns; }
  static const std::vector<VEXA_DeformationIsland::ConstraintPair>& SlotPairs(const VEXA_DeformationIsland& island) {
    return island.slotPairs;
  }
};

}  // namespace QuorvaneGames

namespace {

using platform::Vector3;
using QuorvaneGames::VEXA_DeformationIsland;
using Island = VEXA_DeformationIsland;
using Probe = QuorvaneGames::VEXA_DeformationIslandProbe;

// Compares memory, so it is stricter than == on floats: 0.0 and -0.0 differ, and a NaN matches a
// NaN of the same bits. Both sides must hold the same element type without padding. The length
// test comes first, and two empty ranges count as equal without handing memcmp a possibly null
// pointer, which is what the spans of a disposed island rely on.
template <class A, class B>
bool SameBits(const A& a, const B& b) {
  if (a.size() != b.size()) return false;
  return a.size() == 0 || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

// The island's spans look into live buffers that later steps and impacts rewrite, so a state to
// compare against afterwards has to be copied out first.
template <class T>
std::vector<T> Copy(std::span<T> view) {
  return {view.begin(), view.end()};
}

// Exact comparison by value, without tolerance. Unlike SameBits it takes 0.0 and -0.0 as equal,
// which matters for expected values computed by subtraction.
bool Equal(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A grid of nx by ny vertices in the x-y plane, two triangles per cell. With
// `split`, every cell has its own four vertices, which the build welds.
struct GridMesh {
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
};

// Without `split` the vertices are numbered row by row, so with nx = 3 the cell at (1, 1) has the
// corners 4, 5, 7 and 8. A grid only one vertex wide or high has no cells: it yields vertices but
// no triangles, and with `split` no vertices either. The size tests use such grids to get islands
// without constraints.
GridMesh MakeGrid(int nx, int ny, float spacing, bool split = false) {
  GridMesh g;
  const auto at = [spacing](int x, int y) {
    return Vector3(static_cast<float>(x) * spacing, static_cast<float>(y) * spacing, 0.0f);
  };
  if (!split) {
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) g.vertices.push_back(at(x, y));
  }
  for (int y = 0; y + 1 < ny; ++y)
    for (int x = 0; x + 1 < nx; ++x) {
      int i00, i10, i01, i11;
      if (split) {
        // The index is read before the four corners are appended, so it names the first of them.
        // Neighbouring cells repeat the same computed positions, which puts the duplicates at
        // distance zero for the weld.
        i00 = static_cast<int>(g.vertices.size());
        g.vertices.insert(g.vertices.end(), {at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)});
        i10 = i00 + 1;
        i01 = i00 + 2;
        i11 = i00 + 3;
      } else {
        i00 = y * nx + x;
        i10 = i00 + 1;
        i01 = i00 + nx;
        i11 = i01 + 1;
      }
      // Both triangles contain i00 and i11, so this diagonal is an edge shared by two triangles.
      // The two remaining corners, i10 and i01, are the pair that gets the cell's bend constraint.
      g.triangles.insert(g.triangles.end(), {i00, i01, i11, i00, i11, i10});
    }
  return g;
}

class DeformationIslandTest : public platform_test::RuntimeTest {
 protected:
  // A scene object holding `vertices` and `triangles` as its mesh.
  platform::MeshFilter* MeshObject(const std::vector<Vector3>& vertices, const std::vector<int>& triangles) {
    // The meshes are held by pointer so that their addresses stay the same when the vector grows.
    // The filter is given a raw pointer to the mesh, and the fixture owns the mesh until the test
    // ends.
    meshes_.push_back(std::make_unique<platform::Mesh>("Body"));
    platform::Mesh& mesh = *meshes_.back();
    mesh.SetVertices(vertices);
    // EXPECT and not ASSERT, because the fatal form returns without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(mesh.SetTriangles(triangles));
    auto* filter = platform::GameObject::Create("Body")->AddComponent<platform::MeshFilter>();
    filter->SetSharedMesh(&mesh);
    return filter;
  }

  // `current` is the shape the island starts in and `authored` the undamaged one. Leaving
  // `current` null passes the authored vertices for both, which gives an island without damage.
  std::unique_ptr<Island> BuildOn(const std::vector<Vector3>& authored, const std::vector<int>& triangles,
                                  Island::BuildParams params = Island::BuildParams::Default(),
                                  const std::vector<Vector3>* current = nullptr) {
    platform::MeshFilter* filter = MeshObject(authored, triangles);
    return Island::Build(filter, authored, current != nullptr ? *current : authored, params);
  }

  // The grid is kept in `grid_` so that a test can read the vertices and triangles after the
  // build. A second call replaces them, so anything compared with the first grid has to be done
  // before.
  std::unique_ptr<Island> BuildGrid(int nx, int ny, float spacing, bool split = false) {
    grid_ = MakeGrid(nx, ny, spacing, split);
    return BuildOn(grid_.vertices, grid_.triangles);
  }

  // Rigid anchors, no damping loss: the settings under which the expected
  // motion is easy to state.
  static Island::SolveParams Params() {
    // Settle and awake times are far above what a few steps of 0.02 add up to, so short tests see
    // the island stay awake. Tests about sleep lower these two, and tests that need truly rigid
    // constraints set the compliances to 0 themselves.
    Island::SolveParams p;
    p.deltaTime = 0.02f;
    p.substeps = 1;
    p.iterations = 6;
    p.velocityDamping = 0.94f;
    p.anchorCompliance = 0.002f;
    p.anchorComplianceScale = 1.0f;
    p.stretchCompliance = 1e-6f;
    p.bendCompliance = 1e-4f;
    p.plasticYield = 0.002f;
    p.plasticRate = 0.9f;
    // The farthest a particle may end a step from its authored position, not from its anchor. A
    // value of 0 turns the clamp off, which the runaway test uses.
    p.maximumDamage = 0.5f;
    p.sleepVelocity = 0.001f;
    p.settleTime = 10.0f;
    p.maxAwakeTime = 10.0f;
    return p;
  }

  // Owns the meshes that the filters of this test point to. Islands are built from those filters,
  // so the meshes are kept for the whole test and not just for the build.
  std::vector<std::unique_ptr<platform::Mesh>> meshes_;
  GridMesh grid_;
};

// ---------------------------------------------------------------------------
// Build

TEST_F(DeformationIslandTest, PrefetchClampsTheBuildParameters) {
  const GridMesh g = MakeGrid(2, 2, 1.0f);
  platform::MeshFilter* filter = MeshObject(g.vertices, g.triangles);
  // Zero and negative values are raised to the smallest accepted ones, 1e-6 for the weld distance
  // and 1 for the particle limit, while values in range pass unchanged. The results are compared
  // exactly because clamping does no arithmetic on them.
  struct Case {
    Island::BuildParams given;
    float weld;
    std::int32_t limit;
  } cases[] = {
      {{0.0f, 0}, 1e-6f, 1},
      {{-1.0f, -5}, 1e-6f, 1},
      {{1e-4f, 6000}, 1e-4f, 6000},
  };
  for (const Case& c : cases) {
    const Island::MeshBuildInput input = Island::Prefetch(filter, g.vertices, g.vertices, c.given);
    ASSERT_TRUE(input.valid);
    EXPECT_EQ(input.weldEpsilon, c.weld);
    EXPECT_EQ(input.maxParticlesPerMesh, c.limit);
    EXPECT_EQ(input.vertexCount, 4);
    EXPECT_EQ(input.submeshTriangles.size(), 1u);
  }
}

// The weld distance is inclusive: a gap equal to it still joins two vertices. nextafter gives the
// very next float above, so each pair of rows encloses the limit as tightly as floats allow, and a
// change from <= to < would show at once.
TEST_F(DeformationIslandTest, VerticesWithinTheWeldDistanceBecomeOneParticle) {
  struct Case {
    float weldEpsilon;
    float gap;
    std::int32_t particles;
  } cases[] = {
      {1e-4f, 1e-4f, 2},                                                 // exactly the weld distance apart
      {1e-4f, std::nextafter(1e-4f, 1.0f), 3},                           // slightly farther
      {0.0f, 1e-6f, 2},                                                  // 0 welds at 1e-6
      {0.0f, std::nextafter(1e-6f, 1.0f), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    // The third vertex is a whole unit away and stays a particle of its own, so the count is 2
    // when the first two weld and 3 when they don't.
    const std::vector<Vector3> v = {{0, 0, 0}, {c.gap, 0, 0}, {0, 1, 0}};
    auto island = BuildOn(v, {0, 1, 2}, {c.weldEpsilon, 6000});
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(island->ParticleCount(), c.particles);
    // Particles are numbered in the order in which their first vertex appears: vertex 0 gets
    // particle 0, and vertex 1 gets either the same one or the next number.
    EXPECT_EQ(island->VertexParticles()[0], 0);
    EXPECT_EQ(island->VertexParticles()[1], c.particles == 2 ? 0 : 1);
  }
}

TEST_F(DeformationIslandTest, AMeshIsClusteredOnlyAboveTheParticleLimit) {
  const GridMesh g = MakeGrid(6, 6, 0.1f, true);  // 100 vertices welding into 36 particles
  // The limit is held against the welded particles and not against the vertices. A limit of 36
  // therefore leaves this mesh alone although it has 100 vertices, and 35 is the first value that
  // clusters. Clustering promises only an upper bound, hence the LE below.
  struct Case {
    std::int32_t limit;
    bool clustered;
  } cases[] = {{36, false}, {100, false}, {35, true}, {10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    auto island = BuildOn(g.vertices, g.triangles, {1e-4f, c.limit});
    ASSERT_NE(island, nullptr);
    if (c.clustered) {
      EXPECT_LE(island->ParticleCount(), c.limit);
    } else {
      EXPECT_EQ(island->ParticleCount(), 36);
    }
  }
}

TEST_F(DeformationIslandTest, ADenseGridClustersWithinTheLimitAndEveryVertexKeepsAParticle) {
  auto island = BuildGrid(101, 101, 0.01f);
  ASSERT_NE(island, nullptr);
  // Must follow the BuildGrid call, which fills `grid_`. It builds the same mesh again under a
  // limit of 2000 in place of the default.
  auto dense = BuildOn(grid_.vertices, grid_.triangles, {1e-4f, 2000});
  ASSERT_NE(dense, nullptr);
  EXPECT_LE(island->ParticleCount(), 6000) << "the default limit clusters 10201 particles too";
  const std::int32_t p = dense->ParticleCount();
  EXPECT_LE(p, 2000);
  // The lower bound guards against clustering that is far too coarse: a single particle would
  // satisfy the upper limit as well.
  EXPECT_GT(p, 1000);
  // Counts the vertices of each particle. A zero would mean a particle that moves no vertex, that
  // is, a gap in the cluster numbering.
  std::vector<int> members(static_cast<std::size_t>(p), 0);
  for (const std::int32_t particle : dense->VertexParticles()) {
    ASSERT_GE(particle, 0);
    ASSERT_LT(particle, p);
    ++members[static_cast<std::size_t>(particle)];
  }
  EXPECT_EQ(std::count(members.begin(), members.end(), 0), 0) << "cluster indices are dense";
}

// Each pair of these corners differs by e along two axes, so they lie about 1.41e-6 apart and the
// weld at 1e-6 leaves four particles. That is one above the limit of 3, so clustering runs and
// joins them all. An edge whose two ends fall into one particle makes no constraint, hence the
// counts of 0.
TEST_F(DeformationIslandTest, ATinyMeshCollapsesToOneParticleWhenClustered) {
  // Four corners of a 1e-6 cube, pairwise farther apart than the weld distance.
  const float e = 1e-6f;
  const std::vector<Vector3> v = {{0, 0, 0}, {e, e, 0}, {e, 0, e}, {0, e, e}};
  auto island = BuildOn(v, {0, 1, 2, 0, 2, 3}, {1e-6f, 3});
  ASSERT_NE(island, nullptr);
  EXPECT_EQ(island->ParticleCount(), 1);
  EXPECT_EQ(island->ConstraintCount(), 0);
  EXPECT_EQ(island->BatchCount(), 0);
  // The length of the pair span is therefore not the number of constraints. Code that walks the
  // pairs has to take its bound from ConstraintCount or from the batches, or it would read an
  // element that stands for nothing.
  EXPECT_EQ(island->ConstraintPairs().size(), 1u) << "constraint buffers keep one element";
  // Stepping an island without constraints only integrates and anchors.
  island->Wake();
  EXPECT_TRUE(island->Step(Params()));
}

TEST_F(DeformationIslandTest, InvalidInputGivesNoIsland) {
  const GridMesh g = MakeGrid(3, 3, 1.0f);
  platform::MeshFilter* filter = MeshObject(g.vertices, g.triangles);
  const std::vector<Vector3> shorter(g.vertices.begin(), g.vertices.end() - 1);
  const std::vector<Vector3> none;
  // Both entry points are checked for each row: Prefetch reports the refusal through its `valid`
  // flag, and Build, given the same arguments, through a null pointer.
  struct Case {
    const char* name;
    platform::MeshFilter* filter;
    const std::vector<Vector3>* authored;
    const std::vector<Vector3>* current;
  } cases[] = {
      {"no mesh filter", nullptr, &g.vertices, &g.vertices},
      {"both arrays shorter than the mesh", filter, &shorter, &shorter},
      {"current shorter than authored", filter, &g.vertices, &shorter},
      {"no current vertices", filter, &g.vertices, &none},
      {"no authored vertices", filter, &none, &g.vertices},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Island::Prefetch(c.filter, *c.authored, *c.current, {}).valid);
    EXPECT_EQ(Island::Build(c.filter, *c.authored, *c.current, {}), nullptr);
  }
  // The stages of a build can also be called one by one: Prefetch, then BuildBlueprint, then
  // FinalizeBuild. Each accepts the failed result of the stage before it, a null pointer or an
  // input not marked valid, and answers with null, so a caller need only test the last result.
  EXPECT_EQ(Island::BuildBlueprint(nullptr), nullptr);
  Island::MeshBuildInput invalid;
  EXPECT_EQ(Island::BuildBlueprint(&invalid), nullptr);
  EXPECT_EQ(Island::FinalizeBuild(filter, nullptr), nullptr);
  // A mesh that can no longer be read.
  filter->sharedMesh()->UploadMeshData(true);
  // The arguments are the ones that work at the start of the test, and only the readability of the
  // mesh has changed. This has to come last, since the filter's mesh stays unreadable from here
  // on.
  EXPECT_EQ(Island::Build(filter, g.vertices, g.vertices, {}), nullptr);
}

TEST_F(DeformationIslandTest, OnlyTriangleSubMeshesAndCompleteInRangeTriplesMakeConstraints) {
  const GridMesh g = MakeGrid(2, 2, 1.0f);  // the quad (0, 2, 3), (0, 3, 1)
  platform::MeshFilter* filter = MeshObject(g.vertices, g.triangles);
  platform::Mesh& mesh = *filter->sharedMesh();
  mesh.SetSubMeshCount(2);
  // Sub-mesh 1 holds a line between two existing vertices, so only its topology can be the reason
  // for leaving it out.
  ASSERT_TRUE(mesh.SetIndices({1, 2}, platform::MeshTopology::Lines, 1));
  Island::MeshBuildInput input = Island::Prefetch(filter, g.vertices, g.vertices, {});
  ASSERT_TRUE(input.valid);
  ASSERT_EQ(input.submeshTriangles.size(), 1u) << "the line sub-mesh contributes nothing";
  // Triples naming missing vertices are skipped, a trailing pair is ignored.
  input.submeshTriangles[0].insert(input.submeshTriangles[0].end(), {0, 1, 4, -1, 2, 3, 1, 2});
  auto blueprint = Island::BuildBlueprint(&input);
  ASSERT_NE(blueprint, nullptr);
  // The appended indices read as (0, 1, 4), (-1, 2, 3) and a rest of (1, 2). The mesh has the
  // vertices 0 to 3, so one triple is out of range above and the other below. What remains is the
  // quad's own five edges and one bend.
  EXPECT_EQ(blueprint->constraintCount, 6);
}

// ---------------------------------------------------------------------------
// Constraints and batches

struct Kinds {
  std::set<std::pair<int, int>> stretch, bend;
};

// Sorts the constraints by kind. An island stores no kind per constraint: within a batch the first
// BatchStretchCounts entries are stretch and the others bend, so the position in the batch
// decides.
Kinds KindsOf(Island& island) {
  Kinds k;
  const auto pairs = island.ConstraintPairs();
  for (std::int32_t b = 0; b < island.BatchCount(); ++b) {
    const std::int32_t start = island.BatchStarts()[static_cast<std::size_t>(b)];
    for (std::int32_t i = 0; i < island.BatchCounts()[static_cast<std::size_t>(b)]; ++i) {
      const auto& p = pairs[static_cast<std::size_t>(start + i)];
      // The lower index goes first, so that (3, 1) and (1, 3) give the same key. minmax returns
      // references into the pair, which stay valid because `p` refers to the island's buffer and
      // not to a temporary.
      const auto key = std::minmax(p.particleA, p.particleB);
      (i < island.BatchStretchCounts()[static_cast<std::size_t>(b)] ? k.stretch : k.bend).insert(key);
    }
  }
  return k;
}

// The triangles (0, 2, 3) and (0, 3, 1) have the edges 0-1, 0-2, 0-3, 1-3 and 2-3, with 0-3
// counted once although both use it. Only 0-3 has a triangle on each side, so the single bend
// joins the corners opposite to it, 2 and 1.
TEST_F(DeformationIslandTest, AQuadHasFiveEdgesAndOneBendAcrossItsDiagonal) {
  auto island = BuildGrid(2, 2, 1.0f);
  ASSERT_NE(island, nullptr);
  const Kinds k = KindsOf(*island);
  EXPECT_EQ(island->ConstraintCount(), 6);
  EXPECT_EQ(k.stretch.size(), 5u);
  EXPECT_EQ(k.bend, (std::set<std::pair<int, int>>{{1, 2}}));
}

// The edge 0-1 belongs to all three triangles, whose opposite corners are 2, 3 and 4. The first
// two triangles give the bend 2-3. The third adds neither 2-4 nor 3-4, and the other edges have
// one triangle each and give no bend.
TEST_F(DeformationIslandTest, AnEdgeOfThreeTrianglesBendsOnlyBetweenTheFirstTwo) {
  const std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {0.5f, 0, 1}};
  auto island = BuildOn(v, {0, 1, 2, 1, 0, 3, 0, 1, 4});
  ASSERT_NE(island, nullptr);
  EXPECT_EQ(KindsOf(*island).bend, (std::set<std::pair<int, int>>{{2, 3}}));
}

TEST_F(DeformationIslandTest, APairThatIsBothEdgeAndDiagonalKeepsItsFirstKind) {
  // The quad 0-1-2-3 bends across 1-3; the triangle (1, 3, 4) has 1-3 as an edge.
  const std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}};
  const std::vector<int> quad = {0, 1, 2, 0, 2, 3};  // shared edge 0-2: bend 1-3
  const std::vector<int> tri = {1, 3, 4};
  struct Case {
    const char* name;
    bool quadFirst;
    bool bend;
  } cases[] = {{"bend first", true, true}, {"edge first", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the order of the triangles differs between the two cases. A pair of particles gets one
    // constraint, made when the pair is first met, so reordering the triangles of a mesh can turn
    // a stretch into a bend.
    std::vector<int> t = c.quadFirst ? quad : tri;
    const std::vector<int>& rest = c.quadFirst ? tri : quad;
    t.insert(t.end(), rest.begin(), rest.end());
    auto island = BuildOn(v, t);
    ASSERT_NE(island, nullptr);
    const Kinds k = KindsOf(*island);
    EXPECT_EQ(k.bend.count({1, 3}), c.bend ? 1u : 0u);
    EXPECT_EQ(k.stretch.count({1, 3}), c.bend ? 0u : 1u);
  }
}

TEST_F(DeformationIslandTest, BatchesShareNoParticleAndHoldStretchBeforeBend) {
  auto island = BuildGrid(9, 7, 0.2f);
  ASSERT_NE(island, nullptr);
  // The expected stretch pairs are worked out from the triangle list alone, without the island, so
  // that both the kinds and their order in the batches are checked against an independent source.
  std::set<std::pair<int, int>> edges;
  for (std::size_t t = 0; t < grid_.triangles.size(); t += 3)
    for (int e = 0; e < 3; ++e)
      edges.insert(std::minmax(grid_.triangles[t + static_cast<std::size_t>(e)],
                               grid_.triangles[t + static_cast<std::size_t>((e + 1) % 3)]));
  std::int32_t running = 0;
  for (std::int32_t b = 0; b < island->BatchCount(); ++b) {
    const std::size_t sb = static_cast<std::size_t>(b);
    EXPECT_EQ(island->BatchStarts()[sb], running);
    running += island->BatchCounts()[sb];
    // Within a batch a particle may occur once at most. That is what makes the order inside a
    // batch irrelevant: no constraint reads a position that another one in the batch writes.
    std::set<int> used;
    for (std::int32_t i = 0; i < island->BatchCounts()[sb]; ++i) {
      const auto& p = island->ConstraintPairs()[static_cast<std::size_t>(island->BatchStarts()[sb] + i)];
      EXPECT_TRUE(used.insert(p.particleA).second) << "batch " << b;
      EXPECT_TRUE(used.insert(p.particleB).second) << "batch " << b;
      const bool isEdge = edges.count(std::minmax(p.particleA, p.particleB)) > 0;
      EXPECT_EQ(isEdge, i < island->BatchStretchCounts()[sb]) << "batch " << b << " constraint " << i;
    }
  }
  // Together with the running starts above, this shows that the batches follow one another without
  // gaps and cover all constraints.
  EXPECT_EQ(running, island->ConstraintCount());
  EXPECT_EQ(KindsOf(*island).stretch, edges);
  EXPECT_GT(KindsOf(*island).bend.size(), 100u);
}

// ---------------------------------------------------------------------------
// Finalize, buffers and bytes

TEST_F(DeformationIslandTest, AFreshIslandRestsInItsBuildShapeBitForBit) {
  grid_ = MakeGrid(8, 8, 0.1f, true);
  std::vector<Vector3> damaged = grid_.vertices;
  // Corners that coincide in the split grid have different indices and so get different heights.
  // The write-back at the end must return each vertex's own height and not one shared by the
  // vertices of a particle.
  for (std::size_t i = 0; i < damaged.size(); ++i)
    damaged[i].z = 0.03f * std::sin(static_cast<float>(i) * 0.7f);  // a dent built into the shape
  for (std::size_t i = 0; i < damaged.size(); i += 4) damaged[i] = grid_.vertices[i] + Vector3(0, 0, damaged[i].z);
  auto island = BuildOn(grid_.vertices, grid_.triangles, {}, &damaged);
  ASSERT_NE(island, nullptr);
  EXPECT_FALSE(island->IsAwake());
  EXPECT_TRUE(SameBits(island->ParticlePositions(), island->ParticlePreviousPositions()));
  EXPECT_TRUE(SameBits(island->ParticlePositions(), island->ParticleAnchors()));
  EXPECT_TRUE(SameBits(island->ParticlePositions(), island->ParticleBuildPositions()));
  for (std::int32_t k = 0; k < island->ConstraintCount(); ++k) {
    const auto& p = island->ConstraintPairs()[static_cast<std::size_t>(k)];
    // Exact equality is intended. The length is computed from the same positions by the same
    // subtraction, so a rest length taken from the authored shape, or rounded differently, would
    // leave a small error that pulls on a resting island.
    EXPECT_EQ(island->ConstraintRestLengths()[static_cast<std::size_t>(k)],
              (island->ParticlePositions()[static_cast<std::size_t>(p.particleA)] -
               island->ParticlePositions()[static_cast<std::size_t>(p.particleB)])
                  .magnitude());
  }
  const auto before = Copy(island->ParticlePositions());
  // 100 steps of 0.02 cover 2 units of time, far below these limits. The island has no motion at
  // all, and without generous limits it could fall asleep, after which Step returns false and the
  // loop would test nothing.
  Island::SolveParams params = Params();
  params.settleTime = 1000.0f;
  params.maxAwakeTime = 1000.0f;
  island->Wake();
  for (int step = 0; step < 100; ++step) ASSERT_TRUE(island->Step(params));
  EXPECT_TRUE(SameBits(island->ParticlePositions(), before));
  EXPECT_TRUE(SameBits(island->ParticleAnchors(), before));
  EXPECT_EQ(island->MaxVelocity(), 0.0f);
  // At rest a particle is displaced by exactly zero from its build position, so adding the
  // displacement to the vertex leaves the bits as they were.
  std::vector<Vector3> out(damaged.size());
  ASSERT_TRUE(island->WriteBack(out));
  EXPECT_TRUE(SameBits(out, damaged));
}

TEST_F(DeformationIslandTest, EstimatedBytesSumTheBuffersAndTheHashHasAPowerOfTwoBuckets) {
  // The bucket count is the particle count rounded up to a power of two, with 16 as the smallest:
  // 3 particles still get 16, 17 get 32 and 900 get 1024. The grids 1 by 3 and 17 by 1 have no
  // triangles, so they also cover the sizes of an island without constraints.
  struct Case {
    int nx, ny;
    std::int32_t buckets;
  } cases[] = {{1, 3, 16}, {4, 4, 16}, {17, 1, 32}, {30, 30, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nx * c.ny);
    auto island = BuildGrid(c.nx, c.ny, 0.1f);
    ASSERT_NE(island, nullptr);
    const std::int64_t p = island->ParticleCount(), cc = island->ConstraintCount(), b = island->BatchCount(),
                       v = island->VertexCount(), h = Probe::BucketCount(*island);
    EXPECT_EQ(p, c.nx * c.ny);
    EXPECT_EQ(h, c.buckets);
    // The solve layout: slot, slot's particle, position, anchor and lambda
    // per particle (and one padding position); pair, rest length and
    // constraint per solve position; three bounds and a first run per group
    // (the slabs and the leftovers), the slabs' slot starts and the runs'
    // starts.
    const std::int64_t slabs = island->SlabCount();
    // The list of run starts ends with a closing entry, so there is one run fewer than entries.
    const std::int64_t runs = static_cast<std::int64_t>(Probe::RunStarts(*island).size()) - 1;
    // In bytes: 4 + 4 + 12 + 12 + 4 = 36 per particle, with 12 for the padding position, and 8 + 4
    // + 4 = 16 per constraint. Each of the slabs + 1 groups takes 12 for its bounds and 4 for its
    // first run. The slabs + 1 slot starts and the closing entry of the first runs make the 4 *
    // (slabs + 2).
    const std::int64_t layout = 36 * p + 12 + 16 * cc + 16 * (slabs + 1) + 4 * (slabs + 2) + 4 * (runs + 1);
    // The maxima with 1 stand for buffers that keep one element even when there is nothing to
    // store. A buffer added to the island or resized has to be entered in this sum too.
    EXPECT_EQ(island->EstimatedBytes(), 84 * p + 12 * std::max<std::int64_t>(1, p) +
                                            20 * std::max<std::int64_t>(1, cc) + 12 * std::max<std::int64_t>(1, b) +
                                            28 * v + 8 * h + 8 + layout);
  }
  EXPECT_EQ(Island::NextPowerOfTwo(1), 1);
  EXPECT_EQ(Island::NextPowerOfTwo(17), 32);
  EXPECT_EQ(Island::NextPowerOfTwo(65536), 65536);
  // The result is capped at 65536, so a very large request does not grow the table further.
  // Several particles then share a bucket.
  EXPECT_EQ(Island::NextPowerOfTwo(1 << 30), 65536);
}

TEST_F(DeformationIslandTest, CellsAndHashesFollowTheirFormulas) {
  // The second argument is the inverse of the cell size and is multiplied, not divided: 2.0 with
  // 0.5 gives cell 1, where a division would give 4. Rounding goes down and not towards zero, so
  // -0.5 lies in cell -1. Far coordinates are held at plus or minus 1000000000, which keeps the
  // result within int32.
  EXPECT_EQ(Island::FloorToCell(-0.5f, 1.0f), -1);
  EXPECT_EQ(Island::FloorToCell(2.0f, 0.5f), 1);
  EXPECT_EQ(Island::FloorToCell(1e30f, 1.0f), 1000000000);
  EXPECT_EQ(Island::FloorToCell(-1e30f, 1.0f), -1000000000);
  EXPECT_EQ((Island::CellKey{1, 2, 3}.HashCode()), 73856093 ^ (2 * 19349663) ^ (3 * 83492791));
  EXPECT_GE(Island::HashCell(-7, 123456, -99999), 0);
  // The point falls into the cell (1, -1, 0). The last argument is the bucket count less one, used
  // as a bit mask, which works because the count is a power of two and the hash is not negative.
  EXPECT_EQ(Island::BucketOf({1.5f, -0.5f, 0.0f}, 1.0f, 15), Island::HashCell(1, -1, 0) & 15);
}

// ---------------------------------------------------------------------------
// Step

TEST_F(DeformationIslandTest, WithoutDampingAKickMovesNothing) {
  auto island = BuildGrid(5, 5, 0.1f);
  const auto before = Copy(island->ParticlePositions());
  Island::SolveParams params = Params();
  // A kick changes only the previous position, so the velocity lies in the difference of the two
  // positions. The damping is the factor by which this difference is kept: 0 discards the kick
  // before anything moves, and 1 keeps it whole.
  params.velocityDamping = 0.0f;
  ASSERT_TRUE(island->InjectImpact({0.2f, 0.2f, 0}, {0, 0, 1}, 0.15f, 5.0f, 0.02f));
  ASSERT_TRUE(island->Step(params));
  EXPECT_TRUE(SameBits(island->ParticlePositions(), before));
}

TEST_F(DeformationIslandTest, RigidAnchorsPutAKickedParticleBackInOneIteration) {
  auto island = BuildGrid(5, 5, 0.1f);
  Island::SolveParams params = Params();
  params.velocityDamping = 1.0f;
  params.anchorCompliance = params.stretchCompliance = params.bendCompliance = 0.0f;
  params.iterations = 1;
  params.plasticRate = 0.0f;
  const std::size_t centre = 12;
  // Vertex 12 is the middle of the 5 by 5 grid, at (0.2, 0.2). The radius of 0.05 is half the
  // spacing, so no other particle is kicked. With the plastic rate at 0 the anchor can't follow
  // the particle, so being near the anchor means that the particle came back.
  ASSERT_TRUE(island->InjectImpact({0.2f, 0.2f, 0}, {0, 0, 1}, 0.05f, 5.0f, 0.02f));
  ASSERT_FALSE(Equal(island->ParticlePreviousPositions()[centre], island->ParticlePositions()[centre]));
  ASSERT_TRUE(island->Step(params));
  const Vector3 off = island->ParticlePositions()[centre] - island->ParticleAnchors()[centre];
  EXPECT_LT(off.magnitude(), 1e-6f);
}

TEST_F(DeformationIslandTest, TheDamageLimitHoldsEveryParticleAndStopsThoseItClamps) {
  auto island = BuildGrid(7, 7, 0.1f);
  Island::SolveParams params = Params();
  params.maximumDamage = 0.1f;
  params.anchorCompliance = 10.0f;  // soft, so the kick carries far
  params.velocityDamping = 1.0f;
  // At speed 100 and a step time of 0.02 the full kick is 2 units, twenty times the damage limit,
  // which makes sure that the clamp has work to do. The count at the end confirms that it did.
  ASSERT_TRUE(island->InjectImpact({0.3f, 0.3f, 0}, {0, 0, 1}, 0.25f, 100.0f, 0.02f));
  int clamped = 0;
  for (int step = 0; step < 10; ++step) {
    ASSERT_TRUE(island->Step(params));
    for (std::int32_t i = 0; i < island->ParticleCount(); ++i) {
      const std::size_t si = static_cast<std::size_t>(i);
      const Vector3 x = island->ParticlePositions()[si];
      const float d = Vector3::Distance(x, island->ParticleAuthoredPositions()[si]);
      EXPECT_LE(d, 0.1f * (1.0f + 1e-5f));
      // A clamped particle lands on the limit only up to rounding, so one within a relative 1e-5
      // below it counts as clamped. The same margin is granted above.
      if (d > 0.1f * (1.0f - 1e-5f)) {
        ++clamped;
        EXPECT_TRUE(Equal(island->ParticlePreviousPositions()[si], x)) << "a clamped particle has no velocity";
      }
    }
  }
  EXPECT_GT(clamped, 0);
}

TEST_F(DeformationIslandTest, ARunawayParticleReturnsToItsAuthoredPositionAndLeavesThePeakSpeed) {
  // A quad plus one vertex no triangle uses: a particle without constraints.
  const std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {3, 3, 3}};
  auto island = BuildOn(v, {0, 2, 3, 0, 3, 1});
  ASSERT_NE(island, nullptr);
  // Written straight into the island's buffer. The particle has no constraints, so nothing but its
  // anchor could pull it back. Resetting the position alone would leave a huge velocity for the
  // next step, so the previous position and the anchor are checked as well.
  island->ParticlePositions()[4] = {1e7f, 0, 0};
  island->Wake();
  Island::SolveParams params = Params();
  params.maximumDamage = 0.0f;  // no clamp to catch it first
  ASSERT_TRUE(island->Step(params));
  EXPECT_TRUE(Equal(island->ParticlePositions()[4], {3, 3, 3}));
  EXPECT_TRUE(Equal(island->ParticlePreviousPositions()[4], {3, 3, 3}));
  EXPECT_TRUE(Equal(island->ParticleAnchors()[4], {3, 3, 3}));
  EXPECT_EQ(island->MaxVelocity(), 0.0f);
}

TEST_F(DeformationIslandTest, PlasticityMakesADentLastOnlyWhenItsRateIsAboveZero) {
  // Suspending plasticity has to work like a rate of 0, since a repair relies on it to keep
  // anchors and rest lengths from following the motion. Both are compared, because a lasting dent
  // needs the particles' targets and the lengths between them to change together.
  struct Case {
    float rate;
    bool suspend;
    bool lasting;
  } cases[] = {{0.0f, false, false}, {0.9f, true, false}, {0.9f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << (c.suspend ? " suspended" : ""));
    auto island = BuildGrid(7, 7, 0.1f);
    const auto anchors = Copy(island->ParticleAnchors());
    const auto rests = Copy(island->ConstraintRestLengths());
    Island::SolveParams params = Params();
    params.plasticRate = c.rate;
    params.suspendPlasticity = c.suspend;
    ASSERT_TRUE(island->InjectImpact({0.3f, 0.3f, 0}, {0, 0, 1}, 0.25f, 20.0f, 0.02f));
    for (int step = 0; step < 5; ++step) ASSERT_TRUE(island->Step(params));
    EXPECT_EQ(!SameBits(island->ParticleAnchors(), anchors), c.lasting);
    EXPECT_EQ(!SameBits(island->ConstraintRestLengths(), rests), c.lasting);
    if (c.lasting) {
      // Particles within the yield of their anchors end the step without velocity.
      for (std::int32_t i = 0; i < island->ParticleCount(); ++i) {
        const std::size_t si = static_cast<std::size_t>(i);
        if (Vector3::Distance(island->ParticlePositions()[si], island->ParticleAnchors()[si]) <= params.plasticYield) {
          EXPECT_TRUE(Equal(island->ParticlePreviousPositions()[si], island->ParticlePositions()[si])) << i;
        }
      }
    }
  }
}

TEST_F(DeformationIslandTest, SleepFollowsTheSettleTimeAndTheAwakeTimeout) {
  // Two rules put an island to sleep: enough quiet time, or too long awake whatever it does. Each
  // row sets the other time to 10 so that one step can trigger only the rule it names. The last
  // two rows differ just in the suspended timeout.
  struct Case {
    const char* name;
    bool kick;
    float settleTime, maxAwakeTime;
    bool suspendTimeout;
    bool awakeAfter;
  } cases[] = {
      {"settle time 0 sleeps after a quiet step", false, 0.0f, 10.0f, false, false},
      {"a quiet step short of the settle time", false, 1.0f, 10.0f, false, true},
      {"awake time 0 sleeps after a moving step", true, 10.0f, 0.0f, false, false},
      {"unless the timeout is suspended", true, 10.0f, 0.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto island = BuildGrid(4, 4, 0.1f);
    Island::SolveParams params = Params();
    params.settleTime = c.settleTime;
    params.maxAwakeTime = c.maxAwakeTime;
    params.suspendAwakeTimeout = c.suspendTimeout;
    if (c.kick) {
      ASSERT_TRUE(island->InjectImpact({0.1f, 0.1f, 0}, {0, 0, 1}, 0.2f, 5.0f, 0.02f));
    } else {
      island->Wake();
    }
    ASSERT_TRUE(island->Step(params));
    EXPECT_EQ(island->IsAwake(), c.awakeAfter);
    // Falling asleep also removes the remaining velocity, by making the previous positions equal
    // to the current ones. Otherwise a later wake would resume the old motion.
    if (!c.awakeAfter) {
      EXPECT_EQ(island->MaxVelocity(), 0.0f);
      EXPECT_TRUE(SameBits(island->ParticlePositions(), island->ParticlePreviousPositions()));
    }
  }
}

TEST_F(DeformationIslandTest, SubstepsAndIterationsBelowOneCountAsOne) {
  // Runs three steps on a new island each time, so that the only differences between the results
  // are the two counts. The positions are copied because the island is gone when the lambda
  // returns.
  const auto run = [&](std::int32_t substeps, std::int32_t iterations) {
    auto island = BuildGrid(5, 5, 0.1f);
    Island::SolveParams params = Params();
    params.substeps = substeps;
    params.iterations = iterations;
    EXPECT_TRUE(island->InjectImpact({0.2f, 0.2f, 0}, {0, 0, 1}, 0.2f, 5.0f, 0.02f));
    for (int step = 0; step < 3; ++step) EXPECT_TRUE(island->Step(params));
    return Copy(island->ParticlePositions());
  };
  const auto once = run(1, 1);
  EXPECT_TRUE(SameBits(run(0, 0), once));
  EXPECT_TRUE(SameBits(run(-3, -2), once));
  // Shows that the substep count does matter to the result, without which the two equalities above
  // would say little.
  EXPECT_FALSE(SameBits(run(2, 1), once));
}

TEST_F(DeformationIslandTest, NoStepIsBuiltForASleepingFrozenOrDisposedIslandOrAnEmptyStep) {
  auto island = BuildGrid(3, 3, 0.1f);
  Island::SolveParams params = Params();
  Island::IslandStepJob job;
  EXPECT_FALSE(island->Step(params)) << "asleep";
  island->Wake();
  // The island is awake by now, so the step time of 0 is the only reason left to refuse. A refused
  // build leaves the job as it was, with null pointers, and such a job must not be run.
  params.deltaTime = 0.0f;
  EXPECT_FALSE(island->TryBuildStepJob(params, job));
  EXPECT_EQ(job.positions, nullptr);
  params.deltaTime = 0.02f;
  EXPECT_TRUE(island->TryBuildStepJob(params, job));
  island->Freeze();
  // Wake has no effect on a frozen island. The refused schedule below leaves the caller's handle
  // at its default value, so a caller has to look at the returned flag before chaining work to the
  // handle.
  island->Wake();
  EXPECT_FALSE(island->IsAwake());
  platform::JobHandle handle;
  EXPECT_FALSE(island->ScheduleStep(params, handle));
  EXPECT_EQ(handle, platform::JobHandle{});
  island->Unfreeze();
  EXPECT_FALSE(island->IsAwake()) << "unfreezing does not wake";
  // Woken first, so that the refusals below come from the disposal and not from sleep. The output
  // has the right length of 9 for the same reason.
  island->Wake();
  island->Dispose();
  EXPECT_FALSE(island->Step(params));
  std::vector<Vector3> out(9);
  EXPECT_FALSE(island->WriteBack(out));
  EXPECT_FALSE(island->CopyWriteBackTo(out));
}

TEST_F(DeformationIslandTest, WriteBackRefusesArraysOfTheWrongLength) {
  auto island = BuildGrid(3, 3, 0.1f);
  // One element short of the nine vertices. The value 7 occurs nowhere in the grid, so even a
  // partial write before the refusal would be noticed.
  std::vector<Vector3> wrong(8, Vector3(7, 7, 7));
  EXPECT_FALSE(island->WriteBack(wrong));
  EXPECT_FALSE(island->CopyWriteBackTo(wrong));
  EXPECT_FALSE(island->WriteBack({}));
  EXPECT_TRUE(std::all_of(wrong.begin(), wrong.end(), [](Vector3 v) { return Equal(v, {7, 7, 7}); }));
}

// ---------------------------------------------------------------------------
// Scheduled and synchronous paths

TEST_F(DeformationIslandTest, ScheduledStepsMatchSynchronousStepsWithOneOrAllWorkers) {
  constexpr int kIslands = 4;
  constexpr int kSteps = 12;
  grid_ = MakeGrid(24, 24, 0.05f, true);  // 2116 vertices: several write-back work items
  const Island::SolveParams params = Params();
  // Kicks at the steps 0, 4 and 8, at a place that depends on the island. The four islands
  // therefore move differently, and results swapped between them would not pass.
  const auto kick = [](Island& island, int step, int which) {
    if (step % 4 == 0) {
      EXPECT_TRUE(island.InjectImpact({0.3f + 0.1f * static_cast<float>(which), 0.5f, 0}, {0, 0.3f, 1}, 0.2f,
                                      4.0f, 0.02f));
    }
  };
  // The synchronous reference.
  std::vector<std::vector<Vector3>> expectedPositions, expectedVertices;
  for (int n = 0; n < kIslands; ++n) {
    auto island = BuildOn(grid_.vertices, grid_.triangles);
    std::vector<Vector3> out(grid_.vertices.size());
    for (int step = 0; step < kSteps; ++step) {
      kick(*island, step, n);
      ASSERT_TRUE(island->Step(params));
      ASSERT_TRUE(island->WriteBack(out));
    }
    expectedPositions.push_back(Copy(island->ParticlePositions()));
    expectedVertices.push_back(out);
  }
  // A worker count of 1 and then 0, which stands for all workers. The islands are built anew for
  // each, since the runs have to start from the same state as the reference.
  for (const int workers : {1, 0}) {
    SCOPED_TRACE(workers == 1 ? "one worker" : "all workers");
    platform::Jobs::SetWorkerCount(workers);
    std::vector<std::unique_ptr<Island>> islands;
    for (int n = 0; n < kIslands; ++n) islands.push_back(BuildOn(grid_.vertices, grid_.triangles));
    std::vector<std::vector<Vector3>> out(kIslands, std::vector<Vector3>(grid_.vertices.size()));
    platform::JobHandle handles[kIslands];
    std::uint64_t steadyBytes = 0;
    for (int step = 0; step < kSteps; ++step) {
      for (int n = 0; n < kIslands; ++n) kick(*islands[static_cast<std::size_t>(n)], step, n);
      // Opened after the kicks, so that only scheduling, completing and copying are counted.
      platform::AllocationScope scope;
      // All islands are scheduled before the first one is completed, so that their jobs can
      // overlap. Each write-back takes its own step's handle as dependency and can't read
      // positions that are still being solved.
      for (int n = 0; n < kIslands; ++n) {
        platform::JobHandle stepHandle;
        ASSERT_TRUE(islands[static_cast<std::size_t>(n)]->ScheduleStep(params, stepHandle));
        handles[n] = islands[static_cast<std::size_t>(n)]->ScheduleWriteBack(stepHandle);
      }
      platform::Jobs::ScheduleBatchedJobs();
      for (int n = 0; n < kIslands; ++n) {
        // The order is fixed: complete the job, then FinishStep, then copy the vertices out. Until
        // the handle is complete the job may still be writing the buffers that the other two calls
        // use.
        handles[n].Complete();
        islands[static_cast<std::size_t>(n)]->FinishStep(params);
        ASSERT_TRUE(islands[static_cast<std::size_t>(n)]->CopyWriteBackTo(out[static_cast<std::size_t>(n)]));
      }
      // The first step is left out because buffers may still grow there. From the second one on
      // nothing may be allocated.
      if (step > 0) steadyBytes += scope.bytes();
    }
    EXPECT_EQ(steadyBytes, 0u);
    for (int n = 0; n < kIslands; ++n) {
      EXPECT_TRUE(SameBits(islands[static_cast<std::size_t>(n)]->ParticlePositions(),
                           expectedPositions[static_cast<std::size_t>(n)]))
          << "island " << n;
      EXPECT_TRUE(SameBits(out[static_cast<std::size_t>(n)], expectedVertices[static_cast<std::size_t>(n)]))
          << "island " << n;
    }
  }
}

// The slabs: every constraint once, inside one slab or between a slab and
// the next, so that the even slabs (and the odd ones) share no particle.
TEST_F(DeformationIslandTest, SlabsHoldEveryConstraintOnceAndHalvesShareNoParticle) {
  GridMesh two = MakeGrid(30, 12, 0.05f);  // two unconnected grids: two parts
  const GridMesh other = MakeGrid(9, 9, 0.05f);
  // The second grid's indices are shifted by the 360 vertices of the first. It is moved up by 2
  // while the first is only 0.55 high, so no vertices weld and the two remain unconnected.
  const int offset = static_cast<int>(two.vertices.size());
  for (Vector3 v : other.vertices) two.vertices.push_back(v + Vector3(0, 2, 0));
  for (int t : other.triangles) two.triangles.push_back(t + offset);
  const GridMesh small = MakeGrid(3, 3, 0.1f);  // below two slabs' worth
  for (const GridMesh* mesh : {static_cast<const GridMesh*>(&two), &small}) {
    auto island = BuildOn(mesh->vertices, mesh->triangles);
    ASSERT_NE(island, nullptr);
    const std::int32_t slabs = island->SlabCount();
    const auto& order = Probe::SlabConstraints(*island);
    const auto& bounds = Probe::SlabBounds(*island);
    const auto& starts = Probe::SlabSlotStarts(*island);
    const auto& slots = Probe::ParticleSlots(*island);
    EXPECT_EQ(island->LeftoverConstraintCount(), 0);
    if (mesh == &small)
      EXPECT_EQ(slabs, 1);
    else
      EXPECT_GE(slabs, 6);
    // A permutation of the constraints.
    std::vector<std::int32_t> sorted(order);
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(static_cast<std::int32_t>(sorted.size()), island->ConstraintCount());
    for (std::size_t k = 0; k < sorted.size(); ++k) ASSERT_EQ(sorted[k], static_cast<std::int32_t>(k));
    // Slots are a permutation too, the slabs' ranges consecutive.
    std::vector<std::int32_t> slotSorted(slots);
    std::sort(slotSorted.begin(), slotSorted.end());
    for (std::size_t i = 0; i < slotSorted.size(); ++i) ASSERT_EQ(slotSorted[i], static_cast<std::int32_t>(i));
    ASSERT_EQ(static_cast<std::int32_t>(starts.size()), slabs + 1);
    EXPECT_EQ(starts.front(), 0);
    EXPECT_EQ(starts.back(), island->ParticleCount());
    // Finds the slab whose range holds a slot. With the starts 0, 10, 20 the slot 10 gives
    // upper_bound index 2 and so slab 1: a start belongs to the slab it opens.
    const auto slabOfSlot = [&starts](std::int32_t slot) {
      return static_cast<std::int32_t>(std::upper_bound(starts.begin(), starts.end(), slot) - starts.begin()) - 1;
    };
    const auto pairs = island->ConstraintPairs();
    // Looks the kind up in the batches, which do not depend on the slab layout, so the slabs' own
    // stretch and bend bounds are checked against a second source.
    const auto stretchOf = [&](std::int32_t k) {  // from the batches
      for (std::int32_t b = 0; b < island->BatchCount(); ++b) {
        const std::int32_t start = island->BatchStarts()[static_cast<std::size_t>(b)];
        if (k >= start && k < start + island->BatchCounts()[static_cast<std::size_t>(b)])
          return k < start + island->BatchStretchCounts()[static_cast<std::size_t>(b)];
      }
      return false;
    };
    // The runs cover each group in order, never across its stretch/bend
    // split, and no two pairs of a run share a slot.
    const auto& runStarts = Probe::RunStarts(*island);
    const auto& groupRuns = Probe::GroupRuns(*island);
    const auto& slotPairs = Probe::SlotPairs(*island);
    ASSERT_EQ(static_cast<std::int32_t>(groupRuns.size()), slabs + 2);
    EXPECT_EQ(runStarts.back(), static_cast<std::int32_t>(order.size()));
    std::size_t longRuns = 0;
    // Runs to `slabs` inclusive, because the leftovers form one more group after the last slab.
    // Here that group is empty: its first run equals the next entry and its bounds coincide.
    for (std::int32_t g = 0; g <= slabs; ++g) {
      const std::size_t b = 3 * static_cast<std::size_t>(g);
      const std::int32_t first = groupRuns[static_cast<std::size_t>(g)], last = groupRuns[static_cast<std::size_t>(g) + 1];
      if (first == last) {
        EXPECT_EQ(bounds[b], bounds[b + 2]);
        continue;
      }
      EXPECT_EQ(runStarts[static_cast<std::size_t>(first)], bounds[b]);
      EXPECT_EQ(runStarts[static_cast<std::size_t>(last)], bounds[b + 2]);
      for (std::int32_t r = first; r < last; ++r) {
        const std::int32_t begin = runStarts[static_cast<std::size_t>(r)], end = runStarts[static_cast<std::size_t>(r) + 1];
        ASSERT_LT(begin, end);
        // A run that began before the split and ended after it would mix stretch and bend pairs,
        // which have different compliances. Ending or beginning exactly at the split is allowed.
        EXPECT_FALSE(begin < bounds[b + 1] && end > bounds[b + 1]) << "run " << r;
        // Runs of four pairs or more are the ones that can be projected four at a time. The larger
        // mesh must have some, or the layout would bring that path nothing.
        if (end - begin >= 4) ++longRuns;
        std::vector<std::int32_t> used;
        for (std::int32_t j = begin; j < end; ++j)
          for (const std::int32_t slot : {slotPairs[static_cast<std::size_t>(j)].particleA,
                                          slotPairs[static_cast<std::size_t>(j)].particleB}) {
            EXPECT_EQ(std::count(used.begin(), used.end(), slot), 0) << "slot " << slot << " twice in run " << r;
            used.push_back(slot);
          }
      }
    }
    if (mesh == &two) {
      EXPECT_GT(longRuns, 0u);
    }
    // Slab s touches particles of s and s + 1 only, so slab 0 uses the slabs 0 and 1 while slab 2
    // uses 2 and 3. Slabs of the same parity can therefore be solved at the same time. `owner`
    // records who touched a particle first and exposes a second slab of that parity.
    for (std::int32_t parity = 0; parity < 2; ++parity) {
      std::vector<std::int32_t> owner(static_cast<std::size_t>(island->ParticleCount()), -1);
      for (std::int32_t slab = parity; slab < slabs; slab += 2)
        for (std::int32_t j = bounds[3 * static_cast<std::size_t>(slab)];
             j < bounds[3 * static_cast<std::size_t>(slab) + 2]; ++j) {
          const std::int32_t k = order[static_cast<std::size_t>(j)];
          EXPECT_EQ(stretchOf(k), j < bounds[3 * static_cast<std::size_t>(slab) + 1]) << "constraint " << k;
          for (const std::int32_t particle :
               {pairs[static_cast<std::size_t>(k)].particleA, pairs[static_cast<std::size_t>(k)].particleB}) {
            const std::int32_t s = slabOfSlot(slots[static_cast<std::size_t>(particle)]);
            EXPECT_TRUE(s == slab || s == slab + 1) << "constraint " << k << " in slab " << slab;
            std::int32_t& o = owner[static_cast<std::size_t>(particle)];
            EXPECT_TRUE(o < 0 || o == slab) << "particle " << particle << " in slabs " << o << " and " << slab;
            o = slab;
          }
        }
    }
  }
}

// The shared step gives the synchronous step's result bit for bit whatever
// the number of workers sharing it, with substeps, plasticity and the damage
// clamp, and allocates nothing once its plan has grown. The allocation check
// runs the participants' chunks on the main thread (one worker): on the pool,
// the thread library's own task queues may grow on the main thread now and
// then, which says nothing about the step.
TEST_F(DeformationIslandTest, TheSharedStepMatchesTheSynchronousStepForAnyNumberOfWorkers) {
  grid_ = MakeGrid(26, 20, 0.04f);
  Island::SolveParams params = Params();
  params.substeps = 2;
  params.maximumDamage = 0.03f;
  constexpr int kSteps = 10;
  const auto kick = [](Island& island, int step) {
    if (step % 3 == 0) {
      EXPECT_TRUE(island.InjectImpact({0.4f, 0.3f, 0}, {0.2f, 0.1f, 1}, 0.25f, 6.0f, 0.01f));
    }
  };
  auto reference = BuildOn(grid_.vertices, grid_.triangles);
  // With more than four slabs both halves have several to share out. With fewer, extra
  // participants would have nothing to do and the comparison would prove little.
  ASSERT_GT(reference->SlabCount(), 4);
  std::vector<std::vector<Vector3>> expected;
  std::vector<float> expectedPeaks;
  std::vector<Vector3> out(grid_.vertices.size());
  for (int step = 0; step < kSteps; ++step) {
    kick(*reference, step);
    ASSERT_TRUE(reference->Step(params));
    ASSERT_TRUE(reference->WriteBack(out));
    expected.push_back(out);
    expectedPeaks.push_back(reference->MaxVelocity());
  }
  for (const int workers : {0, 1}) {
    // 1 is the shared path without sharing, 3 and 7 divide the work unevenly, and 64 is
    // deliberately generous. The slab order has to fix the result, not the number of participants.
    for (const std::int32_t participants : {1, 2, 3, 4, 7, 64}) {
      SCOPED_TRACE(::testing::Message() << participants << " participants, worker count " << workers);
      platform::Jobs::SetWorkerCount(workers);
      auto island = BuildOn(grid_.vertices, grid_.triangles);
      std::uint64_t steadyBytes = 0;
      for (int step = 0; step < kSteps; ++step) {
        kick(*island, step);
        platform::AllocationScope scope;
        platform::JobHandle handle;
        // One call schedules both the step and the write-back and returns a single handle for
        // them. FinishStep still has to follow its completion, as with the separate calls.
        ASSERT_TRUE(island->ScheduleStepAndWriteBack(params, handle, participants));
        handle.Complete();
        island->FinishStep(params);
        ASSERT_TRUE(island->CopyWriteBackTo(out));
        if (step > 0) steadyBytes += scope.bytes();
        // Compared after each step and not just at the end, so that a failure names the step at
        // which the two paths part.
        ASSERT_TRUE(SameBits(out, expected[static_cast<std::size_t>(step)])) << "step " << step;
        EXPECT_EQ(island->MaxVelocity(), expectedPeaks[static_cast<std::size_t>(step)]) << "step " << step;
      }
      // Anchors and rest lengths are compared too, because a difference in plasticity could sit
      // there for some steps before it shows in the vertices.
      EXPECT_TRUE(SameBits(island->ParticlePositions(), reference->ParticlePositions()));
      EXPECT_TRUE(SameBits(island->ParticleAnchors(), reference->ParticleAnchors()));
      EXPECT_TRUE(SameBits(island->ConstraintRestLengths(), reference->ConstraintRestLengths()));
      if (workers == 1) {
        EXPECT_EQ(steadyBytes, 0u);
      }
    }
  }
  platform::Jobs::SetWorkerCount(0);
}

// Four pairs at a time give the bits of one pair at a time, with substeps,
// plasticity, the damage clamp and kicks.
TEST_F(DeformationIslandTest, FourWideProjectionGivesTheBitsOfOnePairAtATime) {
  grid_ = MakeGrid(24, 18, 0.04f);
  Island::SolveParams params = Params();
  params.substeps = 2;
  params.maximumDamage = 0.03f;
  std::vector<std::vector<Vector3>> results[2];
  for (const bool fourWide : {false, true}) {
    // The switch is static and acts on all islands, not on one. It is therefore set back to true
    // after the loop, or later tests would run with whatever this one left behind.
    Island::SetFourWideProjection(fourWide);
    auto island = BuildOn(grid_.vertices, grid_.triangles);
    ASSERT_NE(island, nullptr);
    for (int step = 0; step < 12; ++step) {
      if (step % 4 == 0) {
        EXPECT_TRUE(island->InjectImpact({0.4f, 0.3f, 0}, {0.2f, 0.1f, 1}, 0.3f, 8.0f, 0.01f));
      }
      ASSERT_TRUE(island->Step(params));
      const auto positions = island->ParticlePositions();
      results[fourWide ? 1 : 0].emplace_back(positions.begin(), positions.end());
    }
  }
  Island::SetFourWideProjection(true);
  ASSERT_EQ(results[0].size(), results[1].size());
  for (std::size_t step = 0; step < results[0].size(); ++step)
    EXPECT_TRUE(SameBits(results[0][step], results[1][step])) << "step " << step;
  // The kicks moved the particles.
  EXPECT_FALSE(SameBits(results[0].front(), results[0].back()));
}

TEST_F(DeformationIslandTest, TheJobBodiesAllocateNothing) {
  auto island = BuildGrid(20, 20, 0.05f);
  // The impact also wakes the island, without which no step job could be built below.
  ASSERT_TRUE(island->InjectImpact({0.5f, 0.5f, 0}, {0, 0, 1}, 0.3f, 5.0f, 0.02f));
  Island::SolveParams params = Params();
  params.substeps = 2;
  Island::IslandStepJob step;
  Island::IslandWriteBackJob writeBack;
  ASSERT_TRUE(island->TryBuildStepJob(params, step));
  ASSERT_TRUE(island->TryBuildWriteBackJob(writeBack));
  // Allocated before the counting begins, as are the jobs. The bodies are then called directly on
  // this thread, so the count contains no scheduling cost.
  std::vector<Vector3> out(400);
  platform::AllocationScope scope;
  step.Execute();
  writeBack.ExecuteRange(0, 400);
  island->FinishStep(params);
  EXPECT_TRUE(island->CopyWriteBackTo(out));
  EXPECT_TRUE(island->InjectImpact({0.5f, 0.5f, 0}, {0, 0, 1}, 0.3f, 5.0f, 0.02f));
  EXPECT_TRUE(island->Step(params));
  EXPECT_TRUE(island->WriteBack(out));
  EXPECT_EQ(scope.count(), 0u);
  // Shows that the particles really moved, so the count of zero does not come from steps that did
  // nothing.
  EXPECT_GT(island->MaxVelocity(), 0.0f);
}

// ---------------------------------------------------------------------------
// Impacts and the spatial hash

TEST_F(DeformationIslandTest, AnImpactKicksByASmoothFalloffToZeroAtItsRadius) {
  const std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 3, 0}, {0.5f, 0, 0}};
  auto island = BuildOn(v, {0, 2, 1, 0, 3, 2});
  ASSERT_NE(island, nullptr);
  // The impact point is given in world space and the particles are kept in the object's own space.
  // With the object moved to x = 10, the point (10, 0, 0) has to arrive at particle 0.
  island->BoundMeshFilter()->transform().SetPosition({10, 0, 0});
  ASSERT_FALSE(island->IsAwake());
  // Centre on particle 0; particle 1 lies exactly on the rim.
  ASSERT_TRUE(island->InjectImpact({10, 0, 0}, {0, 0, 2}, 1.0f, 5.0f, 0.02f));
  EXPECT_TRUE(island->IsAwake());
  const auto prev = island->ParticlePreviousPositions();
  // The normal of length 2 is normalised first, so the kick is 1 * 5 * 0.02 = 0.1 and the previous
  // position moves to z = -0.1. It is moved against the normal so that the next step carries the
  // particle along it. The expected value repeats the order of the multiplications, since the
  // comparison is exact.
  EXPECT_TRUE(Equal(prev[0], Vector3(0, 0, 0) - Vector3(0, 0, 1) * 1.0f * 5.0f * 0.02f)) << "full kick";
  EXPECT_TRUE(Equal(prev[1], {1, 0, 0})) << "weight 0 at the radius";
  EXPECT_TRUE(Equal(prev[2], {0, 3, 0})) << "outside";
  // Halfway to the rim t is 1 - 0.5 = 0.5, and the weight t * t * (3 - 2t) is 0.25 * 2 = 0.5. The
  // previous position therefore moves by 0.05.
  EXPECT_TRUE(Equal(prev[3], Vector3(0.5f, 0, 0) - Vector3(0, 0, 0.5f * 0.5f * 2.0f) * 5.0f * 0.02f));
  EXPECT_TRUE(SameBits(Copy(island->ParticlePositions()), v)) << "positions do not move";

  // Only the rim reached: still true, and the island wakes.
  auto rimOnly = BuildOn(v, {0, 2, 1, 0, 3, 2});
  // Particle 2 lies exactly 0.5 from the point and gets the weight 0. A true result thus means
  // that a particle was within reach, not that one has gained velocity.
  ASSERT_TRUE(rimOnly->InjectImpact({0, 3.5f, 0}, {1, 0, 0}, 0.5f, 5.0f, 0.02f));
  EXPECT_TRUE(rimOnly->IsAwake());
  EXPECT_TRUE(SameBits(rimOnly->ParticlePreviousPositions(), rimOnly->ParticlePositions()));
}

TEST_F(DeformationIslandTest, ImpactsThatCannotKickAreRefusedAndChangeNothing) {
  // Each row spoils one thing about an impact that would otherwise reach the grid's corner at the
  // origin. For the disposed island both spans are empty, so the comparison of positions holds
  // trivially.
  struct Case {
    const char* name;
    Vector3 point, normal;
    float radius, speed, stepTime;
    bool freeze, dispose;
  } cases[] = {
      {"zero normal", {0, 0, 0}, {0, 0, 0}, 1, 5, 0.02f, false, false},
      {"zero radius", {0, 0, 0}, {0, 0, 1}, 0, 5, 0.02f, false, false},
      {"zero speed", {0, 0, 0}, {0, 0, 1}, 1, 0, 0.02f, false, false},
      {"zero step time", {0, 0, 0}, {0, 0, 1}, 1, 5, 0.0f, false, false},
      {"negative radius", {0, 0, 0}, {0, 0, 1}, -1, 5, 0.02f, false, false},
      {"no particle reached", {50, 50, 50}, {0, 0, 1}, 1, 5, 0.02f, false, false},
      {"frozen", {0, 0, 0}, {0, 0, 1}, 1, 5, 0.02f, true, false},
      {"disposed", {0, 0, 0}, {0, 0, 1}, 1, 5, 0.02f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto island = BuildGrid(3, 3, 0.5f);
    if (c.freeze) island->Freeze();
    if (c.dispose) island->Dispose();
    EXPECT_FALSE(island->InjectImpact(c.point, c.normal, c.radius, c.speed, c.stepTime));
    EXPECT_FALSE(island->IsAwake());
    EXPECT_TRUE(SameBits(island->ParticlePreviousPositions(), island->ParticlePositions()));
  }
  // A destroyed mesh object refuses too.
  auto island = BuildGrid(3, 3, 0.5f);
  // The island itself still exists, but the object whose transform places the impact is gone. The
  // call has to notice this and refuse instead of using the transform.
  platform::DestroyImmediate(&island->BoundMeshFilter()->gameObject());
  EXPECT_FALSE(island->InjectImpact({0, 0, 0}, {0, 0, 1}, 1, 5, 0.02f));
}

TEST_F(DeformationIslandTest, TheHashIsRebuiltOnlyForANewRadiusOrMovedParticles) {
  // The cells are sized for the radius, so another radius needs a new table, and a step moves
  // particles out of the cells they were filed under. An impact moves only previous positions, so
  // the second one can use the table again.
  struct Case {
    const char* name;
    float secondRadius;
    bool stepBetween;
    bool rebuilt;
  } cases[] = {
      {"same radius", 0.3f, false, false},
      {"another radius", 0.35f, false, true},
      {"same radius after a step", 0.3f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto island = BuildGrid(6, 6, 0.1f);
    ASSERT_TRUE(island->InjectImpact({0.25f, 0.25f, 0}, {0, 0, 1}, 0.3f, 2.0f, 0.02f));
    if (c.stepBetween) {
      ASSERT_TRUE(island->Step(Params()));
    }
    // The cursors are scratch that only a build writes.
    const auto cursors = Probe::Cursors(*island);
    std::fill(cursors.begin(), cursors.end(), -7);
    ASSERT_TRUE(island->InjectImpact({0.25f, 0.25f, 0}, {0, 0, 1}, c.secondRadius, 2.0f, 0.02f));
    // If all cursors still hold -7 no build took place. A build need not change each of them, so a
    // single changed cursor is taken as proof.
    EXPECT_EQ(std::count(cursors.begin(), cursors.end(), -7) != static_cast<std::ptrdiff_t>(cursors.size()),
              c.rebuilt);
  }
}

TEST_F(DeformationIslandTest, TheVisitCounterRestartsBeforeItOverflowsAndNoParticleIsKickedTwice) {
  auto island = BuildGrid(4, 4, 0.1f);  // 16 particles: 16 buckets shared by the 27 searched cells
  ASSERT_EQ(Probe::BucketCount(*island), 16);
  // One below the int32 maximum. The next search has to restart the counter at 1 and clear the
  // stamps together: if the old stamps of 1 survived, each particle would look already visited and
  // none would be kicked.
  Probe::VisitCounter(*island) = 2147483646;
  const auto stamps = Probe::Stamps(*island);
  std::fill(stamps.begin(), stamps.end(), 1);  // stale stamps equal to the restarted counter
  const Vector3 centre(0.15f, 0.15f, 0);
  const float radius = 0.2f, speed = 3.0f, dt = 0.02f;
  ASSERT_TRUE(island->InjectImpact(centre, {0, 0, 1}, radius, speed, dt));
  EXPECT_EQ(Probe::VisitCounter(*island), 1);
  int kicked = 0;
  for (std::int32_t i = 0; i < 16; ++i) {
    const std::size_t si = static_cast<std::size_t>(i);
    const Vector3 x = island->ParticlePositions()[si];
    const float d2 = (x - centre).sqrMagnitude();
    Vector3 expected = x;
    // An independent copy of the falloff. For the four inner particles the distance is about
    // 0.0707, so t is about 0.646, the weight about 0.713 and the kick about 0.043. Since 27 cells
    // share 16 buckets, some buckets are searched more than once, and a particle kicked twice
    // would miss this value.
    if (d2 <= radius * radius) {
      const float t = 1.0f - std::sqrt(d2) / radius;
      expected -= Vector3(0, 0, 1) * (t * t * (3.0f - 2.0f * t)) * speed * dt;
      ++kicked;
    }
    EXPECT_TRUE(Equal(island->ParticlePreviousPositions()[si], expected)) << "particle " << i;
  }
  // From the centre the particles lie 0.05 or 0.15 away along each axis. The four corners are at
  // about 0.212 and out of reach, the remaining twelve at 0.158 or less.
  EXPECT_EQ(kicked, 12);
}

// ---------------------------------------------------------------------------
// Repair, snap, freeze, rebind and dispose

class DamagedIslandTest : public DeformationIslandTest {
 protected:
  void SetUp() override {
    grid_ = MakeGrid(6, 6, 0.1f);
    damaged_ = grid_.vertices;
    // The heights repeat 0, 0.02, 0.04, 0.06, 0.08, so the largest displacement from the authored
    // shape is 0.08. The grid is not split, so vertex and particle indices agree and the tests can
    // compare particle buffers with `damaged_` directly.
    for (std::size_t i = 0; i < damaged_.size(); ++i) damaged_[i].z = 0.02f * static_cast<float>(i % 5);
    island_ = BuildOn(grid_.vertices, grid_.triangles, {}, &damaged_);
    ASSERT_NE(island_, nullptr);
  }
  std::vector<Vector3> damaged_;
  std::unique_ptr<Island> island_;
};

TEST_F(DamagedIslandTest, ARepairCanBeUndoneExactlyOnce) {
  Island& island = *island_;
  const auto anchors = Copy(island.ParticleAnchors());
  const auto positions = Copy(island.ParticlePositions());
  const auto rests = Copy(island.ConstraintRestLengths());
  // A repair saves the current state, moves the anchors to the authored shape and wakes the
  // island. The positions then follow step by step as the anchors pull.
  island.BeginRepair();
  EXPECT_TRUE(island.HasRepairSnapshot());
  EXPECT_TRUE(island.IsAwake());
  EXPECT_TRUE(SameBits(island.ParticleAnchors(), island.ParticleAuthoredPositions()));
  EXPECT_TRUE(SameBits(island.ParticlePositions(), positions)) << "positions stay for the steps to relax";
  Island::SolveParams params = Params();
  params.suspendPlasticity = params.suspendAwakeTimeout = true;
  for (int step = 0; step < 5; ++step) ASSERT_TRUE(island.Step(params));
  // The island is part of the way back by now. Taking a second snapshot here would replace the
  // damaged state with a half repaired one, and the restore could no longer return to the start.
  island.BeginRepair();  // keeps the first snapshot
  EXPECT_TRUE(island.RestoreRepairSnapshot());
  EXPECT_TRUE(SameBits(island.ParticleAnchors(), anchors));
  EXPECT_TRUE(SameBits(island.ParticlePositions(), positions));
  EXPECT_TRUE(SameBits(island.ConstraintRestLengths(), rests));
  EXPECT_FALSE(island.IsAwake());
  EXPECT_TRUE(SameBits(island.ParticlePreviousPositions(), positions));
  EXPECT_FALSE(island.HasRepairSnapshot());
  EXPECT_FALSE(island.RestoreRepairSnapshot());
}

TEST_F(DamagedIslandTest, ARepairRelaxesTheIslandBackToItsAuthoredShape) {
  Island& island = *island_;
  island.BeginRepair();
  Island::SolveParams params = Params();
  // A smaller scale makes the anchors stiffer and the return faster. Plasticity is suspended so
  // that the shapes passed on the way don't become lasting, and the timeout so that the island
  // isn't put to sleep before it arrives.
  params.anchorComplianceScale = 0.1f;
  params.suspendPlasticity = params.suspendAwakeTimeout = true;
  for (int step = 0; step < 200 && island.IsAwake(); ++step) ASSERT_TRUE(island.Step(params));
  EXPECT_TRUE(island.IsWithinAuthored(1e-3f)) << island.MaxDisplacementFromAuthored();
  EXPECT_TRUE(island.HasRepairSnapshot()) << "until the solver snaps, rebinds or restores";
}

TEST_F(DamagedIslandTest, AFrozenIslandIsLeftAloneByRepairAndSnapButCanBeRestored) {
  Island& island = *island_;
  const auto anchors = Copy(island.ParticleAnchors());
  island.BeginRepair();
  // Freezing stops the repair where it stands. No step has run, so the positions are still the
  // damaged ones, while the anchors already lie on the authored shape and stay there.
  island.Freeze();
  EXPECT_TRUE(island.IsFrozen());
  EXPECT_FALSE(island.HasRepairSnapshot()) << "freezing drops the snapshot";
  island.BeginRepair();
  EXPECT_FALSE(island.HasRepairSnapshot());
  EXPECT_FALSE(island.IsAwake());
  EXPECT_FALSE(island.SnapToAuthored());
  EXPECT_TRUE(SameBits(island.ParticlePositions(), damaged_));

  // A frozen island holding a snapshot (the solver can freeze without one
  // being dropped only through Freeze, so the flag is set directly here).
  island.Unfreeze();
  const auto anchorsBefore = Copy(island.ParticleAnchors());
  island.BeginRepair();
  // Only the flag is set, so the snapshot taken on the line above survives. Restoring must work
  // even then, and it brings back the anchors as they were at that second repair.
  Probe::Frozen(island) = true;
  EXPECT_TRUE(island.RestoreRepairSnapshot());
  EXPECT_TRUE(SameBits(island.ParticleAnchors(), anchorsBefore));
  EXPECT_FALSE(SameBits(island.ParticleAnchors(), anchors)) << "the first repair moved the anchors";
}

TEST_F(DamagedIslandTest, SnapToAuthoredJumpsToTheUndamagedShape) {
  Island& island = *island_;
  EXPECT_FALSE(island.IsWithinAuthored(0.05f));
  EXPECT_FLOAT_EQ(island.MaxDisplacementFromAuthored(), 0.08f);
  // Started only so that there is a snapshot for the snap to drop. A snapshot left behind would
  // let a later restore bring the old damage back.
  island.BeginRepair();
  ASSERT_TRUE(island.SnapToAuthored());
  EXPECT_FALSE(island.HasRepairSnapshot());
  EXPECT_FALSE(island.IsAwake());
  for (auto view : {island.ParticlePositions(), island.ParticlePreviousPositions(), island.ParticleAnchors()})
    EXPECT_TRUE(SameBits(view, island.ParticleAuthoredPositions()));
  EXPECT_TRUE(island.IsWithinAuthored(0.0f));
  EXPECT_EQ(island.MaxDisplacementFromAuthored(), 0.0f);
  // The vertex base stays the damaged build shape: the write-back lands on
  // the authored mesh up to rounding.
  EXPECT_TRUE(SameBits(island.ParticleBuildPositions(), damaged_));
  std::vector<Vector3> out(damaged_.size());
  ASSERT_TRUE(island.WriteBack(out));
  // Each vertex is its damaged base plus the particle's way back to the authored position. The
  // subtraction and addition round, so the result is near the authored vertex and not bit for bit
  // the same.
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_LT(Vector3::Distance(out[i], grid_.vertices[i]), 1e-6f);
}

TEST_F(DamagedIslandTest, RebindingRestsTheIslandInTheLoadedShape) {
  Island& island = *island_;
  std::vector<Vector3> loaded = grid_.vertices;
  for (Vector3& v : loaded) v.z = 0.01f * v.x;
  struct Case {
    const char* name;
    const std::vector<Vector3>* current;
  } cases[] = {{"authored", &grid_.vertices}, {"loaded damage", &loaded}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Begun anew in each pass, so that the rebind always finds an awake island with a snapshot and
    // has to clear both.
    island.BeginRepair();
    ASSERT_TRUE(island.RebindToLoadedState(grid_.vertices, *c.current));
    EXPECT_FALSE(island.HasRepairSnapshot());
    EXPECT_FALSE(island.IsAwake());
    EXPECT_TRUE(SameBits(island.ParticleAuthoredPositions(), grid_.vertices));
    EXPECT_TRUE(SameBits(island.ParticlePositions(), *c.current));
    EXPECT_TRUE(SameBits(island.ParticleAnchors(), *c.current));
    std::vector<Vector3> out(grid_.vertices.size());
    ASSERT_TRUE(island.WriteBack(out));
    // Exact here, unlike after a snap: rebinding also replaces the vertex base by the loaded
    // shape, so the displacement is zero again.
    EXPECT_TRUE(SameBits(out, *c.current));
  }
  // Wrong lengths change nothing.
  const auto positions = Copy(island.ParticlePositions());
  const std::vector<Vector3> shorter(loaded.begin(), loaded.end() - 1);
  EXPECT_FALSE(island.RebindToLoadedState(shorter, shorter));
  EXPECT_FALSE(island.RebindToLoadedState(grid_.vertices, shorter));
  EXPECT_FALSE(island.RebindToLoadedState({}, {}));
  EXPECT_TRUE(SameBits(island.ParticlePositions(), positions));
  // A frozen island is rebound and stays frozen.
  island.Freeze();
  // Loading a saved state has to work for a frozen island as well. It replaces the shape but is no
  // reason to thaw it.
  EXPECT_TRUE(island.RebindToLoadedState(grid_.vertices, damaged_));
  EXPECT_TRUE(island.IsFrozen());
}

TEST_F(DamagedIslandTest, ADisposedIslandRefusesEverythingAndDisposingTwiceIsHarmless) {
  Island& island = *island_;
  island.BeginRepair();
  island.Dispose();
  island.Dispose();
  EXPECT_TRUE(island.IsDisposed());
  EXPECT_FALSE(island.IsCreated());
  EXPECT_EQ(island.EstimatedBytes(), 0);
  EXPECT_FALSE(island.IsAwake());
  EXPECT_FALSE(island.HasRepairSnapshot());
  EXPECT_TRUE(island.ParticlePositions().empty());
  EXPECT_EQ(island.ParticleCount(), 36) << "the counts stay";
  // With the buffers gone there is no particle to measure, so the island counts as within any
  // tolerance and its displacement is 0. A caller that needs to know whether the shape is real has
  // to ask IsCreated.
  EXPECT_TRUE(island.IsWithinAuthored(0.0f));
  EXPECT_EQ(island.MaxDisplacementFromAuthored(), 0.0f);
  EXPECT_FALSE(island.InjectImpact({0, 0, 0}, {0, 0, 1}, 1, 5, 0.02f));
  island.BeginRepair();
  EXPECT_FALSE(island.HasRepairSnapshot());
  EXPECT_FALSE(island.IsAwake());
  EXPECT_FALSE(island.SnapToAuthored());
  EXPECT_FALSE(island.RestoreRepairSnapshot());
  EXPECT_FALSE(island.RebindToLoadedState(grid_.vertices, grid_.vertices));
  // Neither call returns anything to check. They must simply do nothing on a disposed island,
  // since a solver may still finish a step that was under way.
  island.ForceSleep();
  island.FinishStep(Params());
  // The write-back hands the dependency back.
  platform::Jobs::SetWorkerCount(2);
  int ran = 0;
  auto body = [&]() { ++ran; };
  platform::JobHandle dependency = platform::Jobs::Schedule(body);
  // With nothing to write, the call returns the handle it was given. Work chained to the result
  // therefore still waits for the earlier job, which an empty handle would not ensure. `ran` is
  // read only after Complete, because the job may run on another thread.
  EXPECT_EQ(island.ScheduleWriteBack(dependency), dependency);
  dependency.Complete();
  EXPECT_EQ(ran, 1);
}

}  // namespace
