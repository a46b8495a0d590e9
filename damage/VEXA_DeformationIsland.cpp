/*
 * Simulates a dented mesh as particles joined by distance constraints and pulled toward movable
 * anchors, then turns the particles' displacement back into vertex positions. A build runs from
 * Prefetch, which copies what it needs out of the mesh, through BuildBlueprint, which works on
 * that copy, to FinalizeBuild, which fills the buffers and lays the constraints out in slabs. Step
 * solves on the calling thread, while the scheduled variants split the same phases among workers.
 * After a scheduled step the handle must complete before FinishStep reads the peak speed and
 * decides about sleep. Velocity is not stored: it is the current position minus the previous one,
 * so code that moves a particle also sets its speed.
 */
#include "vexa/damage/VEXA_DeformationIsland.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
#include <immintrin.h>
// With SSE2, ProjectSlab hands groups of four constraints to ProjectPairs4. Without it the scalar
// loop there takes the whole run.
#define VEXA_ISLAND_SSE 1
#else
#define VEXA_ISLAND_SSE 0
#endif

#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Vector3;

// ProjectPairs4 walks the slot array as plain floats, three per slot, so padding inside Vector3
// would make it read and write the wrong coordinates.
static_assert(sizeof(Vector3) == 12, "particle buffers hold packed 3-vectors");
static_assert(sizeof(VEXA_DeformationIsland::ConstraintPair) == 8, "constraint pairs are two 32-bit indices");

namespace {

// ProjectSlab loads this at its start. Relaxed order is enough, because no other data is published
// through the flag and it merely picks between two ways of computing the same result.
std::atomic<bool> g_fourWideProjection{true};

struct CellKeyHash {
  std::size_t operator()(const VEXA_DeformationIsland::CellKey& key) const {
    // The hash code may be negative. Passing through the unsigned 32-bit type keeps the sign from
    // being extended into the upper half of a 64-bit size_t.
    return static_cast<std::size_t>(static_cast<std::uint32_t>(key.HashCode()));
  }
};

// Wrapping 32-bit product.
std::uint32_t Wrap(std::int32_t value, std::uint32_t factor) { return static_cast<std::uint32_t>(value) * factor; }

VEXA_DeformationIsland::CellKey CellOf(Vector3 p, float inverseCell) {
  return {VEXA_DeformationIsland::FloorToCell(p.x, inverseCell), VEXA_DeformationIsland::FloorToCell(p.y, inverseCell),
          VEXA_DeformationIsland::FloorToCell(p.z, inverseCell)};
}

// The smaller particle index in the high 32 bits, the larger in the low 32.
std::int64_t EdgeKey(std::int32_t a, std::int32_t b) {
  // Sorting the two indices first makes the key independent of direction: (7, 3) and (3, 7) both
  // give 3 in the high half and 7 in the low half, so two triangles that walk a shared edge in
  // opposite directions find the same entry.
  const std::uint32_t lo = static_cast<std::uint32_t>(std::min(a, b));
  const std::uint32_t hi = static_cast<std::uint32_t>(std::max(a, b));
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(lo) << 32) | hi);
}

using PairSet = std::unordered_set<std::int64_t>;
using EdgeMap = std::unordered_map<std::int64_t, std::int32_t>;

// One set serves stretch and bend pairs: the first kind to claim a particle
// pair keeps it.
void TryAddPair(std::vector<VEXA_DeformationIsland::ConstraintPair>& pairs, std::vector<bool>& pairIsBend,
                PairSet& pairSet, std::int32_t a, std::int32_t b, bool isBend) {
  // Two corners welded into one particle give a == b and no constraint. Otherwise the insert
  // doubles as the duplicate test, so an edge shared by two triangles becomes one stretch pair.
  if (a == b || !pairSet.insert(EdgeKey(a, b)).second) return;
  pairs.push_back({a, b});
  pairIsBend.push_back(isBend);
}

// The first triangle on an edge records its opposite corner; the second
// joins the two opposite corners with a bend; later ones add nothing.
void TryAddBend(std::vector<VEXA_DeformationIsland::ConstraintPair>& pairs, std::vector<bool>& pairIsBend,
                PairSet& pairSet, EdgeMap& edgeOpposites, std::int32_t edgeA, std::int32_t edgeB,
                std::int32_t opposite) {
  // A triangle that lost a corner to welding or decimation has two equal particles, so it has no
  // proper edge with a corner across from it.
  if (edgeA == edgeB || edgeA == opposite || edgeB == opposite) return;
  // Triangles (0, 1, 2) and (2, 1, 3) share the edge 1-2. The first stores 2 to 1 with opposite
  // corner 0, the second finds it and asks for a bend between 0 and 3.
  const auto [it, first] = edgeOpposites.try_emplace(EdgeKey(edgeA, edgeB), opposite);
  if (first || it->second < 0) return;
  const std::int32_t stored = it->second;
  // Particle indices are not negative, so -1 can mark the edge as used. A third triangle on the
  // same edge then stops at the test above.
  it->second = -1;
  if (stored != opposite) TryAddPair(pairs, pairIsBend, pairSet, stored, opposite, true);
}

bool IsColorUsed(const std::vector<std::uint64_t>& mask, std::int32_t words, std::int32_t particle,
                 std::int32_t color) {
  // Each particle owns `words` consecutive 64-bit words. With 2 words per particle, colour 70 of
  // particle 3 is bit 6 of word 3 * 2 + 1 = 7.
  const std::size_t word = static_cast<std::size_t>(particle) * static_cast<std::size_t>(words) +
                           static_cast<std::size_t>(color / 64);
  return (mask[word] >> (color % 64) & 1u) != 0;
}

void MarkColorUsed(std::vector<std::uint64_t>& mask, std::int32_t words, std::int32_t particle, std::int32_t color) {
  const std::size_t word = static_cast<std::size_t>(particle) * static_cast<std::size_t>(words) +
                           static_cast<std::size_t>(color / 64);
  // The one is widened to 64 bits before the shift, since colours 32 to 63 of a word would
  // overflow a plain int.
  mask[word] |= std::uint64_t{1} << (color % 64);
}

// (v - u) normalised, the zero vector when its length is at most 1e-5.
Vector3 DirectionOrZero(Vector3 v) {
  // Below the cutoff the direction is mostly rounding noise. SettleParticle multiplies the zero
  // vector by its limit and so lands on the undamaged position.
  const float length = v.magnitude();
  return length > 1e-5f ? v / length : Vector3::zero();
}

// Each particle's centroid of its vertices: sums in vertex order, divided by
// the count where it is above 1.
void CentroidsInto(std::span<const Vector3> verts, std::span<const std::int32_t> vertexToParticle,
                   std::span<std::int32_t> counts, std::span<Vector3> destination) {
  // The destination and the counts are cleared here, so callers may pass buffers that still hold
  // an earlier result.
  std::fill(destination.begin(), destination.end(), Vector3::zero());
  std::fill(counts.begin(), counts.end(), 0);
  for (std::size_t i = 0; i < verts.size(); ++i) {
    const std::size_t p = static_cast<std::size_t>(vertexToParticle[i]);
    destination[p] += verts[i];
    ++counts[p];
  }
  // A particle with a single vertex keeps that vertex's exact coordinates, and one without
  // vertices stays at zero instead of dividing by zero.
  for (std::size_t p = 0; p < destination.size(); ++p)
    if (counts[p] > 1) destination[p] = destination[p] / static_cast<float>(counts[p]);
}

template <class T>
void CopyInto(platform::NativeArray<T>& target, const std::vector<T>& source) {
  // The target must be at least as long as the source. Allocate gives some buffers one element
  // even when the blueprint's vector is empty, and that element is left untouched here.
  std::copy(source.begin(), source.end(), target.begin());
}

}  // namespace

std::int32_t VEXA_DeformationIsland::CellKey::HashCode() const {
  // The products wrap modulo 2^32, because a signed product would overflow for large cell numbers.
  // Different cells may share a hash: the maps compare the full key as well, and InjectImpact
  // checks the real distance.
  return static_cast<std::int32_t>(Wrap(x, 73856093u) ^ Wrap(y, 19349663u) ^ Wrap(z, 83492791u));
}

VEXA_DeformationIsland::VEXA_DeformationIsland() = default;

platform::MeshFilter* VEXA_DeformationIsland::BoundMeshFilter() const { return meshFilter.get(); }

// ---------------------------------------------------------------------------
// Building

std::int32_t VEXA_DeformationIsland::FloorToCell(float value, float inverseCell) {
  // The product of two floats can exceed the float range but fits in a double, so the clamp below
  // gets a finite value from finite input.
  const double product = static_cast<double>(value) * static_cast<double>(inverseCell);
  // A coordinate that is not a number falls into cell 0 rather than into an
  // undefined conversion.
  if (std::isnan(product)) return 0;
  // The clamp keeps the cast inside the 32-bit range and leaves room for the neighbour offsets of
  // -1 and +1. Flooring rather than truncating keeps the cells the same size across zero: -0.1
  // with an inverse cell of 2 gives -0.2 and so cell -1, not 0.
  return static_cast<std::int32_t>(std::floor(std::clamp(product, -1e9, 1e9)));
}

// Gives a bucket count for which `count - 1` is a bit mask, as BucketOf needs. For example 1000
// becomes 1024 and 1024 stays, while a value of 1 or less gives 1.
std::int32_t VEXA_DeformationIsland::NextPowerOfTwo(std::int32_t value) {
  const std::int32_t target = std::min(value, MAXIMUM_HASH_BUCKETS);
  std::int32_t power = 1;
  while (power < target) power *= 2;
  return power;
}

// Maps each vertex to a particle and returns the number of particles. A vertex joins the first
// representative found within epsilon, otherwise it becomes a new one, so particles are numbered
// by first appearance.
std::int32_t VEXA_DeformationIsland::WeldVertices(std::span<const Vector3> verts, float epsilon,
                                                  std::vector<std::int32_t>& vertexToParticle) {
  // Epsilon must be above zero. Prefetch raises it to at least 1e-6, which keeps this division
  // finite.
  const float inverseCell = 1.0f / epsilon;
  const float epsilonSqr = epsilon * epsilon;
  std::unordered_map<CellKey, std::vector<std::int32_t>, CellKeyHash> cells(verts.size());
  std::vector<Vector3> representatives;
  vertexToParticle.assign(verts.size(), 0);
  for (std::size_t i = 0; i < verts.size(); ++i) {
    const Vector3 v = verts[i];
    // The cell edge equals epsilon, so a representative within epsilon lies in the vertex's own
    // cell or in one of the 26 around it. That is why the search below goes one cell each way.
    const CellKey own = CellOf(v, inverseCell);
    std::int32_t found = -1;
    // The search ends at the first match, which need not be the nearest one. The result therefore
    // depends on the vertex order and on this scan order; changing either can change the welding.
    for (std::int32_t dx = -1; dx <= 1 && found < 0; ++dx)
      for (std::int32_t dy = -1; dy <= 1 && found < 0; ++dy)
        for (std::int32_t dz = -1; dz <= 1 && found < 0; ++dz) {
          const auto it = cells.find({own.x + dx, own.y + dy, own.z + dz});
          if (it == cells.end()) continue;
          for (const std::int32_t particle : it->second)
            if ((representatives[static_cast<std::size_t>(particle)] - v).sqrMagnitude() <= epsilonSqr) {
              found = particle;
              break;
            }
        }
    if (found < 0) {
      found = static_cast<std::int32_t>(representatives.size());
      // The representative stays at its first vertex and does not drift toward later members.
      // Vertices on a line at 0, 0.9 and 1.8 epsilon give two particles: the second joins the
      // first, but the third is 1.8 epsilon from that representative.
      representatives.push_back(v);
      auto [it, made] = cells.try_emplace(own);
      if (made) it->second.reserve(4);
      it->second.push_back(found);
    }
    vertexToParticle[i] = found;
  }
  return static_cast<std::int32_t>(representatives.size());
}

std::vector<Vector3> VEXA_DeformationIsland::AccumulateCentroids(std::span<const Vector3> verts,
                                                                 std::span<const std::int32_t> vertexToParticle,
                                                                 std::int32_t count) {
  std::vector<Vector3> centroids(static_cast<std::size_t>(count));
  std::vector<std::int32_t> members(static_cast<std::size_t>(count));
  CentroidsInto(verts, vertexToParticle, members, centroids);
  return centroids;
}

// Measures one grid resolution for the decimation search: how many particles would remain if each
// occupied cell became a particle.
std::int32_t VEXA_DeformationIsland::CountOccupiedCells(std::span<const Vector3> positions, std::int32_t count,
                                                        Vector3 minimum, float longestEdge, std::int32_t resolution) {
  const float inverseCell = static_cast<float>(resolution) / longestEdge;
  std::unordered_set<CellKey, CellKeyHash> cells(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
    cells.insert(CellOf(positions[i] - minimum, inverseCell));
  return static_cast<std::int32_t>(cells.size());
}

// Merges particles by a grid of cubic cells scaled to the longest edge of their bounding box. It
// fills the cluster index of each particle and returns the number of clusters.
std::int32_t VEXA_DeformationIsland::BuildDecimationClusters(std::span<const Vector3> positions, std::int32_t count,
                                                             std::int32_t maxParticles,
                                                             std::vector<std::int32_t>& clusterOfParticle) {
  clusterOfParticle.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
  if (count <= 0) return 0;
  Vector3 lo = positions[0];
  Vector3 hi = positions[0];
  for (std::int32_t i = 1; i < count; ++i) {
    lo = Vector3::Min(lo, positions[static_cast<std::size_t>(i)]);
    hi = Vector3::Max(hi, positions[static_cast<std::size_t>(i)]);
  }
  const Vector3 extent = hi - lo;
  const float longestEdge = std::max(extent.x, std::max(extent.y, extent.z));
  // With all particles at one point there is no extent to divide by. The map already holds zeros,
  // so they form the single cluster 0. The negated test also catches an extent that is not a
  // number.
  if (!(longestEdge > 1e-6f)) return 1;

  const auto occupied = [&](std::int32_t resolution) {
    return CountOccupiedCells(positions, count, lo, longestEdge, resolution);
  };
  // The finest grid (at most 2048 cells along the longest edge) whose
  // occupied cells do not exceed the limit: doubling, then bisection.
  std::int32_t low = 1;
  // With a limit of 100 and 20, 90 and 200 occupied cells at resolutions 2, 4 and 8, the doubling
  // stops at low = 4 and high = 8. The bisection then tries 6, and after it 5 or 7.
  std::int32_t high = 2;
  if (occupied(2) <= maxParticles) {
    while (true) {
      low = high;
      high *= 2;
      if (high > 2048 || occupied(high) > maxParticles) break;
    }
  }
  // `high` is an exclusive bound. When even 2048 fits, the doubling leaves low = 2048 and high =
  // 4096; cutting high to 2049 ends the bisection at once.
  high = std::min(high, 2049);
  while (low + 1 < high) {
    const std::int32_t mid = low + (high - low) / 2;
    if (occupied(mid) > maxParticles)
      high = mid;
    else
      low = mid;
  }

  const float inverseCell = static_cast<float>(low) / longestEdge;
  std::unordered_map<CellKey, std::int32_t, CellKeyHash> clusters(
      static_cast<std::size_t>(std::min(maxParticles, count)));
  for (std::int32_t i = 0; i < count; ++i) {
    const CellKey key = CellOf(positions[static_cast<std::size_t>(i)] - lo, inverseCell);
    // The size is read before the insertion, so a new cell receives the next free index. For a
    // known cell the argument is ignored and its index is returned, which keeps the indices dense
    // from 0.
    const auto [it, made] = clusters.try_emplace(key, static_cast<std::int32_t>(clusters.size()));
    clusterOfParticle[static_cast<std::size_t>(i)] = it->second;
  }
  return static_cast<std::int32_t>(clusters.size());
}

// Turns triangles into particle pairs: a stretch pair per edge, and a bend pair across an edge
// shared by two triangles. `pairs` and `pairIsBend` grow in step, so an index means the same
// constraint in both.
void VEXA_DeformationIsland::BuildConstraints(const std::vector<std::vector<std::int32_t>>& submeshTriangles,
                                              std::span<const std::int32_t> vertexToParticle,
                                              std::int32_t vertexCount, std::vector<ConstraintPair>& pairs,
                                              std::vector<bool>& pairIsBend) {
  std::vector<std::int32_t> indices;
  // The submeshes are joined into one list with one edge map, so an edge whose two triangles lie
  // in different submeshes still receives its bend.
  for (const auto& sub : submeshTriangles) indices.insert(indices.end(), sub.begin(), sub.end());
  PairSet pairSet;
  EdgeMap edgeOpposites;
  const auto inRange = [vertexCount](std::int32_t i) { return i >= 0 && i < vertexCount; };
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const std::int32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
    // A triangle with an index outside the mesh is dropped whole, before the index is used to look
    // up a particle.
    if (!inRange(i0) || !inRange(i1) || !inRange(i2)) continue;
    // Edges are compared by particle and not by vertex. Vertices duplicated along a seam share a
    // particle after welding, so the surface stays connected across it.
    const std::int32_t a = vertexToParticle[static_cast<std::size_t>(i0)];
    const std::int32_t b = vertexToParticle[static_cast<std::size_t>(i1)];
    const std::int32_t c = vertexToParticle[static_cast<std::size_t>(i2)];
    TryAddPair(pairs, pairIsBend, pairSet, a, b, false);
    TryAddPair(pairs, pairIsBend, pairSet, b, c, false);
    TryAddPair(pairs, pairIsBend, pairSet, c, a, false);
    TryAddBend(pairs, pairIsBend, pairSet, edgeOpposites, a, b, c);
    TryAddBend(pairs, pairIsBend, pairSet, edgeOpposites, b, c, a);
    TryAddBend(pairs, pairIsBend, pairSet, edgeOpposites, c, a, b);
  }
}

// Greedy colouring: each pair takes the lowest colour that neither of its particles has used.
// Pairs of one colour then share no particle. Returns the number of colours, 0 without pairs.
std::int32_t VEXA_DeformationIsland::ColorConstraints(std::span<const ConstraintPair> pairs, std::int32_t count,
                                                      std::vector<std::int32_t>& colorOfConstraint) {
  colorOfConstraint.assign(pairs.size(), 0);
  if (count <= 0 || pairs.empty()) return 0;
  std::vector<std::int32_t> degree(static_cast<std::size_t>(count), 0);
  for (const ConstraintPair& pair : pairs) {
    ++degree[static_cast<std::size_t>(pair.particleA)];
    ++degree[static_cast<std::size_t>(pair.particleB)];
  }
  // A pair meets at most (d - 1) others at each end when d is the largest degree, so 2d - 1
  // colours suffice and 2d leaves one spare. With d = 3 at most 4 colours are blocked, and a free
  // one lies among 0 to 4.
  const std::int32_t maxColors = 2 * std::max(1, *std::max_element(degree.begin(), degree.end()));
  const std::int32_t words = (maxColors + 63) / 64;
  std::vector<std::uint64_t> mask(static_cast<std::size_t>(count) * static_cast<std::size_t>(words), 0);
  std::int32_t highest = -1;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const std::int32_t a = pairs[k].particleA;
    const std::int32_t b = pairs[k].particleB;
    std::int32_t color = 0;
    // The bound on `color` keeps the lookup inside the particle's own words of the mask.
    while (color < maxColors - 1 && (IsColorUsed(mask, words, a, color) || IsColorUsed(mask, words, b, color)))
      ++color;
    MarkColorUsed(mask, words, a, color);
    MarkColorUsed(mask, words, b, color);
    colorOfConstraint[k] = color;
    highest = std::max(highest, color);
  }
  return highest + 1;
}

// A counting sort by colour, with stretch before bend inside each batch. BuildSlabs depends on
// that split when it walks the stretch constraints first.
void VEXA_DeformationIsland::SortConstraintsByColor(std::span<const ConstraintPair> pairs,
                                                    std::span<const float> restLengths, const std::vector<bool>& isBend,
                                                    std::span<const std::int32_t> colorOfConstraint,
                                                    std::int32_t colorCount, IslandBlueprint& out) {
  const std::size_t colors = static_cast<std::size_t>(std::max(colorCount, 0));
  out.batchStarts.assign(colors, 0);
  out.batchCounts.assign(colors, 0);
  out.batchStretchCounts.assign(colors, 0);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const std::size_t c = static_cast<std::size_t>(colorOfConstraint[k]);
    ++out.batchCounts[c];
    if (!isBend[k]) ++out.batchStretchCounts[c];
  }
  std::int32_t running = 0;
  for (std::size_t c = 0; c < colors; ++c) {
    // Take colour 0 with 2 stretch and 1 bend, and colour 1 with 1 of each. The batches start at 0
    // and 3, and their bends at 2 and 4.
    out.batchStarts[c] = running;
    running += out.batchCounts[c];
  }
  // Stretch constraints at the head of each batch, bends after them, each in
  // candidate order.
  std::vector<std::int32_t> stretchCursor(out.batchStarts);
  std::vector<std::int32_t> bendCursor(colors);
  for (std::size_t c = 0; c < colors; ++c) bendCursor[c] = out.batchStarts[c] + out.batchStretchCounts[c];
  out.sortedPairs.assign(pairs.size(), {});
  out.sortedRestLengths.assign(pairs.size(), 0.0f);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const std::size_t c = static_cast<std::size_t>(colorOfConstraint[k]);
    // The cursor moves on after each placement, so constraints of the same colour and kind keep
    // their candidate order. Pairs and rest lengths go to the same slot and stay matched.
    const std::size_t slot = static_cast<std::size_t>(isBend[k] ? bendCursor[c]++ : stretchCursor[c]++);
    out.sortedPairs[slot] = pairs[k];
    out.sortedRestLengths[slot] = restLengths[k];
  }
}

// Copies everything the build needs, so that BuildBlueprint no longer has to touch the mesh or the
// caller's vertex arrays. On unusable input the result is returned without `valid` being set, and
// BuildBlueprint then gives null.
VEXA_DeformationIsland::MeshBuildInput VEXA_DeformationIsland::Prefetch(platform::MeshFilter* meshFilter,
                                                                        std::span<const Vector3> authoredVerts,
                                                                        std::span<const Vector3> currentVerts,
                                                                        BuildParams buildParams) {
  MeshBuildInput input;
  if (meshFilter == nullptr) return input;
  const platform::Mesh* mesh = meshFilter->sharedMesh();
  if (mesh == nullptr || !mesh->isReadable()) return input;
  // The authored and current arrays must both match the mesh's vertex count, because one vertex
  // index is used for both and for the triangles.
  if (authoredVerts.data() == nullptr || currentVerts.empty() || currentVerts.size() != authoredVerts.size() ||
      currentVerts.size() != static_cast<std::size_t>(mesh->vertexCount()))
    return input;
  input.vertexCount = static_cast<std::int32_t>(currentVerts.size());
  input.maxParticlesPerMesh = std::max(1, buildParams.maxParticlesPerMesh);
  // A zero or negative epsilon would make the cell size in WeldVertices unusable, so it is raised
  // to a small positive value.
  input.weldEpsilon = std::max(buildParams.weldEpsilon, 1e-6f);
  for (int sub = 0; sub < mesh->subMeshCount(); ++sub) {
    // The constraints are built from index triples, so submeshes of another topology add none.
    // Their vertices still become particles.
    if (mesh->GetTopology(sub) != platform::MeshTopology::Triangles) continue;
    const std::span<const int> indices = mesh->GetIndices(sub);
    input.submeshTriangles.emplace_back(indices.begin(), indices.end());
  }
  input.authoredSnapshot.assign(authoredVerts.begin(), authoredVerts.end());
  input.currentSnapshot.assign(currentVerts.begin(), currentVerts.end());
  input.valid = true;
  return input;
}

std::unique_ptr<VEXA_DeformationIsland::IslandBlueprint> VEXA_DeformationIsland::BuildBlueprint(
    const MeshBuildInput* input) {
  if (input == nullptr || !input->valid) return nullptr;
  auto blueprint = std::make_unique<IslandBlueprint>();
  IslandBlueprint& bp = *blueprint;
  const std::span<const Vector3> authored(input->authoredSnapshot);
  const std::span<const Vector3> current(input->currentSnapshot);

  // Welding uses the undamaged shape. Two panels crushed against each other in the current shape
  // therefore stay separate particles.
  std::int32_t particles = WeldVertices(authored, input->weldEpsilon, bp.vertexToParticle);
  if (particles > input->maxParticlesPerMesh) {
    const std::vector<Vector3> centroids = AccumulateCentroids(authored, bp.vertexToParticle, particles);
    std::vector<std::int32_t> clusterOfParticle;
    particles = BuildDecimationClusters(centroids, particles, input->maxParticlesPerMesh, clusterOfParticle);
    // Joins the two mappings, vertex to welded particle and welded particle to cluster, so later
    // code needs a single lookup. If vertex 9 was particle 4 and particle 4 is in cluster 1,
    // vertex 9 now maps to 1.
    for (std::int32_t& p : bp.vertexToParticle) p = clusterOfParticle[static_cast<std::size_t>(p)];
  }
  // Both shapes are averaged with the same mapping, so index i means the same particle in each.
  bp.particlePositions = AccumulateCentroids(current, bp.vertexToParticle, particles);
  bp.particleAuthored = AccumulateCentroids(authored, bp.vertexToParticle, particles);

  std::vector<ConstraintPair> candidates;
  std::vector<bool> candidateIsBend;
  candidates.reserve(static_cast<std::size_t>(particles) * 3);
  candidateIsBend.reserve(static_cast<std::size_t>(particles) * 3);
  BuildConstraints(input->submeshTriangles, bp.vertexToParticle, input->vertexCount, candidates, candidateIsBend);

  // Pairs whose undamaged particles coincide are dropped; the others rest at
  // their current length, so an island built on a damaged shape rests in it.
  std::vector<ConstraintPair> kept;
  std::vector<float> keptRest;
  std::vector<bool> keptIsBend;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const std::size_t a = static_cast<std::size_t>(candidates[k].particleA);
    const std::size_t b = static_cast<std::size_t>(candidates[k].particleB);
    // The check uses the undamaged distance because a repair sets the rest lengths from that
    // shape, and a pair with almost no length there has no usable direction.
    if (Vector3::Distance(bp.particleAuthored[a], bp.particleAuthored[b]) < MINIMUM_REST_LENGTH) continue;
    kept.push_back(candidates[k]);
    keptRest.push_back((bp.particlePositions[a] - bp.particlePositions[b]).magnitude());
    keptIsBend.push_back(candidateIsBend[k]);
  }

  std::vector<std::int32_t> colorOfConstraint;
  // The colours later help the solver. BuildSlabs walks the constraints colour by colour, and
  // neighbours in that order share no particle, which gives ProjectSlab longer runs to handle four
  // at a time.
  const std::int32_t colors = ColorConstraints(kept, particles, colorOfConstraint);
  SortConstraintsByColor(kept, keptRest, keptIsBend, colorOfConstraint, colors, bp);
  bp.vertexBuildPositions = input->currentSnapshot;
  bp.particleCount = particles;
  bp.constraintCount = static_cast<std::int32_t>(kept.size());
  bp.vertexCount = input->vertexCount;
  bp.batchCount = colors;
  return blueprint;
}

// Creates the runtime island from a finished blueprint and returns null if either argument is
// null. The blueprint is only read.
std::unique_ptr<VEXA_DeformationIsland> VEXA_DeformationIsland::FinalizeBuild(platform::MeshFilter* meshFilter,
                                                                              const IslandBlueprint* blueprint) {
  if (blueprint == nullptr || meshFilter == nullptr) return nullptr;
  auto island = std::make_unique<VEXA_DeformationIsland>();
  VEXA_DeformationIsland& is = *island;
  is.meshFilter = meshFilter;
  is.particleCount = blueprint->particleCount;
  is.constraintCount = blueprint->constraintCount;
  is.vertexCount = blueprint->vertexCount;
  is.batchCount = blueprint->batchCount;
  // The counts above must be set first, since Allocate takes the buffer sizes from them.
  is.Allocate();
  // At rest in the shape it was built from.
  for (NativeArray<Vector3>* target :
       {&is.particlePositions, &is.particlePreviousPositions, &is.particleAnchors, &is.particleBuildPositions})
    CopyInto(*target, blueprint->particlePositions);
  CopyInto(is.particleAuthored, blueprint->particleAuthored);
  CopyInto(is.vertexParticles, blueprint->vertexToParticle);
  CopyInto(is.vertexBuildPositions, blueprint->vertexBuildPositions);
  CopyInto(is.constraintPairs, blueprint->sortedPairs);
  CopyInto(is.constraintRestLengths, blueprint->sortedRestLengths);
  CopyInto(is.batchStarts, blueprint->batchStarts);
  CopyInto(is.batchCounts, blueprint->batchCounts);
  CopyInto(is.batchStretchCounts, blueprint->batchStretchCounts);
  // BuildSlabs reads the constraint pairs and batch tables, so it has to follow the copies above.
  is.BuildSlabs();
  // Replaces the figure Allocate stored, which did not yet include the solve layout arrays filled
  // by BuildSlabs.
  is.estimatedBytes = is.SumAllocatedBytes() + is.SolveLayoutBytes();
  return island;
}

// Reorders particles and constraints for solving. Particles get slots sorted by breadth-first
// level, and consecutive levels form slabs. A constraint joins particles at most one level apart,
// so it stays within a slab or reaches the next one. Slabs two apart then share no slot and can be
// projected at the same time.
void VEXA_DeformationIsland::BuildSlabs() {
  const std::int32_t p = std::max(particleCount, 0);
  const std::int32_t c = std::max(constraintCount, 0);
  const auto valid = [p](ConstraintPair pair) {
    return pair.particleA >= 0 && pair.particleA < p && pair.particleB >= 0 && pair.particleB < p;
  };
  // The constraint graph, as neighbour lists.
  std::vector<std::int32_t> neighbourStarts(static_cast<std::size_t>(p) + 1, 0), neighbours;
  for (std::int32_t k = 0; k < c; ++k) {
    const ConstraintPair pair = constraintPairs[static_cast<std::size_t>(k)];
    if (!valid(pair)) continue;
    ++neighbourStarts[static_cast<std::size_t>(pair.particleA) + 1];
    ++neighbourStarts[static_cast<std::size_t>(pair.particleB) + 1];
  }
  // The running sum turns the counts into offsets: the neighbours of particle i lie between entry
  // i and entry i + 1. Counting into i + 1 above is what makes this work without a second array.
  for (std::size_t i = 0; i < static_cast<std::size_t>(p); ++i) neighbourStarts[i + 1] += neighbourStarts[i];
  neighbours.resize(static_cast<std::size_t>(neighbourStarts.back()));
  {
    std::vector<std::int32_t> fill(neighbourStarts.begin(), neighbourStarts.end() - 1);
    for (std::int32_t k = 0; k < c; ++k) {
      const ConstraintPair pair = constraintPairs[static_cast<std::size_t>(k)];
      if (!valid(pair)) continue;
      neighbours[static_cast<std::size_t>(fill[static_cast<std::size_t>(pair.particleA)]++)] = pair.particleB;
      neighbours[static_cast<std::size_t>(fill[static_cast<std::size_t>(pair.particleB)]++)] = pair.particleA;
    }
  }
  // Breadth-first levels of each connected part, from the particle farthest
  // from its lowest particle (long, narrow levels); `order` lists the
  // particles level by level.
  std::vector<std::int32_t> level(static_cast<std::size_t>(p), -1), order;
  order.reserve(static_cast<std::size_t>(p));
  // Walks one connected part and appends its particles to `order`, which also serves as the queue.
  // A level of 0 or more means visited, so levels must be reset to -1 before a part is searched
  // again.
  const auto search = [&](std::int32_t root, std::int32_t firstLevel) {
    level[static_cast<std::size_t>(root)] = firstLevel;
    std::size_t head = order.size();
    order.push_back(root);
    while (head < order.size()) {
      const std::int32_t i = order[head++];
      const std::int32_t li = level[static_cast<std::size_t>(i)];
      for (std::int32_t n = neighbourStarts[static_cast<std::size_t>(i)];
           n < neighbourStarts[static_cast<std::size_t>(i) + 1]; ++n) {
        const std::int32_t j = neighbours[static_cast<std::size_t>(n)];
        if (level[static_cast<std::size_t>(j)] >= 0) continue;
        level[static_cast<std::size_t>(j)] = li + 1;
        order.push_back(j);
      }
    }
  };
  // Keeps rising from part to part, so two unconnected parts do not share a level number and the
  // grouping by level below cannot mix them.
  std::int32_t nextLevel = 0;
  for (std::int32_t root = 0; root < p; ++root) {
    if (level[static_cast<std::size_t>(root)] >= 0) continue;
    const std::size_t partStart = order.size();
    search(root, 0);
    // The last particle reached lies on the highest level, so it is one of the farthest from the
    // root. Starting again there gives more levels with fewer particles in each, and thus more
    // places to cut.
    const std::int32_t far = order.back();
    // Undoes the first search for this part so that the second can visit the same particles. The
    // order is cut back for the same reason.
    for (std::size_t r = partStart; r < order.size(); ++r) level[static_cast<std::size_t>(order[r])] = -1;
    order.resize(partStart);
    search(far, nextLevel);
    for (std::size_t r = partStart; r < order.size(); ++r)
      nextLevel = std::max(nextLevel, level[static_cast<std::size_t>(order[r])] + 1);
  }
  // Runs of whole levels make the slabs: a slab closes at a level boundary
  // once it holds its share of the particles still to place.
  const std::int32_t target = std::clamp(p / PARTICLES_PER_SLAB, 1, MAXIMUM_SLABS);
  particleSlots.assign(static_cast<std::size_t>(p), 0);
  std::vector<std::int32_t> slabOf(static_cast<std::size_t>(p), 0);
  slabSlotStarts.assign(1, 0);  // the slabs' slot ranges, for the anchor passes
  std::int32_t slab = 0, slabStart = 0;
  for (std::size_t rank = 0; rank < order.size();) {
    const std::int32_t here = static_cast<std::int32_t>(rank);
    // With 1000 particles and a target of 4, the first slab closes once it holds 250. If its last
    // level ends at 280, the next needs a third of the remaining 720, which is 240. A slab that
    // ran over is thus made up for by the later ones.
    if (slab + 1 < target && (here - slabStart) * (target - slab) >= p - slabStart) {
      ++slab;
      slabStart = here;
      slabSlotStarts.push_back(here);
    }
    const std::int32_t l = level[static_cast<std::size_t>(order[rank])];
    // Places a whole level before the next slab check. Cutting inside a level could leave a
    // constraint joining slabs that are not neighbours.
    for (; rank < order.size() && level[static_cast<std::size_t>(order[rank])] == l; ++rank) {
      particleSlots[static_cast<std::size_t>(order[rank])] = static_cast<std::int32_t>(rank);
      slabOf[static_cast<std::size_t>(order[rank])] = slab;
    }
  }
  slabCount = slab + 1;
  slabSlotStarts.push_back(p);
  // The inverse of particleSlots, so the passes that walk a slab's slots can find the particle
  // behind each one.
  slotParticles.assign(static_cast<std::size_t>(p), 0);
  for (std::int32_t i = 0; i < p; ++i) slotParticles[static_cast<std::size_t>(particleSlots[static_cast<std::size_t>(i)])] = i;

  // Group of each constraint: its slab, or slabCount for the leftovers.
  const auto groupOf = [&](std::int32_t k) {
    const ConstraintPair pair = constraintPairs[static_cast<std::size_t>(k)];
    if (!valid(pair)) return -1;  // left out: it would reach outside the particles
    const std::int32_t a = slabOf[static_cast<std::size_t>(pair.particleA)];
    const std::int32_t b = slabOf[static_cast<std::size_t>(pair.particleB)];
    // A constraint between slabs 3 and 4 belongs to slab 3, so a slab's constraints touch only its
    // own slots and those of the slab above. A pair farther apart would break the parallel halves
    // and goes to the extra group, which is solved on its own.
    return std::abs(a - b) <= 1 ? std::min(a, b) : slabCount;
  };
  const std::size_t groups = static_cast<std::size_t>(slabCount) + 1;
  std::vector<std::int32_t> stretchCount(groups, 0), bendCount(groups, 0);
  // Used once to count and once to place. Both walks must visit the constraints in the same way,
  // or the cursors would run past their group's range.
  const auto forEachConstraint = [this, c](auto&& visit) {  // batch order, stretch before bend
    for (int pass = 0; pass < 2; ++pass)
      for (std::int32_t b = 0; b < batchCount; ++b) {
        const std::int32_t start = batchStarts[static_cast<std::size_t>(b)];
        const std::int32_t split = start + batchStretchCounts[static_cast<std::size_t>(b)];
        const std::int32_t end = start + batchCounts[static_cast<std::size_t>(b)];
        for (std::int32_t k = pass == 0 ? start : split; k < (pass == 0 ? split : end); ++k)
          if (k >= 0 && k < c) visit(k, pass == 0);
      }
  };
  forEachConstraint([&](std::int32_t k, bool stretch) {
    const std::int32_t g = groupOf(k);
    if (g >= 0) ++(stretch ? stretchCount : bendCount)[static_cast<std::size_t>(g)];
  });
  // Three numbers per group: the start, the first bend and the end. A group with 5 stretch and 2
  // bend constraints starting at 10 stores 10, 15 and 17.
  slabBounds.assign(3 * groups, 0);
  std::vector<std::int32_t> stretchCursor(groups), bendCursor(groups);
  std::int32_t cursor = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    slabBounds[3 * g] = cursor;
    stretchCursor[g] = cursor;
    cursor += stretchCount[g];
    slabBounds[3 * g + 1] = cursor;
    bendCursor[g] = cursor;
    cursor += bendCount[g];
    slabBounds[3 * g + 2] = cursor;
  }
  slabConstraints.assign(static_cast<std::size_t>(cursor), 0);
  slotPairs.assign(static_cast<std::size_t>(cursor), {});
  forEachConstraint([&](std::int32_t k, bool stretch) {
    if (groupOf(k) < 0) return;
    const std::size_t g = static_cast<std::size_t>(groupOf(k));
    const std::size_t j = static_cast<std::size_t>((stretch ? stretchCursor : bendCursor)[g]++);
    // Solve position j stands for constraint k. The slot arrays are indexed by j and the island's
    // own rest lengths by k, and this table links the two.
    slabConstraints[j] = k;
    const ConstraintPair pair = constraintPairs[static_cast<std::size_t>(k)];
    slotPairs[j] = ConstraintPair{particleSlots[static_cast<std::size_t>(pair.particleA)],
                                  particleSlots[static_cast<std::size_t>(pair.particleB)]};
  });
  // One slot more than there are particles: the four-wide loads read 16
  // bytes from a slot's start.
  slotPositions.assign(static_cast<std::size_t>(p) + 1, Vector3::zero());
  slotAnchors.assign(static_cast<std::size_t>(p), Vector3::zero());
  slotAnchorLambdas.assign(static_cast<std::size_t>(p), 0.0f);
  slotRestLengths.assign(static_cast<std::size_t>(cursor), 0.0f);

  // Runs: consecutive solve positions of one group and kind whose pairs share
  // no slot, so that any of them may be projected together.
  slabRunStarts.clear();
  groupRuns.assign(groups + 1, 0);
  // Holds the last run that used each slot. Comparing it with the current run's number tells
  // whether the slot is already taken, without clearing anything between runs.
  std::vector<std::int32_t> stamp(static_cast<std::size_t>(p), -1);
  for (std::size_t g = 0; g < groups; ++g) {
    groupRuns[g] = static_cast<std::int32_t>(slabRunStarts.size());
    for (std::int32_t j = slabBounds[3 * g]; j < slabBounds[3 * g + 2]; ++j) {
      const ConstraintPair pair = slotPairs[static_cast<std::size_t>(j)];
      std::int32_t& sa = stamp[static_cast<std::size_t>(pair.particleA)];
      std::int32_t& sb = stamp[static_cast<std::size_t>(pair.particleB)];
      const std::int32_t run = static_cast<std::int32_t>(slabRunStarts.size()) - 1;
      // A new run starts at a group's first constraint, at its first bend, or when a slot repeats.
      // Slot pairs (0,1), (2,3), (1,4) give the runs {(0,1), (2,3)} and {(1,4)}. Starting at the
      // first bend keeps one compliance per run.
      if (j == slabBounds[3 * g] || j == slabBounds[3 * g + 1] || sa == run || sb == run) slabRunStarts.push_back(j);
      sa = sb = static_cast<std::int32_t>(slabRunStarts.size()) - 1;
    }
  }
  groupRuns[groups] = static_cast<std::int32_t>(slabRunStarts.size());
  // A closing entry, so that the end of the last run can be read as the start of the next.
  slabRunStarts.push_back(cursor);
}

void VEXA_DeformationIsland::SetFourWideProjection(bool enabled) {
  g_fourWideProjection.store(enabled, std::memory_order_relaxed);
}

std::int32_t VEXA_DeformationIsland::LeftoverConstraintCount() const {
  if (slabBounds.empty()) return 0;
  // The leftovers follow the slabs as one more group, so their bounds sit at index slabCount.
  const std::size_t g = 3 * static_cast<std::size_t>(slabCount);
  return slabBounds[g + 2] - slabBounds[g];
}

// The whole build in one call on the calling thread. Returns null when the input is unusable.
std::unique_ptr<VEXA_DeformationIsland> VEXA_DeformationIsland::Build(platform::MeshFilter* meshFilter,
                                                                      std::span<const Vector3> authoredVerts,
                                                                      std::span<const Vector3> currentVerts,
                                                                      BuildParams buildParams) {
  const MeshBuildInput input = Prefetch(meshFilter, authoredVerts, currentVerts, buildParams);
  if (!input.valid) return nullptr;
  const std::unique_ptr<IslandBlueprint> blueprint = BuildBlueprint(&input);
  if (blueprint == nullptr) return nullptr;
  return FinalizeBuild(meshFilter, blueprint.get());
}

void VEXA_DeformationIsland::Allocate() {
  const std::size_t p = static_cast<std::size_t>(std::max(particleCount, 0));
  // Some buffers are given at least one element even when the island has no particles, constraints
  // or batches.
  const std::size_t p1 = std::max<std::size_t>(1, p);
  const std::size_t c1 = static_cast<std::size_t>(std::max(1, constraintCount));
  const std::size_t b1 = static_cast<std::size_t>(std::max(1, batchCount));
  const std::size_t v = static_cast<std::size_t>(std::max(vertexCount, 0));
  hashBucketCount = NextPowerOfTwo(std::max(particleCount, MINIMUM_HASH_BUCKETS));
  const std::size_t h = static_cast<std::size_t>(hashBucketCount);
  particlePositions.Allocate(p);
  particlePreviousPositions.Allocate(p);
  particleAnchors.Allocate(p);
  particleAuthored.Allocate(p);
  particleBuildPositions.Allocate(p);
  constraintPairs.Allocate(c1);
  constraintRestLengths.Allocate(c1);
  batchStarts.Allocate(b1);
  batchCounts.Allocate(b1);
  batchStretchCounts.Allocate(b1);
  anchorLambdas.Allocate(p1);
  constraintLambdas.Allocate(c1);
  // One entry more than there are buckets, so that a bucket's end can be read from the next
  // bucket's start.
  hashBucketStarts.Allocate(h + 1);
  hashBucketCursors.Allocate(h);
  hashParticleIndices.Allocate(p1);
  hashVisitStamps.Allocate(p1);
  vertexParticles.Allocate(v);
  vertexBuildPositions.Allocate(v);
  vertexOutput.Allocate(v);
  stepResults.Allocate(1);
  anchorSnapshot.Allocate(p);
  restLengthSnapshot.Allocate(c1);
  positionSnapshot.Allocate(p);
  estimatedBytes = SumAllocatedBytes();
}

std::int64_t VEXA_DeformationIsland::SumAllocatedBytes() {
  std::int64_t bytes = 0;
  ForEachBuffer([&bytes](const auto& buffer) { bytes += BytesOf(buffer); });
  return bytes;
}

std::int64_t VEXA_DeformationIsland::SolveLayoutBytes() {
  std::int64_t bytes = 0;
  ForEachSolveLayoutArray([&bytes](const auto& array) {
    // Counts the elements in use, not the reserved capacity. The operand of sizeof is not
    // evaluated, so an empty array is fine here.
    bytes += static_cast<std::int64_t>(array.size() * sizeof(array[0]));
  });
  return bytes;
}
// ---------------------------------------------------------------------------
// Step and write-back

void VEXA_DeformationIsland::IslandStepJob::Execute() {
  float peak = 0.0f;
  for (std::int32_t s = 0; s < substeps; ++s) {
    // Prediction also applies the first anchor projection. That is why the first constraint pass
    // below leaves the anchors out and the later ones start with them.
    PredictRange(0, particleCount);
    PrepareConstraintRange(0, constraintCount);
    for (std::int32_t k = 0; k < iterations; ++k) {
      // Even slabs first, then odd ones, then the leftovers. With 5 slabs the even half covers 0,
      // 2 and 4 and the odd half 1 and 3. The shared step keeps this order.
      ProjectSlabRange(0, (slabCount + 1) / 2, 0, k > 0);
      ProjectSlabRange(0, slabCount / 2, 1, false);
      ProjectSlab(slabCount);
    }
    // Runs before settling and compares the solved slot positions with the rest lengths this
    // substep was solved with.
    if (PlasticityActive()) PlasticRestLengthRange(0, solveCount);
    // Only the last substep measures the speed. Earlier ones return 0, which the next assignment
    // replaces.
    peak = SettleRange(0, particleCount, s == substeps - 1);
  }
  results[0] = peak;
}

namespace {

// A pause in a spin-wait.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// One anchor projection: a single division (the direction and the lambda
// step share it).
[[gnu::always_inline]] inline void ProjectAnchor(Vector3& x, Vector3 anchor, float& lambda, float alpha,
                                                 float inverseDenominator) {
  const Vector3 d = x - anchor;
  const float c = d.magnitude();
  // With almost no distance there is no direction to move along and the division by c below would
  // blow up. The lambda is left as it was.
  if (c < VEXA_DeformationIsland::MINIMUM_PROJECTION_LENGTH) return;
  // A compliant constraint step for one moving particle. With alpha = 0 the particle goes all the
  // way to its anchor. With alpha = 1 and lambda = 0 a distance of 0.2 gives a step of 0.1.
  const float deltaLambda = (-c - alpha * lambda) * inverseDenominator;
  lambda += deltaLambda;
  x += d * (deltaLambda / c);
}

// One distance constraint between two slots, likewise.
[[gnu::always_inline]] inline void ProjectPair(Vector3* slots, VEXA_DeformationIsland::ConstraintPair pair,
                                               float restLength, float& lambda, float alpha,
                                               float inverseDenominator) {
  Vector3& a = slots[pair.particleA];
  Vector3& b = slots[pair.particleB];
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (length < VEXA_DeformationIsland::MINIMUM_PROJECTION_LENGTH) return;
  // Both ends have equal weight, so the denominator is alpha + 2. With alpha = 0, length 1.2 and
  // rest length 1.0 the step is -0.1, and each particle moves 0.1 toward the other. The
  // accumulated lambda keeps the stiffness from growing with the number of passes.
  const float deltaLambda = (-(length - restLength) - alpha * lambda) * inverseDenominator;
  lambda += deltaLambda;
  const float scale = deltaLambda / length;
  const float cx = dx * scale, cy = dy * scale, cz = dz * scale;
  a.x += cx;
  a.y += cy;
  a.z += cz;
  b.x -= cx;
  b.y -= cy;
  b.z -= cz;
}

#if VEXA_ISLAND_SSE
// Four distance constraints that share no slot, lane by lane the operations
// of ProjectPair (so the same bits): each slot is read as 16 bytes (the slot
// array has one slot of padding) and written back as 12.
[[gnu::always_inline]] inline void ProjectPairs4(Vector3* slots, const VEXA_DeformationIsland::ConstraintPair* pairs,
                                                 const float* restLengths, float* lambdas, float alpha,
                                                 float inverseDenominator) {
  // The lanes may be read together and written back later only because the four pairs share no
  // slot. With a shared slot, one lane's correction would overwrite another's.
  float* const base = &slots[0].x;
  float* const a[4] = {base + 3 * pairs[0].particleA, base + 3 * pairs[1].particleA, base + 3 * pairs[2].particleA,
                       base + 3 * pairs[3].particleA};
  float* const b[4] = {base + 3 * pairs[0].particleB, base + 3 * pairs[1].particleB, base + 3 * pairs[2].particleB,
                       base + 3 * pairs[3].particleB};
  // Coordinate by coordinate: a slot written just before is read back from
  // the store that wrote it.
  __m128 ax = _mm_setr_ps(a[0][0], a[1][0], a[2][0], a[3][0]);
  __m128 ay = _mm_setr_ps(a[0][1], a[1][1], a[2][1], a[3][1]);
  __m128 az = _mm_setr_ps(a[0][2], a[1][2], a[2][2], a[3][2]);
  __m128 bx = _mm_setr_ps(b[0][0], b[1][0], b[2][0], b[3][0]);
  __m128 by = _mm_setr_ps(b[0][1], b[1][1], b[2][1], b[3][1]);
  __m128 bz = _mm_setr_ps(b[0][2], b[1][2], b[2][2], b[3][2]);
  __m128 aw = _mm_setzero_ps(), bw = _mm_setzero_ps();
  const __m128 dx = _mm_sub_ps(ax, bx), dy = _mm_sub_ps(ay, by), dz = _mm_sub_ps(az, bz);
  const __m128 length =
      _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
  // Lanes not shorter than the minimum (a length that is not a number too).
  const __m128 active = _mm_cmpnlt_ps(length, _mm_set1_ps(VEXA_DeformationIsland::MINIMUM_PROJECTION_LENGTH));
  // One bit per lane to be corrected. If no lane is long enough there is nothing to store, and
  // lambdas and slots keep their values.
  const int lanes = _mm_movemask_ps(active);
  if (lanes == 0) return;
  const __m128 lambda = _mm_loadu_ps(lambdas);
  // Flipping the sign bit matches the scalar code's negation of the difference. Subtracting the
  // other way round would turn a negative zero into a positive one.
  const __m128 error = _mm_xor_ps(_mm_sub_ps(length, _mm_loadu_ps(restLengths)), _mm_set1_ps(-0.0f));
  const __m128 deltaLambda =
      _mm_mul_ps(_mm_sub_ps(error, _mm_mul_ps(_mm_set1_ps(alpha), lambda)), _mm_set1_ps(inverseDenominator));
  // Skipped lanes take their old lambda back. Their new value was computed as well but must not be
  // stored, since the scalar version returns before changing it.
  _mm_storeu_ps(lambdas, _mm_or_ps(_mm_and_ps(active, _mm_add_ps(lambda, deltaLambda)), _mm_andnot_ps(active, lambda)));
  // A skipped lane may divide by zero here. Its result is dropped, because the store loop passes
  // over that lane.
  const __m128 scale = _mm_div_ps(deltaLambda, length);
  const __m128 cx = _mm_mul_ps(dx, scale), cy = _mm_mul_ps(dy, scale), cz = _mm_mul_ps(dz, scale);
  ax = _mm_add_ps(ax, cx);
  ay = _mm_add_ps(ay, cy);
  az = _mm_add_ps(az, cz);
  bx = _mm_sub_ps(bx, cx);
  by = _mm_sub_ps(by, cy);
  bz = _mm_sub_ps(bz, cz);
  // Turns four vectors of one coordinate each into one vector per lane holding x, y, z and an
  // unused zero.
  _MM_TRANSPOSE4_PS(ax, ay, az, aw);
  _MM_TRANSPOSE4_PS(bx, by, bz, bw);
  const __m128 newA[4] = {ax, ay, az, aw}, newB[4] = {bx, by, bz, bw};
  for (int lane = 0; lane < 4; ++lane) {
    if ((lanes & (1 << lane)) == 0) continue;
    float outA[4], outB[4];
    _mm_storeu_ps(outA, newA[lane]);
    _mm_storeu_ps(outB, newB[lane]);
    // Copies three floats only. A store of four would overwrite the x of the following slot, which
    // may belong to another constraint or to a slab another worker is solving.
    std::memcpy(a[lane], outA, 3 * sizeof(float));
    std::memcpy(b[lane], outB, 3 * sizeof(float));
  }
}
#endif

}  // namespace

// Starts a substep for one particle: keeps the old position, moves by the damped velocity, pulls
// toward the anchor once and puts the result in the slot. Until settling, the solver changes the
// slot and not `positions`.
inline void VEXA_DeformationIsland::IslandStepJob::PredictParticle(std::int32_t i, std::int32_t slot) {
  const Vector3 p = positions[i];
  // The displacement of the last substep stands in for the velocity, so no time step appears here.
  const Vector3 v = p - previousPositions[i];
  previousPositions[i] = p;
  Vector3 predicted = p + v * damping;
  float lambda = 0.0f;
  // The lambda starts at zero and is stored with the slot, so the later anchor passes of this
  // substep carry on from it.
  ProjectAnchor(predicted, anchors[i], lambda, anchorAlpha, 1.0f / (anchorAlpha + 1.0f));
  slotPositions[slot] = predicted;
  slotAnchors[slot] = anchors[i];
  slotAnchorLambdas[slot] = lambda;
}

void VEXA_DeformationIsland::IslandStepJob::PredictRange(std::int32_t begin, std::int32_t end) {
  for (std::int32_t i = begin; i < end; ++i) PredictParticle(i, particleSlots[i]);
}

// The same work as PredictRange, walked by slot. A slab owns a contiguous range of slots but not
// of particle indices, so the slab step needs this form.
void VEXA_DeformationIsland::IslandStepJob::PredictSlots(std::int32_t begin, std::int32_t end) {
  for (std::int32_t slot = begin; slot < end; ++slot) PredictParticle(slotParticles[slot], slot);
}

void VEXA_DeformationIsland::IslandStepJob::PrepareConstraintRange(std::int32_t begin, std::int32_t end) {
  // Lambdas build up over the passes of one substep and must be cleared before the next. They
  // cover every constraint, while the rest lengths below stop at solveCount, since constraints
  // left out of the layout have no solve position.
  std::fill(constraintLambdas + begin, constraintLambdas + end, 0.0f);
  for (std::int32_t j = begin; j < std::min(end, solveCount); ++j) slotRestLengths[j] = restLengths[slabConstraints[j]];
}

void VEXA_DeformationIsland::IslandStepJob::ProjectAnchorRange(std::int32_t begin, std::int32_t end) {
  Vector3* const x = slotPositions;
  const Vector3* const anchor = slotAnchors;
  float* const lambda = slotAnchorLambdas;
  const float alpha = anchorAlpha, inverse = 1.0f / (anchorAlpha + 1.0f);
  for (std::int32_t i = begin; i < end; ++i) ProjectAnchor(x[i], anchor[i], lambda[i], alpha, inverse);
}

void VEXA_DeformationIsland::IslandStepJob::ProjectSlab(std::int32_t slab) {
  // The solve position where this group's bends begin.
  const std::int32_t split = slabBounds[3 * slab + 1];
  Vector3* const x = slotPositions;
  const ConstraintPair* const p = slotPairs;
  const float* const rest = slotRestLengths;
  float* const lambda = constraintLambdas;
  const float stretch = stretchAlpha, stretchInverse = 1.0f / (stretchAlpha + 2.0f);
  const float bend = bendAlpha, bendInverse = 1.0f / (bendAlpha + 2.0f);
  [[maybe_unused]] const bool fourWide = g_fourWideProjection.load(std::memory_order_relaxed);
  for (std::int32_t r = groupRuns[slab]; r < groupRuns[slab + 1]; ++r) {
    const std::int32_t begin = runStarts[r], end = runStarts[r + 1];
    // Looking at the first constraint is enough, because BuildSlabs starts a new run at the first
    // bend.
    const bool isStretch = begin < split;
    const float alpha = isStretch ? stretch : bend, inverse = isStretch ? stretchInverse : bendInverse;
    std::int32_t j = begin;
#if VEXA_ISLAND_SSE
    if (fourWide)
      for (; j + 4 <= end; j += 4) ProjectPairs4(x, p + j, rest + j, lambda + j, alpha, inverse);
#endif
    // Takes what the four-wide loop left over. A run of 11 goes as two groups of four and three
    // single pairs.
    for (; j < end; ++j) ProjectPair(x, p[j], rest[j], lambda[j], alpha, inverse);
  }
}

void VEXA_DeformationIsland::IslandStepJob::ProjectSlabRange(std::int32_t begin, std::int32_t end, std::int32_t parity,
                                                             bool anchorsFirst) {
  for (std::int32_t j = begin; j < end; ++j) {
    // Maps the loop index to a slab of the given parity: j = 2 is slab 4 in the even half and slab
    // 5 in the odd half.
    const std::int32_t slab = 2 * j + parity;
    // Slab `slab` and the one above it: only this slab's constraints reach
    // them in this half.
    if (anchorsFirst) ProjectAnchorRange(slabSlotStarts[slab], slabSlotStarts[std::min(slab + 2, slabCount)]);
    ProjectSlab(slab);
  }
}

void VEXA_DeformationIsland::IslandStepJob::PlasticRestLengthRange(std::int32_t begin, std::int32_t end) {
  const float yield = std::max(plasticYield, 0.0f);
  for (std::int32_t j = begin; j < end; ++j) {
    const ConstraintPair pair = slotPairs[j];
    const float rest = slotRestLengths[j];
    const float e = (slotPositions[pair.particleA] - slotPositions[pair.particleB]).magnitude() - rest;
    const float excess = std::fabs(e);
    // Moves the rest length toward the current length by the part beyond the yield. With rest 1.0,
    // length 1.1, yield 0.02 and rate 0.5 the new value is 1.04, and a length of 0.9 gives 0.96.
    // It is written to the island's array, and the next preparation copies it to the slots.
    if (excess > yield) restLengths[slabConstraints[j]] = rest + (e > 0.0f ? 1.0f : -1.0f) * (excess - yield) * plasticRate;
  }
}

// Brings a solved slot back to its particle, then applies anchor creep, the damage limit and the
// speed measurement in that order. The limit comes after the creep so that it also holds for an
// anchor that has just moved.
inline void VEXA_DeformationIsland::IslandStepJob::SettleParticle(std::int32_t i, std::int32_t slot, bool measure,
                                                                  float& peak) {
  positions[i] = slotPositions[slot];
  if (PlasticityActive()) {
    const float yield = std::max(plasticYield, 0.0f);
    const Vector3 d = positions[i] - anchors[i];
    const float distance = d.magnitude();
    // Beyond the yield the anchor follows the particle, which makes a dent last. At distance 0.05,
    // yield 0.02 and rate 0.5 it moves 0.015 toward the particle. Otherwise the particle loses its
    // velocity.
    if (distance <= yield || distance < MINIMUM_PROJECTION_LENGTH)
      previousPositions[i] = positions[i];
    else
      anchors[i] += (d / distance) * (distance - yield) * plasticRate;
  }
  if (maximumDamage > 0.0f) {
    const float limit = maximumDamage;
    const float limitSqr = limit * limit;
    const Vector3 u = authored[i];
    // Keeps the anchor within `limit` of the undamaged position. An anchor outside that range
    // would keep pulling the particle against the clamp below. A limit of 0 or less turns both
    // clamps off.
    if ((anchors[i] - u).sqrMagnitude() > limitSqr) anchors[i] = u + DirectionOrZero(anchors[i] - u) * limit;
    if ((positions[i] - u).sqrMagnitude() > limitSqr) {
      positions[i] = u + DirectionOrZero(positions[i] - u) * limit;
      // Drops the velocity, since the jump back to the limit would otherwise count as motion in
      // the next substep.
      previousPositions[i] = positions[i];
    }
  }
  if (measure) {
    // Written so that a coordinate that is not a number also fails the test.
    if (positions[i].sqrMagnitude() < MAXIMUM_SANE_SQR_DISTANCE) {
      // The previous position was set at the start of this substep, so the distance divided by the
      // substep's length is the speed.
      peak = std::max(peak, (positions[i] - previousPositions[i]).magnitude() / subDeltaTime);
    } else {
      // A particle that has run away or is no longer a number returns to its undamaged position,
      // and its anchor with it. Otherwise the anchor would pull it out again.
      positions[i] = authored[i];
      previousPositions[i] = authored[i];
      anchors[i] = authored[i];
    }
  }
}

float VEXA_DeformationIsland::IslandStepJob::SettleRange(std::int32_t begin, std::int32_t end, bool measure) {
  float peak = 0.0f;
  for (std::int32_t i = begin; i < end; ++i) SettleParticle(i, particleSlots[i], measure, peak);
  return peak;
}

float VEXA_DeformationIsland::IslandStepJob::SettleSlots(std::int32_t begin, std::int32_t end, bool measure) {
  float peak = 0.0f;
  for (std::int32_t slot = begin; slot < end; ++slot) SettleParticle(slotParticles[slot], slot, measure, peak);
  return peak;
}

void VEXA_DeformationIsland::IslandWriteBackJob::Execute(std::int32_t index) const {
  const std::int32_t p = vertexParticles[index];
  // Adds the particle's movement since the build to the vertex's own build position, so the
  // vertices of one particle keep their offsets to each other. If the particle moved from 1.0 to
  // 0.9, a vertex built at 1.3 goes to 1.2.
  output[index] = positions[p] - buildPositions[p] + vertexBuildPositions[index];
}

void VEXA_DeformationIsland::IslandWriteBackJob::ExecuteRange(std::int32_t begin, std::int32_t end) const {
  for (std::int32_t i = begin; i < end; ++i) Execute(i);
}

// Fills the job with pointers into the island's buffers and with cleaned parameters. Returns
// false, with the job reset, for an island that is not created, asleep or frozen. The pointers
// hold as long as the buffers are neither freed nor resized.
bool VEXA_DeformationIsland::TryBuildStepJob(const SolveParams& solveParams, IslandStepJob& job) {
  job = {};
  if (!IsCreated() || !awake || frozen) return false;
  const std::int32_t substeps = std::max(1, solveParams.substeps);
  const float h = solveParams.deltaTime / static_cast<float>(substeps);
  // The negated test turns away a step time that is not a number as well as zero or less. The
  // compliances below are divided by its square.
  if (!(h > 0.0f)) return false;
  const float hh = h * h;
  const float anchorScale = solveParams.anchorComplianceScale > 0.0f ? solveParams.anchorComplianceScale : 1.0f;
  job.positions = particlePositions.data();
  job.previousPositions = particlePreviousPositions.data();
  job.anchors = particleAnchors.data();
  job.authored = particleAuthored.data();
  job.pairs = constraintPairs.data();
  job.restLengths = constraintRestLengths.data();
  job.batchStarts = batchStarts.data();
  job.batchCounts = batchCounts.data();
  job.batchStretchCounts = batchStretchCounts.data();
  job.particleSlots = particleSlots.data();
  job.slotParticles = slotParticles.data();
  job.slotPositions = slotPositions.data();
  job.slotAnchors = slotAnchors.data();
  job.slotAnchorLambdas = slotAnchorLambdas.data();
  job.slotPairs = slotPairs.data();
  job.slotRestLengths = slotRestLengths.data();
  job.slabConstraints = slabConstraints.data();
  job.slabBounds = slabBounds.data();
  job.slabSlotStarts = slabSlotStarts.data();
  job.runStarts = slabRunStarts.data();
  job.groupRuns = groupRuns.data();
  job.slabCount = slabCount;
  job.solveCount = static_cast<std::int32_t>(slabConstraints.size());
  job.anchorLambdas = anchorLambdas.data();
  job.constraintLambdas = constraintLambdas.data();
  job.results = stepResults.data();
  job.particleCount = particleCount;
  job.constraintCount = constraintCount;
  job.batchCount = batchCount;
  job.substeps = substeps;
  job.iterations = std::max(1, solveParams.iterations);
  job.subDeltaTime = h;
  // The share of velocity kept per substep: 1 keeps everything, 0 removes it.
  job.damping = std::clamp(solveParams.velocityDamping, 0.0f, 1.0f);
  // Dividing by the squared substep length keeps the stiffness independent of the step size. A
  // step of 0.02 s in 4 substeps gives h = 0.005 and hh = 0.000025, so a compliance of 0.00001
  // becomes an alpha of 0.4.
  job.anchorAlpha = (anchorScale * std::max(solveParams.anchorCompliance, 0.0f)) / hh;
  job.stretchAlpha = std::max(solveParams.stretchCompliance, 0.0f) / hh;
  job.bendAlpha = std::max(solveParams.bendCompliance, 0.0f) / hh;
  job.plasticYield = solveParams.plasticYield;
  job.plasticRate = std::clamp(solveParams.plasticRate, 0.0f, 1.0f);
  job.maximumDamage = solveParams.maximumDamage;
  job.applyPlasticity = !solveParams.suspendPlasticity;
  return true;
}

bool VEXA_DeformationIsland::ScheduleStep(const SolveParams& solveParams, platform::JobHandle& handle,
                                          std::int32_t participants) {
  return ScheduleSharedStep(solveParams, handle, participants, false);
}

bool VEXA_DeformationIsland::ScheduleStepAndWriteBack(const SolveParams& solveParams, platform::JobHandle& handle,
                                                      std::int32_t participants) {
  return ScheduleSharedStep(solveParams, handle, participants, true);
}

bool VEXA_DeformationIsland::ScheduleSharedStep(const SolveParams& solveParams, platform::JobHandle& handle,
                                                std::int32_t participants, bool withWriteBack) {
  handle = {};
  // The job is kept in the island because workers reach it through the context pointer until the
  // handle completes. The island must therefore stay alive, with its buffers in place, for that
  // long.
  if (!TryBuildStepJob(solveParams, scheduledStep)) return false;
  // When no write-back job can be built, the step still runs, just without the output phase.
  withWriteBack = withWriteBack && TryBuildWriteBackJob(scheduledWriteBack);
  if (participants <= 0) participants = platform::Jobs::workerCount();
  // Below a few chunks of work the hand-offs cost more than they save.
  if (std::max(particleCount, constraintCount) < 2 * MINIMUM_CHUNK_ITEMS) participants = 1;
  participants = std::clamp(participants, 1, MAXIMUM_PHASE_CHUNKS);
  // The plan has to be complete before scheduling, since workers start reading the phases and
  // counters at once.
  PlanSharedStep(participants, withWriteBack);
  if (participants == 1) {
    // One worker's job, beside the main thread and the other islands.
    handle = platform::Jobs::Schedule([](void* context) { static_cast<VEXA_DeformationIsland*>(context)->RunSharedStep(); },
                                      this, {}, &CompleteSharedStep);
  } else {
    handle = platform::Jobs::ScheduleParallelFor(
        participants, 1,
        [](void* context, int begin, int end) {
          for (int k = begin; k < end; ++k) static_cast<VEXA_DeformationIsland*>(context)->RunSharedStep();
        },
        this, &CompleteSharedStep);
  }
  return true;
}

// Adds a phase to the plan and gives its chunks consecutive tickets. Phases run in the order they
// are added here.
void VEXA_DeformationIsland::AddPhase(PhaseKind kind, std::int32_t begin, std::int32_t end, std::int32_t participants,
                                      bool measure, std::int32_t chunkItems) {
  const std::int32_t count = end - begin;
  if (count <= 0) {
    // Without items no chunk writes a peak, and a leftover count would make CompleteSharedStep
    // read old ones.
    if (measure) measureChunkCount = 0;
    return;
  }
  std::int32_t chunkSize = count;
  if (participants > 1) {
    // More chunks than participants lets a fast worker take over from a slow one. With a target of
    // 8 chunks, 1000 items give chunks of 125, unless `chunkItems` asks for larger ones.
    const std::int32_t target = participants * CHUNKS_PER_PARTICIPANT;
    // A wave's passes wait for each other one by one: one pass per chunk.
    chunkSize = kind == PhaseKind::SlabWave ? 1 : std::max(chunkItems, (count + target - 1) / target);
  }
  // Measured chunks keep their peaks in a fixed array.
  if (measure) chunkSize = std::max(chunkSize, (count + MAXIMUM_PHASE_CHUNKS - 1) / MAXIMUM_PHASE_CHUNKS);
  StepPhase phase;
  phase.kind = kind;
  phase.begin = begin;
  phase.end = end;
  phase.chunkSize = chunkSize;
  phase.chunkCount = (count + chunkSize - 1) / chunkSize;
  // All earlier chunks have lower tickets, so this number is also the count of finished chunks the
  // phase has to wait for.
  phase.firstTicket = stepTicketCount;
  phase.measure = measure;
  stepTicketCount += phase.chunkCount;
  if (measure) measureChunkCount = phase.chunkCount;
  stepPhases.push_back(phase);
}

void VEXA_DeformationIsland::PlanSharedStep(std::int32_t participants, bool withWriteBack) {
  const IslandStepJob& job = scheduledStep;
  stepPhases.clear();
  stepTicketCount = 0;
  measureChunkCount = 0;
  const std::int32_t p = job.particleCount, c = job.constraintCount;
  const std::int32_t* leftovers = job.slabBounds + 3 * job.slabCount;
  // The wave orders passes by neighbouring slabs only. Leftover constraints may reach across
  // several slabs and need the phase-by-phase plan instead.
  const bool wave = leftovers[2] == leftovers[0] && job.slabCount <= MAXIMUM_SLABS;
  const bool slabStep = wave && participants > 1;
  if (slabStep) {
    // Every substep slab by slab: per slab and substep its prediction, its
    // constraint passes and its settling.
    AddPhase(PhaseKind::SlabStep, 0, participants, participants, false, 1);
    // Counts passes over the whole step: with 2 substeps and 4 iterations it is 12 per slab. Pass
    // 0 predicts, 1 to 4 project and 5 settles; pass 6 begins the second substep.
    stepPhases.back().passTarget = job.substeps * (job.iterations + 2);
    // Here the peaks are stored by slab and not by chunk, so CompleteSharedStep has to look at as
    // many entries as there are slabs.
    measureChunkCount = job.slabCount;
  }
  for (std::int32_t s = 0; s < (slabStep ? 0 : job.substeps); ++s) {
    // Items [0, p) are particles, [p, p + c) the constraints (lambdas, rest lengths).
    AddPhase(PhaseKind::PredictAndAnchors, 0, p + c, participants);
    if (wave) {
      AddPhase(PhaseKind::SlabWave, 0, participants, participants, false, 1);
      // The pass counters are not reset between substeps, so each wave begins where the last one
      // ended. With 3 iterations, substep 1 covers the passes from 3 up to 6.
      stepPhases.back().passBase = s * job.iterations;
      stepPhases.back().passTarget = (s + 1) * job.iterations;
    } else {
      for (std::int32_t k = 0; k < job.iterations; ++k) {
      // One slab per chunk; from the second pass on the even half projects
      // the anchors first.
        AddPhase(k > 0 ? PhaseKind::AnchorsAndEvenSlabs : PhaseKind::EvenSlabs, 0, (job.slabCount + 1) / 2,
                 participants, false, 1);
        AddPhase(PhaseKind::OddSlabs, 0, job.slabCount / 2, participants, false, 1);
        if (leftovers[2] > leftovers[0]) AddPhase(PhaseKind::Leftovers, 0, 1, participants);
      }
    }
    if (job.PlasticityActive()) AddPhase(PhaseKind::PlasticRestLengths, 0, job.solveCount, participants);
    AddPhase(PhaseKind::Settle, 0, p, participants, s == job.substeps - 1);
  }
  if (withWriteBack) AddPhase(PhaseKind::Output, 0, vertexCount, participants);
  // No worker has been handed this step yet, so relaxed stores are enough here.
  nextTicket.value.store(0, std::memory_order_relaxed);
  finishedTickets.value.store(0, std::memory_order_relaxed);
  for (TicketCounter& passes : slabPasses) passes.value.store(0, std::memory_order_relaxed);
  for (TicketCounter& claims : slabClaims) claims.value.store(0, std::memory_order_relaxed);
}

// The loop every participant runs. Tickets are handed out in order, and a phase opens once all
// chunks of the earlier phases are finished. With phases of 4 and 6 chunks, ticket 4 waits until 4
// chunks are done.
void VEXA_DeformationIsland::RunSharedStep() {
  const StepPhase* phase = stepPhases.data();
  const std::int32_t total = stepTicketCount;
  std::int32_t ticket = nextTicket.value.load(std::memory_order_relaxed);
  std::int32_t spin = 0;
  while (ticket < total) {
    while (ticket >= phase->firstTicket + phase->chunkCount) ++phase;
    // A ticket is taken only once its phase may start, so that every taken
    // chunk is running: a worker that waits holds up nobody.
    if (finishedTickets.value.load(std::memory_order_acquire) < phase->firstTicket) {
      if (spin++ < SPINS_BEFORE_YIELD)
        CpuRelax();
      else
        std::this_thread::yield();
      // Another worker may have taken the ticket during the wait, so it is read again before the
      // next try.
      ticket = nextTicket.value.load(std::memory_order_relaxed);
      continue;
    }
    // A failed exchange loads the current ticket into `ticket`, so the loop goes on with a fresh
    // value and looks up its phase again.
    if (!nextTicket.value.compare_exchange_weak(ticket, ticket + 1, std::memory_order_relaxed)) continue;
    spin = 0;
    RunPhaseChunk(*phase, ticket - phase->firstTicket);
    // The release pairs with the acquire load above: a worker that sees enough finished chunks
    // also sees the positions they wrote.
    finishedTickets.value.fetch_add(1, std::memory_order_release);
    ticket = nextTicket.value.load(std::memory_order_relaxed);
  }
}

void VEXA_DeformationIsland::RunPhaseChunk(const StepPhase& phase, std::int32_t chunk) {
  IslandStepJob& job = scheduledStep;
  const std::int32_t begin = phase.begin + chunk * phase.chunkSize;
  const std::int32_t end = std::min(begin + phase.chunkSize, phase.end);
  switch (phase.kind) {
    case PhaseKind::PredictAndAnchors: {
      const std::int32_t p = job.particleCount;
      if (begin < p) job.PredictRange(begin, std::min(end, p));
      // A chunk may cover the end of the particles and the start of the constraints. With 100
      // particles, items 80 to 159 are particles 80 to 99 and constraints 0 to 59.
      if (end > p) job.PrepareConstraintRange(std::max(begin, p) - p, end - p);
      break;
    }
    case PhaseKind::EvenSlabs:
    case PhaseKind::AnchorsAndEvenSlabs:
      job.ProjectSlabRange(begin, end, 0, phase.kind == PhaseKind::AnchorsAndEvenSlabs);
      break;
    case PhaseKind::OddSlabs:
      job.ProjectSlabRange(begin, end, 1, false);
      break;
    case PhaseKind::Leftovers:
      job.ProjectSlab(job.slabCount);
      break;
    case PhaseKind::SlabWave:
    case PhaseKind::SlabStep:
      for (std::int32_t item = begin; item < end; ++item) RunWave(phase, item);
      break;
    case PhaseKind::PlasticRestLengths:
      job.PlasticRestLengthRange(begin, end);
      break;
    case PhaseKind::Settle: {
      const float peak = job.SettleRange(begin, end, phase.measure);
      // Each chunk has its own entry, so workers do not compete for one shared maximum.
      if (phase.measure) stepChunkPeaks[chunk] = peak;
      break;
    }
    case PhaseKind::Output:
      scheduledWriteBack.ExecuteRange(begin, end);
      break;
  }
}

// A wave's chunks are its participants: whoever takes chunk n prefers the
// n-th run of slabs (so that a slab's data stays in one worker's cache from
// pass to pass) and helps with the others' once none of its own can go on,
// until every slab has made its passes. A pass starts only once it may: an
// even slab's pass k after pass k - 1 of its (odd) neighbours, an odd slab's
// pass k after pass k of its (even) neighbours, every pass after its own pass
// before. It is claimed first, so each runs once; a participant waits only
// while every pass not yet done is claimed by another or waits for one.
//
// A slab step counts a slab's prediction and its settling as passes too
// (before and after the constraint passes of each substep), under the same
// rule. A slab's constraint passes touch its slots and those of the slab
// above, its prediction and settling only its own, so the rule orders every
// two passes that touch the same slot: a prediction follows the settling of
// the substep before of both neighbours (the slab below reads this slab's
// slots for its rest lengths), the first constraint pass follows the
// prediction of the slab above, the settling the last constraint passes of
// both neighbours.
bool VEXA_DeformationIsland::WavePassReady(std::int32_t slab, std::int32_t done) const {
  const std::int32_t slabs = scheduledStep.slabCount;
  if (slabPasses[slab].value.load(std::memory_order_acquire) < done) return false;
  // An even slab waits for `done` passes of its neighbours, an odd one for one more. Slab 1 may
  // start its pass 2 once slabs 0 and 2 have made 3 passes, and slab 2 may start its pass 3 once
  // slabs 1 and 3 have made 3.
  const std::int32_t needed = done + (slab & 1);
  if (slab > 0 && slabPasses[slab - 1].value.load(std::memory_order_acquire) < needed) return false;
  return slab + 1 >= slabs || slabPasses[slab + 1].value.load(std::memory_order_acquire) >= needed;
}

void VEXA_DeformationIsland::RunWave(const StepPhase& phase, std::int32_t participant) {
  const std::int32_t slabs = scheduledStep.slabCount;
  const std::int32_t target = phase.passTarget;
  const std::int32_t participants = std::max(phase.end, 1);
  // Spreads the starting points evenly: with 8 slabs and 3 participants they are slabs 0, 2 and 5.
  const std::int32_t own = participant * slabs / participants;
  std::int32_t spin = 0;
  for (;;) {
    bool ran = false, finished = true;
    for (std::int32_t n = 0; n < slabs && !ran; ++n) {
      const std::int32_t slab = (own + n) % slabs;
      std::int32_t claimed = slabClaims[slab].value.load(std::memory_order_acquire);
      if (claimed >= target) {
        // A claimed pass may still be running elsewhere. The wave ends only when the passes are
        // done as well, because the next phase relies on their results.
        finished = finished && slabPasses[slab].value.load(std::memory_order_acquire) >= target;
        continue;
      }
      finished = false;
      if (!WavePassReady(slab, claimed)) continue;
      // Between the check and this exchange another participant may have claimed the pass. The
      // exchange then fails and the search moves on to the next slab.
      if (!slabClaims[slab].value.compare_exchange_strong(claimed, claimed + 1, std::memory_order_acq_rel)) continue;
      if (phase.kind == PhaseKind::SlabStep) {
        RunSlabStepPass(slab, claimed);
      } else {
        const std::int32_t pass = claimed - phase.passBase;
        // Even slabs project the anchors first from the substep's second pass on, as in Execute.
        // Prediction has already done the first anchor pass.
        scheduledStep.ProjectSlabRange(slab / 2, slab / 2 + 1, slab & 1, (slab & 1) == 0 && pass > 0);
      }
      // Published after the work, so a neighbour that sees the new count also sees the slots this
      // pass wrote.
      slabPasses[slab].value.fetch_add(1, std::memory_order_release);
      ran = true;
    }
    if (finished) return;
    if (ran) {
      spin = 0;
    } else if (spin++ < SPINS_BEFORE_YIELD) {
      CpuRelax();
    } else {
      std::this_thread::yield();
    }
  }
}

// Pass `pass` of a slab step's slab: per substep the prediction (with its
// constraints' lambdas and rest lengths), the constraint passes, then the
// plastic rest lengths of its constraints and the settling of its particles.
void VEXA_DeformationIsland::RunSlabStepPass(std::int32_t slab, std::int32_t pass) {
  IslandStepJob& job = scheduledStep;
  const std::int32_t perSubstep = job.iterations + 2;
  // With 4 iterations a substep has 6 passes, so pass 8 is local pass 2 of substep 1, which is
  // that substep's second constraint pass.
  const std::int32_t substep = pass / perSubstep, local = pass % perSubstep;
  const std::int32_t firstSlot = job.slabSlotStarts[slab], endSlot = job.slabSlotStarts[slab + 1];
  const std::int32_t firstSolve = job.slabBounds[3 * slab], endSolve = job.slabBounds[3 * slab + 2];
  if (local == 0) {
    job.PredictSlots(firstSlot, endSlot);
    job.PrepareConstraintRange(firstSolve, endSolve);
    // The lambdas of constraints left out of the layout, as the whole-island loop resets them.
    if (slab == job.slabCount - 1 && job.solveCount < job.constraintCount)
      std::fill(job.constraintLambdas + job.solveCount, job.constraintLambdas + job.constraintCount, 0.0f);
  } else if (local <= job.iterations) {
    job.ProjectSlabRange(slab / 2, slab / 2 + 1, slab & 1, (slab & 1) == 0 && local > 1);
  } else {
    // Uses slots of this slab and the one above. The pass order has already let both neighbours
    // finish their constraint passes of this substep, so these positions are final.
    if (job.PlasticityActive()) job.PlasticRestLengthRange(firstSolve, endSolve);
    const bool measure = substep == job.substeps - 1;
    const float peak = job.SettleSlots(firstSlot, endSlot, measure);
    // Indexed by slab, as PlanSharedStep set the count. Each slab makes this pass once, so an
    // entry has one writer.
    if (measure) stepChunkPeaks[slab] = peak;
  }
}

// On the completing thread once every chunk has run: the peak speed over the
// chunks' peaks (a maximum, so the same whatever the chunking).
void VEXA_DeformationIsland::CompleteSharedStep(void* context) {
  VEXA_DeformationIsland& island = *static_cast<VEXA_DeformationIsland*>(context);
  if (island.scheduledStep.results == nullptr) return;
  float peak = 0.0f;
  for (std::int32_t k = 0; k < island.measureChunkCount; ++k) peak = std::max(peak, island.stepChunkPeaks[k]);
  // FinishStep takes its speed from here, so it must not run before the handle has completed.
  island.scheduledStep.results[0] = peak;
}

platform::JobHandle VEXA_DeformationIsland::ScheduleWriteBack(platform::JobHandle dependency) {
  // With nothing to write, the dependency is handed back so the caller still waits for the earlier
  // work.
  if (!TryBuildWriteBackJob(scheduledWriteBack)) return dependency;
  return platform::Jobs::ScheduleParallelFor(
      vertexCount, WRITE_BACK_INNER_BATCH,
      [](void* context, int begin, int end) { static_cast<IslandWriteBackJob*>(context)->ExecuteRange(begin, end); },
      &scheduledWriteBack, nullptr, dependency);
}

// Closes a step on the island's side: marks the spatial hash as out of date, takes over the peak
// speed and puts the island to sleep when it has been slow or awake for long enough.
void VEXA_DeformationIsland::FinishStep(const SolveParams& solveParams) {
  if (!IsCreated()) return;
  ++positionsVersion;
  maxVelocity = stepResults[0];
  awakeAccumulator += solveParams.deltaTime;
  // The slow time has to be unbroken: one step at or above the sleep speed sets it back to 0. With
  // a settle time of 0 or less the island goes to sleep after its first step.
  settleAccumulator = maxVelocity < solveParams.sleepVelocity ? settleAccumulator + solveParams.deltaTime : 0.0f;
  if (settleAccumulator >= std::max(solveParams.settleTime, 0.0f) ||
      (!solveParams.suspendAwakeTimeout && awakeAccumulator >= std::max(solveParams.maxAwakeTime, 0.0f)))
    ForceSleep();
}

bool VEXA_DeformationIsland::Step(const SolveParams& solveParams) {
  IslandStepJob job;
  // Returns false when there is nothing to solve. FinishStep is then skipped, so the timers stand
  // still.
  if (!TryBuildStepJob(solveParams, job)) return false;
  job.Execute();
  FinishStep(solveParams);
  return true;
}

bool VEXA_DeformationIsland::TryBuildWriteBackJob(IslandWriteBackJob& job) {
  job = {};
  // An island without vertices has nothing to write, so the callers skip the pass.
  if (!IsCreated() || vertexCount <= 0) return false;
  job.positions = particlePositions.data();
  job.buildPositions = particleBuildPositions.data();
  job.vertexParticles = vertexParticles.data();
  job.vertexBuildPositions = vertexBuildPositions.data();
  job.output = vertexOutput.data();
  return true;
}

bool VEXA_DeformationIsland::WriteBack(std::span<Vector3> targetVerts) {
  // The target must have exactly the island's vertex count, since output entry i belongs to vertex
  // i.
  if (targetVerts.empty() || !IsCreated() || targetVerts.size() != static_cast<std::size_t>(vertexCount)) return false;
  IslandWriteBackJob job;
  if (!TryBuildWriteBackJob(job)) return false;
  job.ExecuteRange(0, vertexCount);
  std::copy(vertexOutput.begin(), vertexOutput.end(), targetVerts.begin());
  return true;
}

// Hands out the output of an earlier write-back without computing it again, so a scheduled one
// must have completed first.
bool VEXA_DeformationIsland::CopyWriteBackTo(std::span<Vector3> targetVerts) const {
  if (targetVerts.data() == nullptr || !IsCreated() || targetVerts.size() != static_cast<std::size_t>(vertexCount))
    return false;
  std::copy(vertexOutput.begin(), vertexOutput.end(), targetVerts.begin());
  return true;
}

// Starts both sleep timers afresh, so an island that was about to time out gets its full time
// again. A frozen island stays asleep.
void VEXA_DeformationIsland::Wake() {
  if (frozen) return;
  awake = true;
  settleAccumulator = 0.0f;
  awakeAccumulator = 0.0f;
}

void VEXA_DeformationIsland::ForceSleep() {
  awake = false;
  settleAccumulator = 0.0f;
  awakeAccumulator = 0.0f;
  maxVelocity = 0.0f;
  // Makes the previous positions equal to the current ones, which removes the implied velocity.
  // Otherwise the old motion would go on at the next wake.
  if (IsCreated()) std::copy(particlePositions.begin(), particlePositions.end(), particlePreviousPositions.begin());
}

// ---------------------------------------------------------------------------
// Impacts and the spatial hash

std::int32_t VEXA_DeformationIsland::HashCell(std::int32_t x, std::int32_t y, std::int32_t z) {
  return CellKey{x, y, z}.HashCode() & 0x7FFFFFFF;
}

std::int32_t VEXA_DeformationIsland::BucketOf(Vector3 position, float inverseCell, std::int32_t mask) {
  return HashCell(FloorToCell(position.x, inverseCell), FloorToCell(position.y, inverseCell),
                  FloorToCell(position.z, inverseCell)) &
         mask;
}

// A counting sort of the particles by bucket, with no allocation. The cell size must be above
// zero.
void VEXA_DeformationIsland::BuildSpatialHash(float cellSize) {
  if (!IsCreated()) return;
  const float inverseCell = 1.0f / cellSize;
  const std::int32_t mask = hashBucketCount - 1;
  std::fill(hashBucketCursors.begin(), hashBucketCursors.end(), 0);
  const std::size_t particles = static_cast<std::size_t>(particleCount);
  // The cursor array first holds the counts. It is overwritten with the start offsets before the
  // second pass uses it as write positions.
  for (std::size_t j = 0; j < particles; ++j)
    ++hashBucketCursors[static_cast<std::size_t>(BucketOf(particlePositions[j], inverseCell, mask))];
  std::int32_t running = 0;
  for (std::int32_t b = 0; b < hashBucketCount; ++b) {
    // Counts of 2, 0 and 3 give the starts 0, 2 and 2, and the closing entry is 5. An empty bucket
    // thus has equal start and end.
    hashBucketStarts[static_cast<std::size_t>(b)] = running;
    running += hashBucketCursors[static_cast<std::size_t>(b)];
  }
  hashBucketStarts[static_cast<std::size_t>(hashBucketCount)] = particleCount;
  std::copy(hashBucketStarts.begin(), hashBucketStarts.begin() + hashBucketCount, hashBucketCursors.begin());
  for (std::size_t j = 0; j < particles; ++j) {
    const std::size_t bucket = static_cast<std::size_t>(BucketOf(particlePositions[j], inverseCell, mask));
    hashParticleIndices[static_cast<std::size_t>(hashBucketCursors[bucket]++)] = static_cast<std::int32_t>(j);
  }
  hashCellSize = cellSize;
  hashBuilt = true;
  hashPositionsVersion = positionsVersion;
}

void VEXA_DeformationIsland::EnsureSpatialHash(float cellSize) {
  // The hash is reused for several impacts of the same radius between two moves of the particles.
  // Code that changes positions must raise positionsVersion, or impacts would search the old
  // places.
  if (hashBuilt && hashPositionsVersion == positionsVersion && hashCellSize == cellSize) return;
  BuildSpatialHash(cellSize);
}

std::int32_t VEXA_DeformationIsland::NextVisitStamp() {
  // Before the counter can overflow, the stamps are cleared and counting starts again at 1, so an
  // old stamp cannot match a new one.
  if (hashVisitCounter >= 2147483646) {
    std::fill(hashVisitStamps.begin(), hashVisitStamps.end(), 0);
    hashVisitCounter = 0;
  }
  return ++hashVisitCounter;
}

// Pushes the particles within the radius along the normal by changing their implied velocity, and
// wakes the island if it reached one. Returns false on unusable input or when no particle is in
// range.
bool VEXA_DeformationIsland::InjectImpact(Vector3 worldPoint, Vector3 worldNormal, float radius, float speed,
                                          float stepTime) {
  platform::MeshFilter* filter = meshFilter.get();
  if (!IsCreated() || filter == nullptr || !(stepTime > 0.0f) || !(speed > 0.0f) || !(radius > 0.0f) || frozen)
    return false;
  const platform::Transform& transform = filter->transform();
  const Vector3 p = transform.InverseTransformPoint(worldPoint);
  Vector3 n = transform.InverseTransformDirection(worldNormal);
  const float normalLength = n.magnitude();
  // A normal of almost no length gives no direction to push in.
  if (normalLength < MINIMUM_PROJECTION_LENGTH) return false;
  n = n / normalLength;

  // The cell size equals the radius, so the 27 cells around the hit hold every particle the impact
  // can reach.
  EnsureSpatialHash(radius);
  const std::int32_t stamp = NextVisitStamp();
  const float inverseCell = 1.0f / hashCellSize;
  const CellKey c = CellOf(p, inverseCell);
  const std::int32_t mask = hashBucketCount - 1;
  const float radiusSqr = radius * radius;
  bool reached = false;
  for (std::int32_t dx = -1; dx <= 1; ++dx)
    for (std::int32_t dy = -1; dy <= 1; ++dy)
      for (std::int32_t dz = -1; dz <= 1; ++dz) {
        const std::size_t bucket = static_cast<std::size_t>(HashCell(c.x + dx, c.y + dy, c.z + dz) & mask);
        const std::int32_t end = hashBucketStarts[bucket + 1];
        for (std::int32_t slot = hashBucketStarts[bucket]; slot < end; ++slot) {
          const std::size_t j = static_cast<std::size_t>(hashParticleIndices[static_cast<std::size_t>(slot)]);
          // Two of the 27 cells can fall into the same bucket. Without the stamp, its particles
          // would be pushed twice.
          if (hashVisitStamps[j] == stamp) continue;
          hashVisitStamps[j] = stamp;
          const float distanceSqr = (particlePositions[j] - p).sqrMagnitude();
          // Buckets also hold particles of distant cells with the same hash, so the real distance
          // decides.
          if (distanceSqr > radiusSqr) continue;
          const float t = 1.0f - std::sqrt(distanceSqr) / radius;
          // A smooth falloff: 1 at the centre, 0.5 at half the radius and 0 at its edge, with no
          // step in the dent's outline.
          const float w = t * t * (3.0f - 2.0f * t);
          // Moving the previous position back adds speed without moving the particle itself. At
          // half the radius, with speed 2 and a step time of 0.01, it moves back 0.01. The
          // positions stay as they are, so the hash remains valid.
          particlePreviousPositions[j] -= n * w * speed * stepTime;
          reached = true;
        }
      }
  if (!reached) return false;
  awake = true;
  settleAccumulator = 0.0f;
  awakeAccumulator = 0.0f;
  return true;
}

// ---------------------------------------------------------------------------
// Repair, freezing, rebinding and freeing

void VEXA_DeformationIsland::SetRestLengthsFrom(const NativeArray<Vector3>& positions) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(constraintCount); ++k) {
    const ConstraintPair pair = constraintPairs[k];
    constraintRestLengths[k] = (positions[static_cast<std::size_t>(pair.particleA)] -
                                positions[static_cast<std::size_t>(pair.particleB)])
                                   .magnitude();
  }
}

// Sets the anchors and rest lengths to the undamaged shape and wakes the island, so the solver
// draws the dents out over the following steps.
void VEXA_DeformationIsland::BeginRepair() {
  if (!IsCreated() || frozen) return;
  // A second call during a repair keeps the first snapshot, so RestoreRepairSnapshot goes back to
  // the state before the repair and not to a half-repaired one.
  if (!hasRepairSnapshot) {
    std::copy(particleAnchors.begin(), particleAnchors.end(), anchorSnapshot.begin());
    std::copy(particlePositions.begin(), particlePositions.end(), positionSnapshot.begin());
    std::copy(constraintRestLengths.begin(), constraintRestLengths.end(), restLengthSnapshot.begin());
    hasRepairSnapshot = true;
  }
  std::copy(particleAuthored.begin(), particleAuthored.end(), particleAnchors.begin());
  SetRestLengthsFrom(particleAuthored);
  Wake();
}

bool VEXA_DeformationIsland::RestoreRepairSnapshot() {
  if (!IsCreated() || !hasRepairSnapshot) return false;
  std::copy(anchorSnapshot.begin(), anchorSnapshot.end(), particleAnchors.begin());
  std::copy(positionSnapshot.begin(), positionSnapshot.end(), particlePositions.begin());
  std::copy(restLengthSnapshot.begin(), restLengthSnapshot.end(), constraintRestLengths.begin());
  hasRepairSnapshot = false;
  ++positionsVersion;
  // Comes after the positions are restored, because it copies them into the previous positions.
  ForceSleep();
  return true;
}

// Repairs at once instead of through the solver. The snapshot is dropped, so this cannot be undone
// with RestoreRepairSnapshot.
bool VEXA_DeformationIsland::SnapToAuthored() {
  if (!IsCreated() || frozen) return false;
  std::copy(particleAuthored.begin(), particleAuthored.end(), particlePositions.begin());
  std::copy(particleAuthored.begin(), particleAuthored.end(), particlePreviousPositions.begin());
  std::copy(particleAuthored.begin(), particleAuthored.end(), particleAnchors.begin());
  SetRestLengthsFrom(particleAuthored);
  hasRepairSnapshot = false;
  ++positionsVersion;
  ForceSleep();
  return true;
}

void VEXA_DeformationIsland::Freeze() {
  // Without the snapshot, RestoreRepairSnapshot can no longer change a frozen island.
  hasRepairSnapshot = false;
  frozen = true;
  ForceSleep();
}

void VEXA_DeformationIsland::SeedParticlesFromVertices(std::span<const Vector3> verts, std::span<std::int32_t> counts,
                                                       std::span<Vector3> destination) const {
  CentroidsInto(verts, std::span<const std::int32_t>(vertexParticles.data(), vertexParticles.Length()), counts,
                destination);
}

// Takes over a loaded damage state for the same mesh. The vertex mapping, the constraints and
// their slabs are kept, so only the positions and what derives from them are recomputed.
bool VEXA_DeformationIsland::RebindToLoadedState(std::span<const Vector3> authoredVerts,
                                                 std::span<const Vector3> currentVerts) {
  if (!IsCreated() || authoredVerts.data() == nullptr || currentVerts.data() == nullptr ||
      authoredVerts.size() != static_cast<std::size_t>(vertexCount) || currentVerts.size() != authoredVerts.size())
    return false;
  // Scratch space shared by both centroid passes, which clear it before they count.
  std::vector<std::int32_t> counts(static_cast<std::size_t>(std::max(1, particleCount)), 0);
  SeedParticlesFromVertices(authoredVerts, counts, View(particleAuthored));
  SeedParticlesFromVertices(currentVerts, counts, View(particlePositions));
  std::copy(particlePositions.begin(), particlePositions.end(), particlePreviousPositions.begin());
  std::copy(particlePositions.begin(), particlePositions.end(), particleAnchors.begin());
  // The build positions of particles and vertices must change together. WriteBack adds the
  // difference between them, and with both reset an unmoved island gives back exactly
  // `currentVerts`.
  std::copy(particlePositions.begin(), particlePositions.end(), particleBuildPositions.begin());
  std::copy(currentVerts.begin(), currentVerts.end(), vertexBuildPositions.begin());
  // The loaded shape becomes the rest shape, so the island does not spring back when it wakes.
  SetRestLengthsFrom(particlePositions);
  hasRepairSnapshot = false;
  hashBuilt = false;
  ++positionsVersion;
  ForceSleep();
  return true;
}

// True when no particle lies farther than the tolerance from its undamaged place, and also for an
// island that has no particles.
bool VEXA_DeformationIsland::IsWithinAuthored(float tolerance) const {
  if (!IsCreated() || particleCount <= 0) return true;
  const float toleranceSqr = tolerance * tolerance;
  for (std::size_t i = 0; i < static_cast<std::size_t>(particleCount); ++i)
    if ((particlePositions[i] - particleAuthored[i]).sqrMagnitude() > toleranceSqr) return false;
  return true;
}

// The largest particle displacement, 0 for an island without particles.
float VEXA_DeformationIsland::MaxDisplacementFromAuthored() const {
  if (!IsCreated() || particleCount <= 0) return 0.0f;
  float largest = 0.0f;
  for (std::int32_t i = 0; i < particleCount; ++i)
    largest = std::max(largest, Vector3::Distance(particlePositions[static_cast<std::size_t>(i)],
                                                  particleAuthored[static_cast<std::size_t>(i)]));
  return largest;
}

void VEXA_DeformationIsland::Dispose() {
  ForEachBuffer([](auto& buffer) { SafeDispose(buffer); });
  // Swapping with an empty array gives the memory back, which clear() would not do.
  ForEachSolveLayoutArray([](auto& array) { std::decay_t<decltype(array)>().swap(array); });
  slabCount = 0;
  awake = false;
  maxVelocity = 0.0f;
  estimatedBytes = 0;
  hashBuilt = false;
  hashBucketCount = 0;
  hasRepairSnapshot = false;
  hashCellSize = 0.0f;
  // A fresh start for the version check, next to the cleared hashBuilt flag, so no old hash counts
  // as current.
  hashPositionsVersion = -1;
  settleAccumulator = 0.0f;
  awakeAccumulator = 0.0f;
}

}  // namespace QuorvaneGames
