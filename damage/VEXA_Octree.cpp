/*
 * Sorts mesh vertices into nested boxes so that a nearest-vertex query can skip boxes no nearer
 * than the best match so far. The constructor only sets the root box; vertices come in one by one
 * through Insert, which descends to a leaf and splits it when it overfills. The two limits are
 * read during insertion, so changing them later does not reshape existing nodes.
 */
#include "vexa/damage/VEXA_Octree.h"

#include <algorithm>
#include <limits>

#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"

namespace QuorvaneGames {

using platform::Vector3;

VEXA_Octree::VEXA_Octree(platform::MeshFilter* meshFilter) {
  root.meshFilter = platform::Ref<platform::MeshFilter>(meshFilter);
  const platform::Mesh* mesh = meshFilter != nullptr ? meshFilter->sharedMesh() : nullptr;
  if (mesh != nullptr) root.bounds = mesh->bounds();
}

void VEXA_Octree::Insert(Vector3 vertex) { Insert(root, vertex, 0); }

void VEXA_Octree::Insert(VEXA_OctreeNode& node, Vector3 vertex, int depth) {
  if (node.IsLeaf()) {
    node.vertices.push_back(vertex);
    // With the default limit the 5001st vertex causes a split. The depth limit ends the recursion
    // for vertices that no split can separate, such as many copies of one point.
    if (static_cast<int>(node.vertices.size()) <= maxVerticesPerNode || depth >= maxDepth) return;
    Subdivide(node);
    std::vector<Vector3> moved;
    // The node has children now, so its vertices are taken out and inserted again at the same
    // depth; each call then takes the branch below and passes them one level down.
    moved.swap(node.vertices);
    for (const Vector3& v : moved) Insert(node, v, depth);
    return;
  }
  std::array<VEXA_OctreeNode, 8>& children = *node.children;
  // The first child that contains the vertex takes it, so a point on a shared face is stored once.
  for (VEXA_OctreeNode& child : children)
    if (child.bounds.Contains(vertex)) {
      Insert(child, vertex, depth + 1);
      return;
    }
  // Outside every child (a vertex outside the root box): the nearest child takes it.
  std::size_t nearest = 0;
  float nearestSqr = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const float d = children[i].bounds.SqrDistance(vertex);
    if (d < nearestSqr) {
      nearestSqr = d;
      nearest = i;
    }
  }
  Insert(children[nearest], vertex, depth + 1);
}

void VEXA_Octree::Subdivide(VEXA_OctreeNode& node) {
  node.children = std::make_unique<std::array<VEXA_OctreeNode, 8>>();
  const Vector3 size = node.bounds.size();
  const Vector3 quarter = size * 0.25f;
  const Vector3 center = node.bounds.center();
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the index choose the side on x, y and z: child 5 lies at +x, -y, +z. For
    // a box 8 wide the centres are offset by 2 and each child is 4 wide, so together they fill the
    // parent.
    const Vector3 offset((i & 1) != 0 ? quarter.x : -quarter.x, (i & 2) != 0 ? quarter.y : -quarter.y,
                         (i & 4) != 0 ? quarter.z : -quarter.z);
    (*node.children)[static_cast<std::size_t>(i)].bounds = platform::Bounds(center + offset, size * 0.5f);
  }
}

Vector3 VEXA_Octree::FindNearestVertex(Vector3 point) const {
  Vector3 best = Vector3::zero();
  // Starting at infinity lets the first vertex found replace the zero vector.
  float bestSqr = std::numeric_limits<float>::infinity();
  FindNearest(root, point, best, bestSqr);
  return best;
}

void VEXA_Octree::FindNearest(const VEXA_OctreeNode& node, Vector3 point, Vector3& best, float& bestSqr) {
  if (node.IsLeaf()) {
    for (const Vector3& v : node.vertices) {
      const float d = (v - point).sqrMagnitude();
      // The strict comparison keeps the earlier of two equally near vertices.
      if (d < bestSqr) {
        bestSqr = d;
        best = v;
      }
    }
    return;
  }
  // The best distance is shared across the recursion, so a close match in one child rules out
  // later ones: with a best of 4, a box at squared distance 9 is not entered.
  for (const VEXA_OctreeNode& child : *node.children)
    if (child.bounds.SqrDistance(point) < bestSqr) FindNearest(child, point, best, bestSqr);
}

namespace {
// Adds to the caller's counters, which must start at 0. Empty leaves count too: an unsplit tree
// has depth 0 and one leaf, and a single split at the root gives depth 1 and eight leaves.
void Measure(const VEXA_OctreeNode& node, int depth, int& deepest, int& leaves) {
  if (node.IsLeaf()) {
    deepest = std::max(deepest, depth);
    ++leaves;
    return;
  }
  for (const VEXA_OctreeNode& child : *node.children) Measure(child, depth + 1, deepest, leaves);
}
}  // namespace

int VEXA_Octree::Depth() const {
  int deepest = 0, leaves = 0;
  Measure(root, 0, deepest, leaves);
  return deepest;
}

int VEXA_Octree::LeafCount() const {
  int deepest = 0, leaves = 0;
  Measure(root, 0, deepest, leaves);
  return leaves;
}

}  // namespace QuorvaneGames
