/*
 * Dents a skinned mesh by moving the vertices of a private copy that its renderer shows instead of
 * the authored mesh. The working vertices hold the dented base shape and are written to the copy
 * after each change, while the authored ones stay untouched as the reference for the limit and for
 * repair. Dents, repairs and the hand-back of the authored mesh happen only while the renderer
 * still shows that copy. The owner must call Dispose to destroy the two created meshes.
 */
#include "vexa/damage/VEXA_SkinnedVertexDamage.h"

#include <cmath>
#include <limits>

#include "vexa/platform/app/application.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Bounds;
using platform::Matrix4x4;
using platform::Mesh;
using platform::Vector3;

namespace {


// Normalised, or the zero vector for a length of 0.00001 or less.
Vector3 NormalizedOrZero(const Vector3& v) {
  // The cut-off avoids dividing by a length near zero. Dent refuses normals shorter than 0.001, so
  // its push direction never collapses to zero here.
  const float length = v.magnitude();
  return length > 0.00001f ? v / length : Vector3::zero();
}

}  // namespace

// Both checks run before anything is stored or created, so a throw leaves the renderer as it was.
VEXA_SkinnedVertexDamage::VEXA_SkinnedVertexDamage(platform::SkinnedMeshRenderer* target) {
  Mesh* authored = target != nullptr ? target->sharedMesh() : nullptr;
  if (authored == nullptr || !authored->isReadable())
    throw VEXA_ArgumentError("A readable skinned mesh is required.", "target");
  // Dent maps vertices to the world with the renderer's transform alone, which would misplace
  // vertices that follow bones.
  if (!target->bones.empty() || !authored->bindposes().empty())
    throw VEXA_ArgumentError("The vertex-damage pilot supports meshes without bones.", "target");

  renderer_ = target;
  source_ = authored;
  originalBounds_ = target->localBounds;
  originalVertices_ = authored->vertices();
  originalNormals_ = authored->normals();
  vertices_ = originalVertices_;
  posedVertices_.reserve(originalVertices_.size());

  // Working on a copy leaves the authored mesh, and other renderers that show it, undented.
  Mesh* copy = Mesh::CreateCopy(*authored, authored->name() + " (Runtime Vertex Damage)");
  copy->MarkDynamic();
  copy->RecalculateBounds();
  mesh_ = copy;
  posedMesh_ = Mesh::CreateEmpty(authored->name() + " (Posed)");
  target->SetSharedMesh(copy);
}

VEXA_SkinnedVertexDamage::~VEXA_SkinnedVertexDamage() = default;

bool VEXA_SkinnedVertexDamage::StillShowing() const {
  const platform::SkinnedMeshRenderer* target = renderer_.get();
  return target != nullptr && mesh_ && target->sharedMesh() == mesh_.get();
}

// Takes the longest delta over all frames whatever the weight, a deliberately generous bound.
// Infinity makes Dent skip its early distance test instead of trusting a bound that may be too
// small.
float VEXA_SkinnedVertexDamage::ShapeReach(int shape, float weight) {
  Mesh* copy = mesh_.get();
  const int frames = copy->GetBlendShapeFrameCount(shape);
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (weight < 0.0f || frames <= 0 || weight > copy->GetBlendShapeFrameWeight(shape, frames - 1)) return kInfinity;
  // Built once for all shapes. Dents move base vertices only, so the deltas and this table stay
  // valid.
  if (!shapeReachBuilt_) {
    shapeReachBuilt_ = true;
    shapeReach_.assign(static_cast<std::size_t>(copy->blendShapeCount()), 0.0f);
    for (std::size_t s = 0; s < copy->blendShapes().size(); ++s)
      for (const platform::BlendShapeFrame& frame : copy->blendShapes()[s].frames)
        for (const Vector3& delta : frame.deltaVertices)
          shapeReach_[s] = std::max(shapeReach_[s], delta.magnitude());
  }
  return static_cast<std::size_t>(shape) < shapeReach_.size() ? shapeReach_[static_cast<std::size_t>(shape)]
                                                               : kInfinity;
}

bool VEXA_SkinnedVertexDamage::Dent(Vector3 point, Vector3 normal, float amount, float radius, float limit,
                                    bool recalculateNormals) {
  if (!StillShowing()) return false;
  platform::SkinnedMeshRenderer& target = *renderer_.get();
  if (!target.enabled() || !target.gameObject().activeInHierarchy()) return false;
  // NaN would slip through the comparisons below and end up stored in the vertices for good.
  if (!platform::IsFinite(point) || !platform::IsFinite(normal) || !std::isfinite(amount) || !std::isfinite(radius) || !std::isfinite(limit))
    return false;
  if (radius <= 0.0f || amount <= 0.0f || normal.sqrMagnitude() < 0.000001f) return false;

  Mesh& copy = *mesh_.get();
  const Matrix4x4 toWorld = target.transform().localToWorldMatrix();

  // How far the blend shapes can carry a vertex off its base position.
  float reach = 0.0f;
  bool posed = false;
  for (int s = 0; s < copy.blendShapeCount(); ++s) {
    const float weight = target.GetBlendShapeWeight(s);
    if (weight == 0.0f) continue;
    // Offsets of several shapes can add up, so the reaches are summed: 0.1 and 0.05 give 0.15. One
    // infinite reach makes the whole sum infinite.
    reach += ShapeReach(s, weight);
    posed = true;
  }

  // A hit far from the (posed) body returns before any vertex is touched.
  if (std::isfinite(reach)) {
    const Bounds local = copy.bounds();
    const Vector3 e = local.extents() + Vector3(reach, reach, reach);
    const Vector3 centre = toWorld.MultiplyPoint3x4(local.center());
    Vector3 half;
    // Summing absolute matrix entries gives a world box that encloses the turned and scaled local
    // box. A quarter turn about the vertical axis takes half sizes (1, 2, 3) to (3, 2, 1).
    for (int row = 0; row < 3; ++row) {
      const float h = std::fabs(toWorld(row, 0)) * e.x + std::fabs(toWorld(row, 1)) * e.y +
                      std::fabs(toWorld(row, 2)) * e.z;
      if (row == 0) half.x = h;
      if (row == 1) half.y = h;
      if (row == 2) half.z = h;
    }
    Bounds world(centre, half * 2.0f);
    if (world.SqrDistance(point) >= radius * radius) return false;
  }

  // The posed shape in the renderer's local space, before its transform: the
  // transform below applies the object's scale once.
  if (posed) {
    Mesh& baked = *posedMesh_.get();
    target.BakeMesh(baked, false);
    const std::vector<Vector3>& posedList = baked.vertices();
    // Posed and base vertices are paired by index, so differing counts cannot be used.
    if (posedList.size() != vertices_.size()) return false;
    posedVertices_.assign(posedList.begin(), posedList.end());
  }

  const Matrix4x4 worldToLocal = target.transform().worldToLocalMatrix();
  // Scaled in world space first, then taken to local space, so the amount stays in metres on a
  // scaled object.
  const Vector3 push = worldToLocal.MultiplyVector(NormalizedOrZero(normal) * amount);
  const float radiusSq = radius * radius;
  bool moved = false;
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    // The distance is measured from the posed vertex, but the base vertex is the one moved.
    const Vector3 p = posed ? posedVertices_[i] : vertices_[i];
    const Vector3 w = toWorld.MultiplyPoint3x4(p);
    const float d2 = (w - point).sqrMagnitude();
    if (d2 >= radiusSq) continue;
    // With a radius of 0.5 and a distance of 0.2 the falloff is 0.6, so an amount of 0.1 moves the
    // vertex 0.06.
    const float falloff = 1.0f - std::sqrt(d2) / radius;
    Vector3 c = vertices_[i] + push * falloff;
    if (limit > 0.0f) {
      // The total offset from the authored position is limited, not the single push, so repeated
      // dents cannot add up beyond it. With a limit of 0.2, an offset of 0.3 is shortened to 0.2
      // in the same direction.
      const Vector3 offset = toWorld.MultiplyVector(c - originalVertices_[i]);
      if (offset.sqrMagnitude() > limit * limit)
        c = originalVertices_[i] + worldToLocal.MultiplyVector(NormalizedOrZero(offset) * limit);
    }
    // Moves under about a millionth of a local unit are dropped, so hitting a spot already at its
    // limit does not rewrite the mesh.
    if ((c - vertices_[i]).sqrMagnitude() >= 1e-12f) {
      vertices_[i] = c;
      moved = true;
    }
  }
  if (!moved) return false;

  copy.WriteVertices(vertices_);
  if (recalculateNormals) copy.RecalculateNormals();
  // The next call's early distance test reads these bounds, so they must cover the vertices just
  // moved.
  copy.RecalculateBounds();
  // A dent grows the drawing bounds, never shrinks them.
  Bounds drawn = originalBounds_;
  drawn.Encapsulate(copy.bounds());
  target.localBounds = drawn;
  return true;
}

// The working vertices are reset along with the mesh, since the next dent builds on them. Normals
// are restored from the stored list, because recalculating could differ from the authored ones.
void VEXA_SkinnedVertexDamage::Repair() {
  if (!StillShowing()) return;
  Mesh& copy = *mesh_.get();
  vertices_ = originalVertices_;
  copy.WriteVertices(vertices_);
  copy.WriteNormals(originalNormals_);
  copy.RecalculateBounds();
  renderer_.get()->localBounds = originalBounds_;
}

void VEXA_SkinnedVertexDamage::Release(platform::Ref<Mesh>& mesh) {
  Mesh* m = mesh.get();
  // Clearing the reference first makes a second call find nothing to destroy.
  mesh = platform::Ref<Mesh>();
  if (m == nullptr) return;
  if (platform::Application::isPlaying())
    platform::Destroy(m);
  else
    platform::DestroyImmediate(m);
}

void VEXA_SkinnedVertexDamage::Dispose() {
  // The authored mesh goes back before the copy is destroyed, so the renderer is not left with a
  // dead mesh. A mesh set by other code in the meantime is kept.
  if (StillShowing()) {
    platform::SkinnedMeshRenderer& target = *renderer_.get();
    target.SetSharedMesh(source_.get());
    target.localBounds = originalBounds_;
  }
  Release(mesh_);
  Release(posedMesh_);
}

}  // namespace QuorvaneGames
