/*
 * Works out which vertices of a wheel are tire rubber and where each tire sits along the axle.
 * Build gathers the vertices of all holders into one global index space, normalised by the wheel
 * radius, and marks each as rubber or rigid by its material. Union-find then joins rubber vertices
 * that coincide or share a triangle, and the resulting patches are measured and accepted as tires
 * or not. A last pass walks the meshes again and writes an axial centre for each rubber vertex.
 * The parents, rubber flags and positions share the global index, so they must grow together.
 */
#include "vexa/effects/VEXA_TireMeshSetup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

constexpr double kWeldScale = 100000.0;      // welding grid: 1e-5 radii
constexpr int kTireMinVertices = 32;
constexpr float kTireMinReach = 0.9f;
constexpr float kTireMinWidth = 0.2f;
// Patches whose axial centres differ by less than this count as one tire, for example a tread and
// a sidewall modelled separately.
constexpr float kSameTireDistance = 0.1f;
// Rigid geometry reaching this far out refuses the whole wheel.
constexpr float kRigidTreadReach = 0.95f;
constexpr float kBeadMargin = 0.016f;
constexpr float kLeastBeadRatio = 0.05f;

// Tries every start position in turn. An empty word matches any text, and a word longer than the
// text never does.
bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < word.size() && same; ++j) {
      // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
      // bytes, hence the unsigned conversion.
      const auto a = static_cast<unsigned char>(text[i + j]);
      const auto b = static_cast<unsigned char>(word[j]);
      same = std::tolower(a) == std::tolower(b);
    }
    if (same) return true;
  }
  return false;
}

// The welding key of a normalised position: each coordinate times 100000,
// rounded to the nearest integer (halves to even) in 64 bits. False for a
// position that is not finite or too far out for the key, which is then
// never welded (its conversion would have no defined result).
using WeldKey = std::array<std::int64_t, 3>;
// Coordinates 0.123456 and 0.123459 scale to 12345.6 and 12345.9 and both round to 12346, so they
// share a key. When the result is false the key may be partly filled and must not be used.
bool KeyOf(const platform::Vector3& p, WeldKey& key) {
  constexpr double kLimit = 4.0e18;  // well inside the 64-bit range
  const double c[3] = {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(c[i])) return false;
    const double scaled = c[i] * kWeldScale;
    if (!(std::fabs(scaled) < kLimit)) return false;
    key[static_cast<std::size_t>(i)] = static_cast<std::int64_t>(std::nearbyint(scaled));
  }
  return true;
}

// Mixes the three coordinates one after another, so their order counts. Two keys with the same
// hash only cost time, because the map still compares the full keys.
struct WeldKeyHash {
  std::size_t operator()(const WeldKey& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int64_t v : k) {
      h ^= static_cast<std::uint64_t>(v);
      h *= 1099511628211ull;
      h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
  }
};

bool Finite(const platform::Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

// The word may stand anywhere in the name, so "summer_TYRE_02" is rubber.
bool VEXA_TireMeshSetup::IsRubber(const platform::Material* material) {
  if (material == nullptr) return false;
  const std::string& name = material->name();
  for (std::string_view word : {"Tire", "Tyre", "Rubber", "_Side_DeepDish"})
    if (ContainsIgnoringCase(name, word)) return true;
  return false;
}

// Each step points a node at its grandparent and moves there. With the chain 3 → 2 → 1 → 0,
// Find(3) relinks 3 to 1 and returns 0, which shortens later walks. A root is its own parent,
// which ends the loop.
int VEXA_TireMeshSetup::Find(std::vector<int>& parents, int value) {
  while (parents[static_cast<std::size_t>(value)] != value) {
    int& parent = parents[static_cast<std::size_t>(value)];
    parent = parents[static_cast<std::size_t>(parent)];
    value = parent;
  }
  return value;
}

// The root need not be the lowest index of its set: joining a = 5 with b = 2 makes 5 the root.
// Code that needs an order must therefore not take it from root numbers.
void VEXA_TireMeshSetup::Union(std::vector<int>& parents, int a, int b) {
  const int ra = Find(parents, a);
  const int rb = Find(parents, b);
  if (ra != rb) parents[static_cast<std::size_t>(rb)] = ra;
}

// Collects everything in a local result and moves it out only at the very end, so each refusal
// leaves the profile cleared by the first line.
bool VEXA_TireMeshSetup::Build(const platform::Transform* model, const std::vector<platform::MeshFilter*>& filters,
                               float radius, WheelProfile& profile, std::string& error) {
  profile = WheelProfile{};
  // Written as a negation so that a NaN radius is refused too.
  if (model == nullptr || !(radius > 0.0f)) {
    error = "A wheel model and positive radius are required.";
    return false;
  }
  const platform::Vector3 origin = model->position();
  const platform::Vector3 right = model->right();
  const platform::Vector3 up = model->up();
  const platform::Vector3 forward = model->forward();

  WheelProfile result;
  std::vector<platform::Vector3> positions;  // normalised, by global index
  std::vector<int> parents;
  std::vector<char> rubber;
  std::vector<int> bases;
  std::unordered_map<WeldKey, int, WeldKeyHash> welds;
  float rigidReach = 0.0f;
  bool anyRigid = false;
  std::vector<char> rigid;

  for (platform::MeshFilter* filter : filters) {
    if (filter == nullptr) continue;
    const platform::Mesh* mesh = filter->sharedMesh();
    const auto* renderer = filter->GetComponent<platform::Renderer>();
    if (mesh == nullptr || !mesh->isReadable() || renderer == nullptr) {
      error = "Tire deformation requires readable LOD0 wheel meshes: " + filter->gameObject().name();
      return false;
    }
    MeshProfile meshProfile;
    meshProfile.filter = platform::Ref<platform::MeshFilter>(filter);
    meshProfile.rest = mesh->vertices();
    const std::size_t n = meshProfile.rest.size();
    meshProfile.weights.assign(n, 0.0f);
    meshProfile.centers.assign(n, 0.0f);
    // Reused for each mesh, so it has to be reset here. A flag left from the previous holder would
    // turn rubber into rigid.
    rigid.assign(n, 0);
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
      const std::size_t slot = static_cast<std::size_t>(s);
      // A sub-mesh with no matching material slot is treated like one whose slot is empty, and
      // refuses the build.
      const platform::Material* material =
          slot < renderer->sharedMaterials.size() ? renderer->sharedMaterials[slot] : nullptr;
      if (material == nullptr) {
        error = "Missing wheel material: " + filter->gameObject().name();
        return false;
      }
      const bool isRubber = IsRubber(material);
      for (int index : mesh->GetIndices(s)) {
        // Rubber and rigid use are noted separately, so the order of the sub-meshes does not
        // matter. The conflict is settled below, once all of them have been read.
        if (isRubber)
          meshProfile.weights[static_cast<std::size_t>(index)] = 1.0f;
        else
          rigid[static_cast<std::size_t>(index)] = 1;
      }
    }
    // Global index of this mesh's first vertex. After a first mesh of 100 vertices, vertex 5 of
    // the second is global 105. Null filters are skipped before this, so bases stays parallel to
    // result.meshes.
    const int base = static_cast<int>(positions.size());
    bases.push_back(base);
    const platform::Transform& holder = filter->transform();
    for (std::size_t j = 0; j < n; ++j) {
      const platform::Vector3 world = holder.TransformPoint(meshProfile.rest[j]) - origin;
      // Projects the offset from the hub onto the model's axes. A point 0.17 m above the hub of a
      // wheel of radius 0.34 m gets y = 0.5.
      const platform::Vector3 p(platform::Vector3::Dot(world, right) / radius,
                                platform::Vector3::Dot(world, up) / radius,
                                platform::Vector3::Dot(world, forward) / radius);
      if (rigid[j] != 0) meshProfile.weights[j] = 0.0f;  // shared by rubber and rigid: rigid
      const int global = base + static_cast<int>(j);
      const bool isRubber = meshProfile.weights[j] > 0.0f;
      positions.push_back(p);
      parents.push_back(global);
      rubber.push_back(isRubber ? 1 : 0);
      // Vertices that no sub-mesh uses also have weight 0, so they count towards the rigid reach
      // as well. A non-finite reach is left out.
      if (!isRubber) {
        const float reach = std::sqrt(p.y * p.y + p.z * p.z);
        if (std::isfinite(reach)) {
          anyRigid = true;
          rigidReach = std::max(rigidReach, reach);
        }
        continue;
      }
      meshProfile.deform = true;
      WeldKey key;
      // Such a vertex can still join a patch through its triangles.
      if (!KeyOf(p, key)) continue;  // never welded
      // The first vertex at a grid position stays in the map and later ones are joined to it. The
      // map spans all holders, so a tire split over several meshes still becomes one patch.
      const auto [at, inserted] = welds.try_emplace(key, global);
      if (!inserted) Union(parents, at->second, global);
    }
    const std::vector<int>& triangles = mesh->triangles();
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
      const int a = base + triangles[t];
      const int b = base + triangles[t + 1];
      const int c = base + triangles[t + 2];
      // One rigid corner is enough to drop the triangle, so rigid parts never bridge two rubber
      // patches.
      if (rubber[static_cast<std::size_t>(a)] == 0 || rubber[static_cast<std::size_t>(b)] == 0 ||
          rubber[static_cast<std::size_t>(c)] == 0)
        continue;
      Union(parents, a, b);
      Union(parents, b, c);
    }
    result.meshes.push_back(std::move(meshProfile));
  }

  // Groups by root, in order of their first vertex.
  std::vector<int> groupOf(positions.size(), -1);  // by root: group index
  std::vector<Group> groups;
  std::vector<int> groupRoots;
  for (std::size_t g = 0; g < positions.size(); ++g) {
    if (rubber[g] == 0) continue;
    const int root = Find(parents, static_cast<int>(g));
    int& index = groupOf[static_cast<std::size_t>(root)];
    if (index < 0) {
      index = static_cast<int>(groups.size());
      // The infinite start values let the first finite vertex set both ends. A patch without one
      // keeps a width of minus infinity and fails the width test below.
      groups.push_back({0, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.0f});
      groupRoots.push_back(root);
    }
    Group& group = groups[static_cast<std::size_t>(index)];
    // Counts vertices, not distinct places, so the doubled vertices along a UV seam each add one.
    // Non-finite vertices are counted too but do not affect the extents.
    ++group.count;
    const platform::Vector3& p = positions[g];
    if (!Finite(p)) continue;
    group.min = std::min(group.min, p.x);
    group.max = std::max(group.max, p.x);
    group.radial = std::max(group.radial, std::sqrt(p.y * p.y + p.z * p.z));
  }

  std::vector<float> tires;
  std::vector<float> groupCenter(groups.size(), 0.0f);
  std::vector<char> accepted(groups.size(), 0);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Group& group = groups[g];
    // A patch of 40 vertices from x = -0.3 to 0.3 that reaches 1.0 passes with a width of 0.6. A
    // flat ring only 0.05 wide fails, whatever its reach.
    if (group.count < kTireMinVertices || group.radial < kTireMinReach || group.max - group.min < kTireMinWidth)
      continue;
    const float center = (group.min + group.max) * 0.5f;
    float used = center;
    bool merged = false;
    // The centre found first is kept without averaging: with tires at 0.0, a patch centred at 0.04
    // takes 0.0. Twin tires at -0.4 and 0.4 stay apart.
    for (float tire : tires)
      if (std::fabs(tire - center) < kSameTireDistance) {
        used = tire;
        merged = true;
        break;
      }
    if (!merged) tires.push_back(center);
    groupCenter[g] = used;
    accepted[g] = 1;
  }
  const std::string modelName = model->gameObject().name();
  if (tires.empty()) {
    error = "No complete rubber tire surface found under " + modelName;
    return false;
  }
  if (anyRigid && rigidReach >= kRigidTreadReach) {
    error = "Rigid wheel geometry reaches the tire tread under " + modelName;
    return false;
  }
  // Rubber begins just outside the outermost rigid point: a reach of 0.6 gives 0.616. Without
  // rigid parts the sum is only 0.016, and the lower limit of 0.05 applies.
  result.beadRatio = std::max(kLeastBeadRatio, (anyRigid ? rigidReach : 0.0f) + kBeadMargin);
  result.tireCount = static_cast<int>(tires.size());

  for (std::size_t m = 0; m < result.meshes.size(); ++m) {
    MeshProfile& meshProfile = result.meshes[m];
    const int base = bases[m];
    for (std::size_t j = 0; j < meshProfile.weights.size(); ++j) {
      if (meshProfile.weights[j] == 0.0f) continue;
      const std::size_t global = static_cast<std::size_t>(base) + j;
      // No sets were joined since the patches were numbered, so the root found here is the one
      // groupOf was filled for, and the group index is valid for every rubber vertex.
      const int group = groupOf[static_cast<std::size_t>(Find(parents, static_cast<int>(global)))];
      if (accepted[static_cast<std::size_t>(group)] != 0) {
        meshProfile.centers[j] = groupCenter[static_cast<std::size_t>(group)];
        continue;
      }
      // Not part of a tire: the tire centre nearest along the axle (the first wins a tie).
      const float x = positions[global].x;
      // At least one tire exists at this point, because an empty list was refused above. For a
      // non-finite x no comparison succeeds and the first tire is used.
      float best = tires.front();
      for (float tire : tires)
        if (std::fabs(tire - x) < std::fabs(best - x)) best = tire;
      meshProfile.centers[j] = best;
    }
  }
  profile = std::move(result);
  return true;
}

}  // namespace QuorvaneGames
