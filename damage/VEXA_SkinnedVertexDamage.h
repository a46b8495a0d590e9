#pragma once
// VEXA_SkinnedVertexDamage: dents one bone-less skinned mesh through a private
// mesh copy. A plain object owned by the damage component, one per skinned
// renderer; it must be disposed of explicitly (Dispose, safe to repeat).
//
// The renderer shows the copy from construction on. Dents are measured
// against the shape the player sees (the blend-shape-posed vertices) but move
// the copy's base vertices, so the dent rides along with every pose. No
// vertex ends farther than `limit` world units from where it was authored.

#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Mesh;
class SkinnedMeshRenderer;
}  // namespace platform

namespace QuorvaneGames {

// An unusable constructor argument: the message and the parameter's name.
class VEXA_ArgumentError : public std::invalid_argument {
 public:
  VEXA_ArgumentError(const std::string& message, std::string paramName)
      : std::invalid_argument(message + " (Parameter '" + paramName + "')"), paramName_(std::move(paramName)) {}
  const std::string& paramName() const { return paramName_; }

 private:
  std::string paramName_;
};

class VEXA_SkinnedVertexDamage {
 public:
  // Takes over one skinned mesh renderer. Throws VEXA_ArgumentError naming
  // "target" for an absent renderer, one without a readable mesh ("A readable
  // skinned mesh is required.") and one with bones or bind poses ("The
  // vertex-damage pilot supports meshes without bones.").
  explicit VEXA_SkinnedVertexDamage(platform::SkinnedMeshRenderer* target);
  ~VEXA_SkinnedVertexDamage();
  VEXA_SkinnedVertexDamage(const VEXA_SkinnedVertexDamage&) = delete;
  VEXA_SkinnedVertexDamage& operator=(const VEXA_SkinnedVertexDamage&) = delete;

  // Dents around a world point: `amount` (m) along the normal at the point,
  // fading linearly to nothing at `radius` (m), no vertex farther than `limit`
  // (world m; 0 or less = no limit) from where it was authored. False, with
  // nothing changed, when no vertex moved or the input is unusable.
  bool Dent(platform::Vector3 point, platform::Vector3 normal, float amount, float radius, float limit,
            bool recalculateNormals);
  // Puts the authored vertices, normals and drawing bounds back.
  void Repair();
  // Gives the renderer its authored mesh back and frees both created meshes.
  void Dispose();

  platform::SkinnedMeshRenderer* renderer() const { return renderer_.get(); }
  platform::Mesh* source() const { return source_.get(); }
  platform::Mesh* mesh() const { return mesh_.get(); }
  platform::Mesh* posedMesh() const { return posedMesh_.get(); }
  const std::vector<platform::Vector3>& vertices() const { return vertices_; }
  const std::vector<platform::Vector3>& originalVertices() const { return originalVertices_; }
  const platform::Bounds& originalBounds() const { return originalBounds_; }

 private:
  // True while the renderer exists and still shows this object's mesh.
  bool StillShowing() const;
  // Longest vertex offset any frame of the shape holds at this weight:
  // infinity where the shape extrapolates (negative weight, no frames, a
  // weight beyond the last frame's).
  float ShapeReach(int shape, float weight);
  static void Release(platform::Ref<platform::Mesh>& mesh);

  platform::Ref<platform::SkinnedMeshRenderer> renderer_;
  platform::Ref<platform::Mesh> source_;
  platform::Ref<platform::Mesh> mesh_;
  platform::Ref<platform::Mesh> posedMesh_;
  std::vector<platform::Vector3> originalVertices_;
  std::vector<platform::Vector3> originalNormals_;
  std::vector<platform::Vector3> vertices_;
  std::vector<platform::Vector3> posedVertices_;
  platform::Bounds originalBounds_;
  std::vector<float> shapeReach_;  // empty until first needed
  bool shapeReachBuilt_ = false;
};

}  // namespace QuorvaneGames
