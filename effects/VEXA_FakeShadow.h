#pragma once
// VEXA_FakeShadow: a cheap blob shadow under a vehicle: one soft rounded
// rectangle under the body on the ground found by a downward ray, and a small
// soft disc under each wheel where it touches the road. A plain scene
// component on or below a vehicle root (it falls back to its own object).
// It works once per frame in the late pass on unscaled time, so its fades
// run while the game is slowed or frozen. The shadow objects live under one
// scene object "VEXA_FakeShadowVisuals" shared by every shadow, placed in
// world space each frame; every vehicle's darkness goes through one
// property block, so the shared material is never copied.

#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/effects/VEXA_LightConeMath.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/material_property_block.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Camera;
class Material;
class Mesh;
class MeshRenderer;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_WheelCollider;

class VEXA_FakeShadow : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_FakeShadow, VEXA_GenericComponent, "QuorvaneGames.VEXA_FakeShadow", 0)

 public:
  static constexpr const char* ShaderName = "Quorvane Games/VEXA/Fake Shadow";
  static constexpr float CameraRefreshSeconds = 1.0f;
  static constexpr float BodyHoverMeters = 0.04f;
  static constexpr float SpotHoverMeters = 0.03f;
  static constexpr float RayStartAboveBottomMeters = 1.0f;
  static constexpr float GroundFadePerSecond = 5.0f;
  static constexpr float SpotFadePerSecond = 8.0f;
  static constexpr float SpotWidthPerTireWidth = 2.5f;
  static constexpr float SpotLengthPerRadius = 2.0f;
  static constexpr int SpotSegments = 16;

  // One wheel's contact spot.
  struct Spot {
    platform::Ref<VEXA_WheelCollider> wheel;
    platform::Ref<platform::Transform> tf;
    platform::Ref<platform::MeshRenderer> renderer;
    platform::Vector3 point;
    platform::Vector3 normal = platform::Vector3::up();
    bool valid = false;  // the last normal is usable
    float fade = 0.0f;
  };

  VEXA_FakeShadow() = default;
  VEXA_FakeShadow(const VEXA_FakeShadow&) = default;
  ~VEXA_FakeShadow() override;

  // Authored.
  float strength = 0.7f;          // 0 to 1, body darkness at its centre
  float widthScale = 1.0f;        // >= 0
  float lengthScale = 1.0f;       // >= 0
  float softness = 0.6f;          // >= 0.01 m, the soft edge (half outside the outline)
  float cornerRadius = 0.3f;      // >= 0 m
  int gridSegments = 24;          // 2 to 64
  float fadeStartHeight = 0.3f;   // >= 0 m of the bottom above the road
  float fadeEndHeight = 3.0f;     // >= 0.01 m
  int groundMask = -1;
  float groundRaycastIntervalSeconds = 0.1f;  // 0 to 0.5, unscaled
  bool wheelSpots = true;
  float wheelSpotStrength = 0.6f;  // 0 to 1
  float wheelSpotSize = 1.0f;      // >= 0
  float fadeStartMeters = 60.0f;   // >= 0, camera distance
  float cullDistanceMeters = 100.0f;  // >= 1
  platform::Material* shadowMaterial = nullptr;  // borrowed; may be empty

  // Read-outs.
  bool BodyShadowVisible() const;
  float HeightAboveGround() const { return state_->height; }
  float CurrentStrength() const { return state_->currentStrength; }
  int VisibleSpotCount() const { return state_->visibleSpots; }
  platform::Transform& VehicleTransform() const;
  bool IsBuilt() const { return state_->built; }
  // The measured bottom of the vehicle, m in its own frame.
  float LocalBottomLevel() const { return state_->localBottomCentre.y; }
  const std::vector<Spot>& Spots() const { return state_->spots; }
  platform::MeshRenderer* BodyRenderer() const;
  platform::Mesh* BodyMesh() const;

  // The late pass's work, which the late update runs once per frame; for a
  // caller that drives the effect itself.
  void LatePass();

  // Drops the shadow objects; the next late pass builds them again (after
  // changing the size, softness, corner or grid at run time).
  void Rebuild();
  // Once per runtime, before its first scene.
  static void ResetStatics();
  // The shared container and spot mesh (made on first need).
  static platform::Transform* VisualsContainer();
  static platform::Mesh* SpotMesh();

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

 private:
  struct State {
    platform::Ref<VEXA_CarController> car;
    bool carLooked = false;
    platform::MaterialPropertyBlock mpb;
    platform::Ref<platform::Material> runtimeMaterial;
    std::vector<Spot> spots;
    bool built = false;
    platform::Ref<platform::Transform> bodyTf;
    platform::Ref<platform::MeshRenderer> bodyRenderer;
    platform::Ref<platform::Mesh> bodyMesh;
    platform::Vector3 localBottomCentre;
    platform::Vector3 localBoxCentre;
    platform::Vector3 localBoxExtents;
    float nextGroundRayAt = 0.0f;
    bool groundValid = false;
    platform::Vector3 groundPoint;
    platform::Vector3 groundNormal = platform::Vector3::up();
    float groundFadeTarget = 0.0f;
    float groundFade = 0.0f;
    float height = 0.0f;
    float currentStrength = 0.0f;
    int visibleSpots = 0;
    VEXA_MeshGeometry geometry;
  };

  VEXA_CarController* Car();
  bool EnsureBuilt();
  platform::Material* ResolveMaterial();
  bool MeasureFootprint();
  static platform::Camera* ResolveCamera();
  void ProbeGround();
  void DriveBody(float distanceFade);
  void DriveSpots(float distanceFade);
  void HideAll();
  void DestroyVisuals();
  platform::MeshRenderer* MakeShadowObject(const std::string& name, platform::Mesh* mesh, platform::Material* material);

  platform::Transient<State> state_;
};

}  // namespace QuorvaneGames
