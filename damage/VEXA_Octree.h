#pragma once
// VEXA_Octree: the undamaged vertices of one body mesh in an octree over the
// mesh's local bounds, for the nearest-vertex test that decides whether an
// impact reaches the mesh. Leaves hold up to `maxVerticesPerNode` vertices
// and split (into eight equal boxes) until `maxDepth`; a leaf at the depth
// limit keeps whatever reaches it.

#include <array>
#include <memory>
#include <vector>

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class MeshFilter;
}

namespace QuorvaneGames {

class VEXA_OctreeNode {
 public:
  platform::Ref<platform::MeshFilter> meshFilter;  // the mesh holder; set on the root only
  platform::Bounds bounds;                          // box in the mesh's local frame, m
  std::vector<platform::Vector3> vertices;          // mesh-local, m; only leaves hold any
  std::unique_ptr<std::array<VEXA_OctreeNode, 8>> children;  // exactly eight, or none

  bool IsLeaf() const { return children == nullptr; }
};

class VEXA_Octree {
 public:
  // An empty tree whose root box is the mesh's local bounds (an empty box
  // without a mesh).
  explicit VEXA_Octree(platform::MeshFilter* meshFilter);

  VEXA_OctreeNode root;
  int maxDepth = 20;
  int maxVerticesPerNode = 5000;

  void Insert(platform::Vector3 vertex);
  // The stored vertex nearest to `point` (the first of equals in child and
  // insertion order); the zero vector when the tree is empty.
  platform::Vector3 FindNearestVertex(platform::Vector3 point) const;

  // Deepest level that holds a leaf, and the number of leaves (for tests).
  int Depth() const;
  int LeafCount() const;

 private:
  void Insert(VEXA_OctreeNode& node, platform::Vector3 vertex, int depth);
  static void Subdivide(VEXA_OctreeNode& node);
  static void FindNearest(const VEXA_OctreeNode& node, platform::Vector3 point, platform::Vector3& best,
                          float& bestSqr);
};

}  // namespace QuorvaneGames
