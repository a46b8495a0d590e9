#pragma once
// MeshCollider: a collider cooked from a Mesh. Convex: the convex hull of the
// vertices (its surface is the hull itself, not grown by a margin), usable on
// dynamic bodies. Not convex: the triangles as they are, meant to be touched
// from their front side (bodies slide over the edges neighbouring triangles
// share without bumping); rays and casts only hit their front faces. A dynamic body ignores
// a non-convex mesh collider (logged). The mesh is copied when the shape is
// cooked at the next sync after SetSharedMesh or SetConvex; later edits of the
// mesh need SetSharedMesh again.

#include "vexa/platform/physics/collider.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/scene/ref.h"

namespace platform {

// Cooking options of a mesh collider, as bit flags (kept for copies of the
// collider; the world cooks every mesh the same way).
enum class MeshColliderCookingOptions : int {
  None = 0,
  CookForFasterSimulation = 2,
  EnableMeshCleaning = 4,
  WeldColocatedVertices = 8,
  UseFastMidphase = 16,
  Default = CookForFasterSimulation | EnableMeshCleaning | WeldColocatedVertices | UseFastMidphase,
};

class MeshCollider final : public Collider {
  PLATFORM_TYPE(MeshCollider, Collider, "platform.MeshCollider", 0)

 public:
  MeshCollider() = default;
  MeshCollider(const MeshCollider&) = default;

  Mesh* sharedMesh() const { return mesh_.get(); }
  void SetSharedMesh(Mesh* mesh);
  bool convex() const { return convex_; }
  void SetConvex(bool value);
  MeshColliderCookingOptions cookingOptions() const { return cookingOptions_; }
  void SetCookingOptions(MeshColliderCookingOptions options) { cookingOptions_ = options; }

 private:
  Ref<Mesh> mesh_;
  bool convex_ = false;
  MeshColliderCookingOptions cookingOptions_ = MeshColliderCookingOptions::Default;
};

}  // namespace platform
