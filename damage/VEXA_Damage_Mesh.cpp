// VEXA_Damage, direct mesh deformation: the dent of the body meshes at an
// impact, the octree gate, the normal recomputation with its seam groups, and
// the nearest-vertex queries offered to scripts.

#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/damage/VEXA_Octree.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

using platform::Vector3;

namespace {

// The unit vector of v, zero when v is 1e-5 long or shorter.
Vector3 UnitOrZero(Vector3 v) {
  const float length = v.magnitude();
  return length > 1e-5f ? v / length : Vector3::zero();
}

// The vertex of `vertices` nearest to `point` (first of equals); zero when empty.
Vector3 Nearest(const std::vector<Vector3>& vertices, Vector3 point) {
  // Starting from infinity lets the first vertex win with any finite distance, and the strict
  // comparison below keeps the earlier of two equally near vertices.
  Vector3 best = Vector3::zero();
  float bestSqr = std::numeric_limits<float>::infinity();
  for (const Vector3& v : vertices) {
    const float d = (v - point).sqrMagnitude();
    if (d < bestSqr) {
      bestSqr = d;
      best = v;
    }
  }
  return best;
}

}  // namespace

// Dents the meshes around contactPointWorld, which must be set before the call together with
// contactNormalWorld. If the solver owns the meshes, it gets the whole impact and nothing here is
// changed. Otherwise only damagedMeshData is edited and the mesh is flagged in meshDirty; the
// render mesh itself is not written here.
void VEXA_Damage::DamageMesh(float impulse) {
  VEXA_CarController* car = CarController();
  if (car == nullptr || !initialized || meshFilters.empty()) return;
  if (originalMeshData.empty()) CheckMeshData();

  if (SolverOwnsMeshes()) {
    car->DeformationSolver()->InjectImpact(contactPointWorld, contactNormalWorld, deformationMultiplier * impulse);
    return;
  }

  // Legacy: from the contact toward the root's origin, in root axes.
  const Vector3 legacyDirection = -UnitOrZero(car->transform().InverseTransformPoint(contactPointWorld));
  // The slots start out null, and each tree is built when its mesh is first reached, so the cost
  // falls on the first impact and not on set-up.
  if (octrees->empty()) octrees->resize(meshFilters.size());

  const float radius = deformationRadius;
  const float radiusSqr = radius * radius;
  const float depth = deformationMultiplier / 10.0f;
  // The four arrays are matched by index, so the loop stops at the shortest and every index is
  // valid in all of them.
  const std::size_t count =
      std::min({meshFilters.size(), originalMeshData.size(), damagedMeshData.size(), octrees->size()});
  for (std::size_t i = 0; i < count; ++i) {
    platform::MeshFilter* filter = meshFilters[i].get();
    if (filter == nullptr || filter->sharedMesh() == nullptr || !filter->gameObject().activeSelf()) continue;
    std::unique_ptr<VEXA_Octree>& octree = (*octrees)[i];
    // The tree holds the original vertices and is not updated as dents grow. The gate below
    // therefore measures the distance to the undamaged shape, while the vertex loop measures it to
    // the damaged one.
    if (octree == nullptr) {
      octree = std::make_unique<VEXA_Octree>(filter);
      for (const Vector3& v : originalMeshData[i].meshVerts) octree->Insert(v);
    }
    const platform::Transform& frame = filter->transform();
    const Vector3 p = frame.InverseTransformPoint(contactPointWorld);
    const Vector3 d = deformationDirectionMode == DeformationDirectionMode::Corrected
                          ? frame.InverseTransformDirection(contactNormalWorld)
                          : legacyDirection;
    const Vector3 q = octree->FindNearestVertex(p);
    if ((q - p).sqrMagnitude() > radiusSqr) continue;  // no undamaged vertex within reach
    if (i < meshDirty.size()) meshDirty[i] = true;

    std::vector<Vector3>& damaged = damagedMeshData[i].meshVerts;
    const std::vector<Vector3>& original = originalMeshData[i].meshVerts;
    const std::size_t vertices = std::min(damaged.size(), original.size());
    for (std::size_t j = 0; j < vertices; ++j) {
      Vector3& v = damaged[j];
      const float distanceSqr = (p - v).sqrMagnitude();
      if (distanceSqr > radiusSqr) continue;
      // The push fades linearly from the contact to the edge. With radius 0.5, a vertex 0.25 away
      // gets a falloff of 0.5; with impulse 2 and deformationMultiplier 1 (depth 0.1) it moves 0.5
      // * 2 * 0.1 = 0.1 along d.
      const float falloff = 1.0f - platform::Mathf::Clamp(std::sqrt(distanceSqr) / radius, 0.0f, 1.0f);
      v = v + d * (falloff * impulse) * depth;
      // Limits the total offset from the original vertex over all impacts, not the step of this
      // one. With maximumDamage 0.5, a vertex pushed to an offset of 0.8 is put back to 0.5 in the
      // same direction. Zero or a negative value turns the limit off.
      if (maximumDamage > 0.0f) {
        const Vector3 offset = v - original[j];
        if (offset.sqrMagnitude() > maximumDamage * maximumDamage)
          v = original[j] + UnitOrZero(offset) * maximumDamage;
      }
    }
  }
}

Vector3 VEXA_Damage::NearestVertexWithOctree(int meshIndex, platform::MeshFilter* /*meshFilter*/,
                                             Vector3 contactPoint) {
  // No tree is built here, so a mesh without one gives the warning and zero. The trees hold
  // mesh-local vertices and the point is passed on unchanged, so it must be in that mesh's local
  // space.
  if (meshIndex < 0 || static_cast<std::size_t>(meshIndex) >= octrees->size() ||
      (*octrees)[static_cast<std::size_t>(meshIndex)] == nullptr) {
    platform::Debug::LogWarning("Invalid Octree or mesh index.", this);
    return Vector3::zero();
  }
  return (*octrees)[static_cast<std::size_t>(meshIndex)]->FindNearestVertex(contactPoint);
}

// ---------------------------------------------------------------------------
// Seam groups and normals

void VEXA_Damage::BuildAllSeamNormalGroups() {
  if (meshFilters.empty() || !originalMeshData || authoredNormals.empty()) return;
  // The list gets one entry per mesh filter even where no groups follow. It is then no longer
  // empty, which keeps RecalculateMeshNormals from building the groups again on each call.
  seamNormalGroups.assign(meshFilters.size(), {});
  for (std::size_t i = 0; i < meshFilters.size(); ++i) {
    if (i >= authoredNormals.size() || i >= originalMeshData.size() || authoredNormals[i].empty()) continue;
    seamNormalGroups[i] = BuildSeamNormalGroups(originalMeshData[i].meshVerts, authoredNormals[i]);
  }
}

// Finds vertices that share a position and had nearly the same authored normal, such as the two
// sides of a texture seam. Of three vertices at one point with normals up, up and right, the first
// two form a group if up and right agree less than SEAM_NORMAL_AGREEMENT; the third stays alone
// and is dropped, which keeps the hard edge.
std::vector<std::vector<int>> VEXA_Damage::BuildSeamNormalGroups(const std::vector<Vector3>& verts,
                                                                 const std::vector<Vector3>& normals) {
  std::vector<std::vector<int>> result;
  if (verts.empty() || verts.size() != normals.size()) return result;
  // Buckets of exactly equal positions, in the order positions first occur.
  std::map<std::tuple<float, float, float>, std::size_t> bucketOf;
  std::vector<std::vector<int>> buckets;
  for (std::size_t i = 0; i < verts.size(); ++i) {
    const auto key = std::make_tuple(verts[i].x, verts[i].y, verts[i].z);
    // buckets.size() is the index the next bucket will get, so a new position is mapped to the
    // bucket appended right after. A known position keeps its earlier index.
    auto [at, added] = bucketOf.try_emplace(key, buckets.size());
    if (added) buckets.emplace_back();
    buckets[at->second].push_back(static_cast<int>(i));
  }
  for (const std::vector<int>& bucket : buckets) {
    if (bucket.size() < 2) continue;
    std::vector<std::vector<int>> groups;
    for (int index : bucket) {
      const Vector3 n = normals[static_cast<std::size_t>(index)];
      bool joined = false;
      // A vertex is compared with the first member of each group only and joins the first group
      // that fits, so the result depends on vertex order.
      for (std::vector<int>& group : groups)
        if (Vector3::Dot(normals[static_cast<std::size_t>(group.front())], n) >= SEAM_NORMAL_AGREEMENT) {
          group.push_back(index);
          joined = true;
          break;
        }
      if (!joined) groups.push_back({index});
    }
    for (std::vector<int>& group : groups)
      if (group.size() >= 2) result.push_back(std::move(group));
  }
  return result;
}

// Recomputes all normals, welds the seams, then brings back the authored normals where the surface
// has hardly moved. Each early return leaves the plainly recomputed normals in place.
void VEXA_Damage::RecalculateMeshNormals(platform::Mesh& mesh, int meshIndex) {
  mesh.RecalculateNormals();
  if (!preserveAuthoredNormals || meshIndex < 0 || static_cast<std::size_t>(meshIndex) >= authoredNormals.size())
    return;
  const std::size_t i = static_cast<std::size_t>(meshIndex);
  const std::vector<Vector3>& authored = authoredNormals[i];
  if (authored.empty()) return;
  const std::vector<Vector3>& recomputed = mesh.normals();
  normalBuffer.assign(recomputed.begin(), recomputed.end());
  const std::size_t n = normalBuffer.size();
  // All arrays must have the same length n before any is indexed by vertex. This also covers the
  // seam groups, whose members are indices into the original vertices.
  if (i >= originalMeshData.size() || i >= damagedMeshData.size() || authored.size() != n ||
      originalMeshData[i].meshVerts.size() != n || damagedMeshData[i].meshVerts.size() != n)
    return;

  if (weldSeamNormals) {
    if (seamNormalGroups.empty()) BuildAllSeamNormalGroups();
    if (i < seamNormalGroups.size())
      for (const std::vector<int>& group : seamNormalGroups[i]) {
        Vector3 sum = Vector3::zero();
        for (int member : group) sum += normalBuffer[static_cast<std::size_t>(member)];
        // Opposing normals can cancel out; such a sum has no usable direction, so the group keeps
        // its separate normals.
        if (sum.sqrMagnitude() < 1e-12f) continue;
        const Vector3 unit = sum.normalized();
        for (int member : group) normalBuffer[static_cast<std::size_t>(member)] = unit;
      }
  }

  const std::vector<Vector3>& original = originalMeshData[i].meshVerts;
  const std::vector<Vector3>& damaged = damagedMeshData[i].meshVerts;
  // The floor keeps the division below away from zero. With a range of 0.1, a vertex moved by 0.05
  // gets a normal halfway between authored and recomputed, one moved by 0.1 or more keeps the
  // recomputed one, and one moved by 1e-5 or less gets the authored one.
  const float range = std::max(normalDeformBlendRange, 1e-4f);
  for (std::size_t j = 0; j < n; ++j) {
    const float s = (damaged[j] - original[j]).sqrMagnitude();
    if (s <= 1e-10f)
      normalBuffer[j] = authored[j];
    else if (s < range * range)
      normalBuffer[j] = Vector3::Slerp(authored[j], normalBuffer[j], std::sqrt(s) / range);
  }
  mesh.WriteNormals(normalBuffer);
}

// ---------------------------------------------------------------------------
// Script queries

Vector3 VEXA_Damage::NearestVertexRaw(platform::Transform& trans, platform::MeshFilter& mf, Vector3 point) {
  // Searches the mesh's present vertices, not the stored originals. `point` is in world space, but
  // the result is in the local space of `trans`.
  const platform::Mesh* mesh = mf.mesh();
  if (mesh == nullptr) return Vector3::zero();
  return Nearest(mesh->vertices(), trans.InverseTransformPoint(point));
}

platform::Task<Vector3> VEXA_Damage::NearestVertex(platform::Transform& trans, platform::MeshFilter& mf,
                                                   Vector3 point) {
  // The conversion and the vertex copy are made before the task starts. The task works on its own
  // values only, so `trans` and `mf` may change or go away while it runs.
  const Vector3 local = trans.InverseTransformPoint(point);
  const platform::Mesh* mesh = mf.mesh();
  std::vector<Vector3> vertices = mesh != nullptr ? mesh->vertices() : std::vector<Vector3>();
  // The token source is made on first use and shared by later queries, so one cancellation reaches
  // all of them. The search does not look at its token: once begun, it runs to the end.
  if (!cancellationTokenSource->has_value()) cancellationTokenSource->emplace();
  return platform::RunTask(
      [vertices = std::move(vertices), local](platform::CancellationToken) { return Nearest(vertices, local); },
      (*cancellationTokenSource)->Token());
}

}  // namespace QuorvaneGames
