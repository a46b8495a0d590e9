#pragma once
// LindmoorTrainLights: the freight train's fake headlight beams and ground
// light pool, drawn from generated meshes instead of real lights. On the
// locomotive: one cone per headlamp pivot (local +Z along the beam) and one
// pool on the ground ahead, all faded out with the camera's distance and the
// beams dimmed when looked into. The meshes are built once; each frame only
// moves the renderers and writes one shared property block. Nothing here
// feeds back into the train or the physics.

#include <array>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/render/material_property_block.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Camera;
class GameObject;
class Material;
class Mesh;
class MeshRenderer;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class LindmoorTrainLights : public platform::Behaviour {
  // After every other frame work, so the train and the camera have moved.
  PLATFORM_TYPE(LindmoorTrainLights, platform::Behaviour, "QuorvaneGames.LindmoorTrainLights", 1000)

 public:
  LindmoorTrainLights() = default;
  LindmoorTrainLights(const LindmoorTrainLights&) = default;

  static constexpr int GroundHitSlots = 32;
  static constexpr const char* RootName = "Train fake headlight visuals";
  static constexpr const char* BeamMeshName = "Train headlight beam";
  static constexpr const char* PoolMeshName = "Train headlight pool";

  std::vector<platform::Ref<platform::Transform>> headlamps;  // pivots, local +Z along each beam
  platform::Material* beamMaterial = nullptr;  // borrowed: the light-cone material
  platform::Material* poolMaterial = nullptr;  // borrowed: the light-pool material
  platform::Color lightColor{1.0f, 0.88f, 0.69f, 1.0f};
  float beamLength = 22.0f;              // m
  float beamRadius = 2.8f;               // m at the far end
  float beamIntensity = 0.22f;           // 0..4
  platform::Vector2 poolSize{7.0f, 22.0f};  // m, width and length
  float poolForwardOffset = 13.0f;       // m ahead of the locomotive
  float poolIntensity = 0.7f;            // 0..4
  int groundMask = -1;                   // layers the pool lies on
  float fadeStart = 90.0f;               // m camera distance where fading starts
  float cullDistance = 140.0f;           // m camera distance where they vanish
  platform::Ref<platform::Camera> cameraOverride;  // none: the main camera

  // The frame's work (also what the authoring tool calls to draw the scene
  // outside play): builds when needed, then places and fades.
  void Refresh();
  // An authored value changed: rebuild at the next refresh.
  void OnValidate() { rebuild_ = true; }

  // What it made (absent before a build and after a release).
  platform::GameObject* VisualRoot() const { return visualRoot_->get(); }
  platform::Mesh* BeamMesh() const { return beamMesh_->get(); }
  platform::Mesh* PoolMesh() const { return poolMesh_->get(); }
  const std::vector<platform::Ref<platform::MeshRenderer>>& Beams() const { return *beams_; }
  platform::MeshRenderer* Pool() const { return pool_->get(); }
  // The distance fade of the last refresh, 0..1.
  float DistanceFade() const { return fade_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  bool Build();
  void Release();
  // The nearest hit below the pool's ray start on a static collider facing up.
  bool FindGround(platform::Vector3& point, platform::Vector3& normal);
  void Apply(platform::MeshRenderer& renderer, float intensity, float edgeSoftness);

  std::array<platform::RaycastHit, GroundHitSlots> groundHits_{};
  platform::Transient<platform::MaterialPropertyBlock> properties_;
  // What it made; a copy makes its own.
  platform::Transient<platform::Ref<platform::GameObject>> visualRoot_;
  platform::Transient<platform::Ref<platform::Mesh>> beamMesh_;
  platform::Transient<platform::Ref<platform::Mesh>> poolMesh_;
  platform::Transient<std::vector<platform::Ref<platform::MeshRenderer>>> beams_;
  platform::Transient<std::vector<int>> beamLamps_;  // the headlamp index of each beam
  platform::Transient<platform::Ref<platform::MeshRenderer>> pool_;
  bool rebuild_ = true;
  float fade_ = 0.0f;
};

}  // namespace QuorvaneGames
