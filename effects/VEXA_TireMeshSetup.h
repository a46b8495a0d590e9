#pragma once
// VEXA_TireMeshSetup: finds the tire rubber on the meshes of one wheel model.
// It works in the wheel model's own frame in units of the wheel radius (x
// along the model's right axis, the axle; y up; z forward; the radial reach
// of a point is sqrt(y² + z²)), so one set of thresholds serves every wheel
// size. Rubber is every vertex of a sub-mesh whose material is named as
// rubber (IsRubber) and of no other sub-mesh; coincident rubber vertices are
// welded and joined through their triangles into connected patches, and a
// patch big enough (32 vertices, 0.9 radius out, 0.2 radius wide) is a tire.
// The result is read-only after the build; a failed build leaves nothing.

#include <string>
#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Material;
class MeshFilter;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_TireMeshSetup {
 public:
  struct MeshProfile {
    platform::Ref<platform::MeshFilter> filter;  // the holder this describes
    std::vector<platform::Vector3> rest;         // the mesh's vertex positions (holder-local), m
    std::vector<float> weights;                  // 1 rubber, 0 otherwise
    std::vector<float> centers;                  // per rubber vertex its tire's axial centre, radii; 0 otherwise
    bool deform = false;                         // the mesh has rubber
  };

  struct WheelProfile {
    std::vector<MeshProfile> meshes;  // one per accepted holder, in the given order
    float beadRatio = 0.05f;          // radii: where the rubber starts
    int tireCount = 0;                // distinct tires (at least 1 on success)
  };

  // One connected rubber patch while building.
  struct Group {
    int count = 0;      // vertices
    float min = 0.0f;   // smallest x, radii (starts at +infinity)
    float max = 0.0f;   // largest x, radii (starts at -infinity)
    float radial = 0.0f;  // largest radial reach, radii
  };

  // The wheel profile of the holders under `model` (radius in m). False with
  // the reason in `error` for a refused build; `profile` is then left empty.
  static bool Build(const platform::Transform* model, const std::vector<platform::MeshFilter*>& filters,
                    float radius, WheelProfile& profile, std::string& error);

  // The material's name contains "Tire", "Tyre", "Rubber" or "_Side_DeepDish",
  // ignoring case; false for none.
  static bool IsRubber(const platform::Material* material);

  // Union-find over indices: the root of `value` (halving the path), and the
  // root of b linked under the root of a when they differ.
  static int Find(std::vector<int>& parents, int value);
  static void Union(std::vector<int>& parents, int a, int b);
};

}  // namespace QuorvaneGames
