#pragma once
// VEXA_LightCones: a vehicle's fake headlight beams. A plain scene component
// (not a vehicle module) on the vehicle, usually below its lamp set; the lamp
// set finds it through VEXA_Lights::LightCones.
//
// In the late pass it gives every low- and high-beam lamp with a light source
// an additive cone mesh, lays a pool of light on the road ahead (a flat quad,
// or a decal where the render pipeline projects decals), follows the lamps'
// live brightness, fades with the camera's distance and when the camera looks
// into a lamp, and draws only for the nearest lit vehicles under
// VEXA_LightConeBudget. Everything it draws lives under one scene object
// "VEXA_LightConeVisuals" shared by every vehicle and is placed in world
// space each frame. Per-vehicle values go through one property block, so a
// shared material is never changed. Optionally the real headlight sources
// are switched off while the beams exist.

#include <array>
#include <cstdint>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/effects/VEXA_LightConeMath.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/render/material_property_block.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Camera;
class DecalProjector;
class Light;
class Material;
class Mesh;
class MeshRenderer;
class RenderPipelineRendererData;
class RenderPipelineSettings;
class Texture2D;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Light;
class VEXA_SceneManager;
class VEXA_Settings;

class VEXA_LightCones : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_LightCones, VEXA_GenericComponent, "QuorvaneGames.VEXA_LightCones", 0)

 public:
  enum class GroundMode : std::int32_t { Quad = 0, Decal = 1, Auto = 2 };

  // One beam.
  struct Cone {
    platform::Ref<VEXA_Light> vexaLight;
    platform::Ref<platform::Light> realLight;
    platform::Ref<platform::Transform> tf;
    platform::Ref<platform::MeshRenderer> renderer;
    platform::Ref<platform::Mesh> mesh;
    float referenceIntensity = 1.0f;  // max(lamp intensity, 0.001) at build
    bool realLightWasEnabled = true;  // the light source was on at build
  };

  static constexpr const char* ShaderName = "Quorvane Games/VEXA/Light Cone";
  static constexpr const char* DecalShaderName = "Quorvane Games/VEXA/Light Splash Decal";
  static constexpr float CameraRefreshSeconds = 1.0f;
  static constexpr float GroundHoverMeters = 0.05f;
  static constexpr float GroundRayUpMeters = 2.0f;
  static constexpr float GroundRayLengthMeters = 12.0f;
  static constexpr float CarGroundRayLengthMeters = 3.0f;
  static constexpr float SurfaceAgreeFullDot = 0.985f;
  static constexpr float SurfaceAgreeNoneDot = 0.866f;
  static constexpr float SurfaceFadePerSecond = 5.0f;
  static constexpr float ForwardProbeHeightMeters = 0.6f;
  static constexpr const char* SoftFadeKeyword = "_SOFTFADE_ON";
  static constexpr int DecalTintTextureSize = 128;
  static constexpr float DecalHoverMeters = 3.0f;
  static constexpr float DecalDepthMeters = 6.0f;
  static constexpr int RoadHitCapacity = 16;

  VEXA_LightCones() = default;
  VEXA_LightCones(const VEXA_LightCones&) = default;
  ~VEXA_LightCones() override;

  // Authored.
  float coneLength = 14.0f;        // >= 0, m (takes effect after Rebuild)
  float coneStartRadius = 0.12f;   // >= 0, m
  float coneEndRadius = 2.2f;      // >= 0, m
  int radialSegments = 16;         // 3 to 48
  int lengthSegments = 3;          // 1 to 12
  float falloffPower = 1.6f;       // 0.1 to 6
  platform::Color coneTint = platform::Color(1.0f, 0.96f, 0.85f, 1.0f);  // beams and pool
  float coneIntensity = 0.15f;     // 0 to 4
  float edgeSoftness = 5.0f;       // 0 to 8
  float frontFade = 0.5f;          // 0 to 1: beam factor looking into the lamp
  float softFadeFactor = 1.0f;     // 0.01 to 3
  bool groundPoolEnabled = true;
  float poolWidth = 8.0f;          // >= 0, m
  float poolLength = 17.0f;        // >= 0, m
  float poolForwardOffset = 7.0f;  // m, vehicle to pool centre
  float poolIntensity = 0.5f;      // 0 to 4
  float poolFalloffPower = 1.5f;   // 0.1 to 6
  int poolGridSegments = 24;       // 2 to 32
  int groundMask = -1;             // layers that count as road
  float groundRaycastIntervalSeconds = 0.1f;  // 0 to 0.5, unscaled
  GroundMode groundMode = GroundMode::Auto;
  float fadeStartMeters = 45.0f;   // >= 0
  float cullDistanceMeters = 70.0f;  // >= 1
  float minLampIntensity = 0.05f;  // 0 to 1, of the lamp's own maximum
  bool disableRealHeadlights = false;
  platform::Material* coneMaterial = nullptr;           // borrowed
  platform::Material* poolMaterial = nullptr;           // borrowed
  platform::Material* decalMaterialTemplate = nullptr;  // borrowed
  platform::Ref<platform::Camera> cameraOverride;

  // The vehicle's component, made below its lamp set (or the vehicle root)
  // when it has none; nullptr for no vehicle.
  static VEXA_LightCones* GetOrCreate(VEXA_CarController* car);

  // The late pass's work, which the late update runs once per frame; for a
  // caller that drives the effect itself.
  void LatePass();

  // Drops the beams and the quad pool; the next late pass builds them again.
  virtual void Rebuild();
  void SetRealHeadlightsDisabled(bool disable);

  bool IsBuilt() const { return state_->built; }
  int ConeCount() const { return static_cast<int>(state_->cones.size()); }
  int ActiveConeCount() const;
  float BrightestLamp() const { return BrightestLamp01(); }
  bool UsingDecalPool() const { return state_->decalMode; }
  bool GroundPoolVisible() const;
  bool RealHeadlightsTrimmed() const { return state_->realLightsTrimmed; }
  platform::Transform& VehicleTransform() const;
  const std::vector<Cone>& Cones() const { return state_->cones; }
  platform::MeshRenderer* PoolRenderer() const;
  platform::DecalProjector* Decal() const;
  platform::Material* DecalMaterial() const;
  platform::Texture2D* DecalTexture() const;
  float SurfaceFade() const { return state_->surfaceFade; }
  float SurfaceFadeTarget() const { return state_->surfaceFadeTarget; }
  bool PoolPoseValid() const { return state_->poolPosValid; }
  platform::Vector3 PoolPosition() const { return state_->poolPos; }
  platform::Quaternion PoolRotation() const { return state_->poolRot; }
  platform::Vector3 GroundNormal() const { return state_->groundNormal; }

  // The shared container, made at the scene root on first use.
  static platform::Transform* VisualsContainer();
  // The stored settings asset, or nullptr when it does not load.
  static VEXA_Settings* SettingsOrNull();
  // The nearest hit along the ray on `mask` that is no trigger and belongs
  // to no rigid body (among the first 16 hits); `hit` is cleared first.
  static bool RoadRaycast(const platform::Vector3& origin, const platform::Vector3& direction, float length, int mask,
                          platform::RaycastHit& hit);
  // Road rays cast since the process started (diagnostics).
  static std::uint64_t RoadRaycastCount();
  // Once per runtime, before its first scene: forgets the shared camera,
  // scene manager, container and pipeline cache.
  static void ResetStatics();

  // The decal pool's 128 x 128 tint texture: the tint's colour, the alpha
  // falling elliptically from the centre. Uploaded once, then unreadable.
  static platform::Texture2D* MakeEllipticalTintTexture(platform::Color tint, float falloffPower);
  // Whether the pipeline's renderer renders deferred (its mode's name
  // contains "deferred" in any case); false for none or on any failure.
  static bool IsDeferred(const platform::RenderPipelineRendererData* renderer);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

  virtual void DrivePool(const platform::Vector3& cameraPosition, float distanceFade);
  virtual void HidePoolPresenters();
  virtual void HideAll();
  virtual bool EnsureBuilt();
  virtual void EnsurePool();

 private:
  struct State {
    std::vector<Cone> cones;
    platform::Ref<VEXA_CarController> car;
    platform::MaterialPropertyBlock mpb;
    platform::Ref<platform::Material> runtimeConeMaterial;
    bool built = false;
    bool realLightsTrimmed = false;
    VEXA_MeshGeometry geometry;        // scratch of the builds
    std::vector<VEXA_Light*> lamps;    // scratch of the builds (kept: a build retried each frame allocates nothing)
    // The ground pool.
    platform::Ref<platform::Transform> poolTf;
    platform::Ref<platform::MeshRenderer> poolRenderer;
    platform::Ref<platform::Mesh> poolMesh;
    platform::Ref<platform::Material> runtimePoolMaterial;
    platform::Vector3 poolPos;
    platform::Quaternion poolRot = platform::Quaternion::identity();
    bool poolPosValid = false;
    float nextGroundRayAt = 0.0f;
    platform::Vector3 groundPoint;
    platform::Vector3 groundNormal = platform::Vector3::up();
    float surfaceFadeTarget = 1.0f;
    float surfaceFade = 1.0f;
    platform::Ref<platform::DecalProjector> decal;
    platform::Ref<platform::Material> decalMaterial;
    platform::Ref<platform::Texture2D> decalTexture;
    bool decalMode = false;
  };

  platform::Material* ResolveConeMaterial();
  static platform::Camera* ResolveCamera(platform::Camera* override);
  bool AnyLampOn() const;
  float BrightestLamp01() const;
  static float LampIntensity01(const Cone& cone);
  void DriveCones(const platform::Vector3& cameraPosition, float distanceFade);
  void SetConesVisible(bool visible);
  void ApplyRealHeadlightTrim();
  void RestoreRealHeadlights();
  static void ApplySoftFadeKeyword();
  static bool DepthTextureAvailable();
  VEXA_CarController* Car();
  void DestroyConesAndPool();
  // The ground pool.
  bool ResolveDecalMode();
  void UpdateGroundPose();
  void ProbeRoadAhead();
  void DriveDecal(float lamp01, float fade);
  void EnsureDecal();
  platform::Material* ResolvePoolMaterial();
  platform::Material* ResolveDecalTemplate();
  platform::MeshRenderer* MakeRenderer(const char* objectName, const char* meshName, platform::Material* material,
                                       platform::Ref<platform::Mesh>& meshOut);

  platform::Transient<State> state_;
};

}  // namespace QuorvaneGames
