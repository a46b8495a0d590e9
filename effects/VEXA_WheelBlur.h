#pragma once
// VEXA_WheelBlur: a blurred-wheel mesh over every wheel, faded in as the
// wheel spins faster and as the player camera moves away from it. An add-on
// of the vehicle (the add-on container's WheelBlur), priority 6: its late
// pass runs after the wheels have been posed. It only reads wheel state.
//
// Before its first frame it copies the settings' `wheelBlur` template (a
// holder with a child mesh renderer) once per active wheel as children of
// its own object. Each late pass smooths a blur value per wheel toward
// |rpm| / 2000 (above 2000 rpm it exceeds 1), writes fade × blur ×
// clamp01(multiplier) to the renderer's "_BlurIntensity" through one shared
// property block and poses the holder on the wheel model (offset outward,
// camber, spin, damage wobble), those two only in a frame that draws the
// vehicle. Materials are never copied.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/material_property_block.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Material;
class MeshRenderer;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_WheelCollider;

class VEXA_WheelBlur : public VEXA_Component {
  PLATFORM_TYPE(VEXA_WheelBlur, VEXA_Component, "QuorvaneGames.VEXA_WheelBlur", 6)

 public:
  // The template the shipped settings name, registered in code on first use.
  static constexpr const char* DefaultTemplateName = "VEXA_BlurredWheel";
  static constexpr const char* DefaultMaterialName = "VEXA_BlurredWheel";

  // One blurred wheel.
  struct Wheel {
    platform::Ref<platform::MeshRenderer> blurredWheel;  // the blurred mesh's renderer
    platform::Ref<VEXA_WheelCollider> wheelCollider;     // the wheel it follows
    float wheelRPM = 0.0f;       // accumulated spin value (not a speed)
    float lastFiniteRPM = 0.0f;  // the last finite wheel speed read, rpm
  };

  // Settings of one wheel in place of the shared ones.
  struct WheelOverride {
    platform::Ref<VEXA_WheelCollider> wheelCollider;
    platform::Material* material = nullptr;            // empty: the shared material
    platform::Vector3 offset{0.1f, 0.0f, 0.0f};        // m, as the shared offset
    float scale = 0.06f;                               // 0..0.2
  };

  VEXA_WheelBlur() = default;
  VEXA_WheelBlur(const VEXA_WheelBlur&) = default;

  std::vector<WheelOverride> wheelOverrides;
  platform::Material* targetMaterial = nullptr;  // reads "_BlurIntensity"; empty keeps the template's
  platform::Vector3 offset{0.1f, 0.0f, 0.0f};    // m, local: added on right-hand wheels, subtracted on left-hand ones
  float scale = 0.06f;                           // 0..0.2, uniform scale of the blurred mesh
  float rotationSpeed = 0.25f;                   // 0..5, spin relative to the accumulated wheel spin
  float smoothness = 20.0f;                      // 1/s, >= 0: how fast the blur follows the wheel speed
  float multiplier = 1.0f;                       // 0..1 (clamped when used), overall strength

  // The property id of "_BlurIntensity".
  static int BlurIntensityID();
  // 0 for a non-finite angle, else the remainder of degrees / 360 (sign kept).
  static float SafeAngle(float degrees);
  // The first entry for that wheel, or nullptr.
  const WheelOverride* GetWheelOverride(const VEXA_WheelCollider* wheelCollider) const;

  // Makes one blurred wheel per active wheel of the vehicle (after removing
  // every direct child of this object).
  void CreateRenderers();
  // Destroys every direct child of this object at the end of the frame;
  // the Editor form at once.
  void DestroyRenderers();
  void DestroyRenderersEditor();
  // Re-poses every blurred wheel and zeroes its spin and shown blur; the
  // smoothed values are kept.
  void Reload();
  // Re-poses every blurred wheel at the centre of its wheel model's
  // renderers (an authoring preview).
  void Toggle();

  // The blur update of one late pass, for `dt` seconds of frame time.
  void UpdateBlur(float dt);

  // The camera fade: 1 without a camera, else clamp01((distance - 1.5) / 3.5).
  static float CameraFade(bool hasCamera, float distance);

  // Registers the default blurred-wheel template with the current runtime
  // unless one of that name is known.
  static void EnsureDefaultTemplate();

  const std::vector<Wheel>& wheelBlurRenderers() const { return *wheels_; }
  const std::vector<float>& blurIntensity() const { return *blur_; }
  std::vector<float>& blurIntensity() { return *blur_; }

 protected:
  void Start() override;
  void LateUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  // The pose shared by the late pass, Reload and Toggle; `atBoundsCenter`
  // places the holder at the wheel model's renderer centre.
  void Pose(Wheel& wheel, bool atBoundsCenter);
  // Writes every disc's shown blur and poses it; the late pass runs it only
  // for a frame that draws the vehicle (VEXA_VehicleView).
  void ShowDiscs();
  static void CatchUpDiscs(platform::Component& owner, int part);
  void WriteIntensity(platform::MeshRenderer& renderer, float value);

  platform::Transient<std::vector<Wheel>> wheels_;
  platform::Transient<std::vector<float>> blur_;
  platform::Transient<platform::MaterialPropertyBlock> blurPropertyBlock_;
};

}  // namespace QuorvaneGames
