// The damage probe's deformation measures: pure reads over the vehicle's
// damage module comparing, per damageable mesh, its authored vertices, the
// module's damaged copy and the live mesh the renderer draws.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_DamageProbe.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;

// Scaling by the reciprocal turns a vehicle-space coordinate into a 15 mm cell number: 0.1 m *
// 66.66667 = 6.67, so cell 6.
constexpr float kSeamCellsPerMetre = 66.66667f;   // 1 / 0.015 m
// Kept squared so the pair test can use sqrMagnitude without a square root. It must change
// together with the cell size.
constexpr float kSeamPairDistanceSq = 2.25e-4f;   // (0.015 m)^2
// Bounds the work per vertex in a crowded cell to 24 comparisons.
constexpr std::size_t kSeamCellCap = 24;          // samples a cell takes
constexpr std::size_t kSeamMapCapacity = 4096;

// The vertex arrays of one mesh index, or nullptr where the data is missing.
const std::vector<Vector3>* MeasureVerts(const VEXA_Damage::MeshDataArray& data, std::size_t i) {
  // The result points into the module's own array, so it holds only while that array is neither
  // replaced nor resized.
  return data && i < data.size() ? &data[i].meshVerts : nullptr;
}

// The mesh `meshFilters[i]` draws, or nullptr.
const platform::Mesh* MeasureLiveMesh(const VEXA_Damage& damage, std::size_t i) {
  if (i >= damage.meshFilters.size()) return nullptr;
  const platform::MeshFilter* filter = damage.meshFilters[i].get();
  return filter != nullptr ? filter->sharedMesh() : nullptr;
}

// Walks every (damaged, authored) vertex pair: visit(meshIndex, distance).
template <class Visit>
void ForEachDentPair(const VEXA_Damage& damage, Visit&& visit) {
  // The arrays may differ in length, here by mesh and below by vertex. The walk stops at the
  // shorter one, so 5 authored and 4 damaged vertices give 4 visits.
  const std::size_t meshes = std::min(damage.originalMeshData.size(), damage.damagedMeshData.size());
  for (std::size_t i = 0; i < meshes; ++i) {
    const std::vector<Vector3>* authored = MeasureVerts(damage.originalMeshData, i);
    const std::vector<Vector3>* damaged = MeasureVerts(damage.damagedMeshData, i);
    if (authored == nullptr || damaged == nullptr) continue;
    const std::size_t n = std::min(authored->size(), damaged->size());
    // Both vertices are in the mesh's own space and no transform is applied, so the distance is in
    // mesh units.
    for (std::size_t j = 0; j < n; ++j) visit(static_cast<int>(i), ((*damaged)[j] - (*authored)[j]).magnitude());
  }
}

// Meshes with authored and damaged arrays of equal length and a filter:
// visit(meshIndex, filter, authored, damaged).
template <class Visit>
void ForEachWholeMesh(const VEXA_Damage& damage, Visit&& visit) {
  // The three arrays are parallel: index i means the same mesh in each.
  const std::size_t meshes =
      std::min({damage.meshFilters.size(), damage.originalMeshData.size(), damage.damagedMeshData.size()});
  for (std::size_t i = 0; i < meshes; ++i) {
    const platform::MeshFilter* filter = damage.meshFilters[i].get();
    const std::vector<Vector3>* authored = MeasureVerts(damage.originalMeshData, i);
    const std::vector<Vector3>* damaged = MeasureVerts(damage.damagedMeshData, i);
    // Stricter than ForEachDentPair: a mesh with unequal lengths is skipped whole, because the
    // visitors use one vertex index for both arrays.
    if (filter == nullptr || authored == nullptr || damaged == nullptr || authored->size() != damaged->size())
      continue;
    visit(static_cast<int>(i), *filter, *authored, *damaged);
  }
}

// Packs three cell numbers into 21 bits each, 63 in all. Floor, unlike truncation, keeps the cells
// on both sides of zero the same width: -0.01 m gives cell -1, masked to 2097151. Cells 2^21 apart
// share a key, about 31 km, and the caller's distance test rejects such matches.
std::int64_t SeamCellKey(Vector3 pos) {
  const auto axis = [](float c) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(std::floor(kSeamCellsPerMetre * c)) & 0x1FFFFF);
  };
  return axis(pos.x) | (axis(pos.y) << 21) | (axis(pos.z) << 42);
}

}  // namespace

// Averages over vertices, not meshes, so a dense mesh weighs more and unmoved vertices pull the
// mean down. The sum is a double so that many small distances are not lost to rounding. 0 also
// stands for no damage module or no pairs.
float VEXA_DamageProbe::DentMean() {
  const VEXA_Damage* damage = CarDamage();
  if (damage == nullptr) return 0.0f;
  double sum = 0.0;
  std::size_t pairs = 0;
  ForEachDentPair(*damage, [&](int, float distance) {
    sum += static_cast<double>(distance);
    ++pairs;
  });
  return pairs > 0 ? static_cast<float>(sum / static_cast<double>(pairs)) : 0.0f;
}

float VEXA_DamageProbe::DentMax() {
  const VEXA_Damage* damage = CarDamage();
  float deepest = 0.0f;
  if (damage != nullptr) ForEachDentPair(*damage, [&](int, float distance) { deepest = std::max(deepest, distance); });
  return deepest;
}

// Returns -1 when no vertex has moved. The strict comparison keeps the first mesh on a tie:
// deepest dents of 0.02, 0.05 and 0.05 give index 1.
int VEXA_DamageProbe::DeepestDentMeshIndex() {
  const VEXA_Damage* damage = CarDamage();
  int mesh = -1;
  float deepest = 0.0f;
  if (damage != nullptr)
    ForEachDentPair(*damage, [&](int i, float distance) {
      if (distance > deepest) {
        deepest = distance;
        mesh = i;
      }
    });
  return mesh;
}

// Measures the mesh being drawn against the authored vertices, not against the damaged copy, so it
// shows whether a deformation reached the renderer. 0 means either no difference or missing data.
float VEXA_DamageProbe::LiveMeshDelta(int index) {
  const VEXA_Damage* damage = CarDamage();
  if (damage == nullptr || index < 0) return 0.0f;
  // The negative test has to come before this cast, since -1 would become the largest size_t.
  const auto i = static_cast<std::size_t>(index);
  const platform::Mesh* mesh = MeasureLiveMesh(*damage, i);
  const std::vector<Vector3>* authored = MeasureVerts(damage->originalMeshData, i);
  if (mesh == nullptr || authored == nullptr) return 0.0f;
  const std::vector<Vector3>& live = mesh->vertices();
  const std::size_t n = std::min(live.size(), authored->size());
  float largest = 0.0f;
  for (std::size_t j = 0; j < n; ++j) largest = std::max(largest, (live[j] - (*authored)[j]).magnitude());
  return largest;
}

float VEXA_DamageProbe::LiveMeshDeltaMax() {
  const VEXA_Damage* damage = CarDamage();
  if (damage == nullptr) return 0.0f;
  float largest = 0.0f;
  for (std::size_t i = 0; i < damage->meshFilters.size(); ++i)
    largest = std::max(largest, LiveMeshDelta(static_cast<int>(i)));
  return largest;
}

// Holds one entry per mesh filter, 0 where data is missing, so entry i belongs to mesh i and two
// profiles taken at different times can be compared entry by entry.
std::vector<float> VEXA_DamageProbe::LiveMeshDeltaProfile() {
  std::vector<float> profile;
  const VEXA_Damage* damage = CarDamage();
  if (damage == nullptr) return profile;
  profile.reserve(damage->meshFilters.size());
  for (std::size_t i = 0; i < damage->meshFilters.size(); ++i) profile.push_back(LiveMeshDelta(static_cast<int>(i)));
  return profile;
}

float VEXA_DamageProbe::ProfileMax(const std::vector<float>* profile) {
  float largest = 0.0f;
  if (profile != nullptr)
    for (float entry : *profile) largest = std::max(largest, entry);
  return largest;
}

// Returns -1 when the profiles can't be compared, which includes two empty ones, so no data is not
// mistaken for no drift. {0.02, 0.05} against {0.02, 0.01} gives 0.04.
float VEXA_DamageProbe::ProfileMaxDrift(const std::vector<float>* a, const std::vector<float>* b) {
  if (a == nullptr || b == nullptr || a->empty() || a->size() != b->size()) return -1.0f;
  float largest = 0.0f;
  for (std::size_t i = 0; i < a->size(); ++i) largest = std::max(largest, std::fabs((*a)[i] - (*b)[i]));
  return largest;
}

// Unlike ProfileMaxDrift, a null or a length mismatch gives the largest float, which fails an
// upper limit by itself. Two empty arrays give 0.
float VEXA_DamageProbe::MaxVertexDrift(const std::vector<Vector3>* a, const std::vector<Vector3>* b) {
  if (a == nullptr || b == nullptr || a->size() != b->size()) return std::numeric_limits<float>::max();
  float largest = 0.0f;
  for (std::size_t i = 0; i < a->size(); ++i) largest = std::max(largest, ((*a)[i] - (*b)[i]).magnitude());
  return largest;
}

// An entry equal to the threshold is not counted.
int VEXA_DamageProbe::ProfileDentedCount(const std::vector<float>* profile, float threshold) {
  if (profile == nullptr) return 0;
  return static_cast<int>(std::count_if(profile->begin(), profile->end(), [threshold](float e) { return e > threshold; }));
}

bool VEXA_DamageProbe::IsHiddenMeshCandidate(int index) {
  const VEXA_Damage* damage = CarDamage();
  if (damage == nullptr || index < 0) return false;
  const auto i = static_cast<std::size_t>(index);
  if (i >= damage->meshFilters.size()) return false;
  const platform::MeshFilter* filter = damage->meshFilters[i].get();
  const std::vector<Vector3>* damaged = MeasureVerts(damage->damagedMeshData, i);
  // The null test comes first because the calls after it go through the filter.
  return filter != nullptr && filter->gameObject().activeInHierarchy() && damaged != nullptr && !damaged->empty() &&
         MeasureVerts(damage->originalMeshData, i) != nullptr;
}

// Takes the triangle list from the drawn mesh but the corner positions from the authored and
// damaged arrays. totalTriangles counts just the triangles that were compared, so it is the base
// for a ratio.
int VEXA_DamageProbe::CountFlippedTriangles(int& totalTriangles) {
  totalTriangles = 0;
  const VEXA_Damage* damage = CarDamage();
  if (damage == nullptr) return 0;
  int flipped = 0;
  ForEachWholeMesh(*damage, [&](int, const platform::MeshFilter& filter, const std::vector<Vector3>& o,
                                const std::vector<Vector3>& d) {
    const platform::Mesh* mesh = filter.sharedMesh();
    if (mesh == nullptr) return;
    const std::vector<int>& tris = mesh->triangles();
    const auto n = static_cast<std::size_t>(o.size());
    // Testing t + 2 drops an incomplete last triple and needs no subtraction that would wrap on an
    // empty list.
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
      const auto i0 = static_cast<std::size_t>(tris[t]), i1 = static_cast<std::size_t>(tris[t + 1]),
                 i2 = static_cast<std::size_t>(tris[t + 2]);
      // A negative index became a huge value in the cast, so this one test covers both ends of the
      // range.
      if (i0 >= n || i1 >= n || i2 >= n) continue;
      ++totalTriangles;
      const Vector3 authoredNormal = Vector3::Cross(o[i1] - o[i0], o[i2] - o[i0]);
      const Vector3 damagedNormal = Vector3::Cross(d[i1] - d[i0], d[i2] - d[i0]);
      // Only the sign matters, so the normals stay unnormalised. (0,0,1) against (0,0,-0.5) gives
      // -0.5, a flip; a triangle collapsed to no area gives 0 and is not counted.
      if (Vector3::Dot(authoredNormal, damagedNormal) < 0.0f) ++flipped;
    }
  });
  return flipped;
}

// Finds vertices of different meshes that were authored at nearly the same place and measures how
// far apart damage moved them. 0 means the pairs moved together; -1 means there was nothing to
// compare.
float VEXA_DamageProbe::MaxSeamDisplacementMismatch(int& pairCount) {
  pairCount = 0;
  float worst = -1.0f;
  const VEXA_Damage* damage = CarDamage();
  const VEXA_CarController* vehicle = car.get();
  if (damage == nullptr || vehicle == nullptr) return -1.0f;
  const platform::Matrix4x4 toVehicle = vehicle->transform().worldToLocalMatrix();
  std::unordered_map<std::int64_t, std::vector<SeamSample>> cells;
  cells.reserve(kSeamMapCapacity);
  ForEachWholeMesh(*damage, [&](int i, const platform::MeshFilter& filter, const std::vector<Vector3>& o,
                                const std::vector<Vector3>& d) {
    // Brings each mesh into vehicle space, so that positions and displacements of differently
    // placed or scaled meshes can be compared.
    const platform::Matrix4x4 m = toVehicle * filter.transform().localToWorldMatrix();
    for (std::size_t j = 0; j < o.size(); ++j) {
      const Vector3 pos = m.MultiplyPoint(o[j]);
      // A displacement is a direction with length, so it is transformed without the matrix's
      // translation.
      const Vector3 disp = m.MultiplyVector(d[j] - o[j]);
      auto [cell, made] = cells.try_emplace(SeamCellKey(pos));
      if (made) cell->second.reserve(2);
      for (const SeamSample& sample : cell->second) {
        // Vertices of one mesh are not paired with each other. Displacements of (0.03,0,0) and
        // (0.01,0,0) give a mismatch of 0.02.
        if (sample.mesh == i || (sample.pos - pos).sqrMagnitude() > kSeamPairDistanceSq) continue;
        ++pairCount;
        worst = std::max(worst, (sample.disp - disp).magnitude());
      }
      // Stored after the comparison, so a pair is counted once, when its later vertex arrives. A
      // vertex that finds the cell full is still compared but not kept.
      if (cell->second.size() < kSeamCellCap) cell->second.push_back({i, pos, disp});
    }
  });
  return pairCount < 1 ? -1.0f : worst;
}

}  // namespace QuorvaneGames
