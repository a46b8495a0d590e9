#pragma once
// VEXA_Light: one lamp of a vehicle. Its function decides when it lights, from
// the switches of the vehicle's lamp set; once per frame it fades its own
// intensity toward that target, writes it to the light source on its object,
// makes its lens (and any extra meshes) glow in proportion and scales a lens
// flare by the camera's distance and viewing angle. Impacts wear down its
// strength and can smash it (it then stays dark and the lamp-broken event is
// raised); a repair mends it. A lamp may live outside a vehicle: it then
// fades to dark.
//
// Glowing materials are copied once per renderer slot and shared by every
// lamp that glows through that slot; the last lamp to go puts the slot's
// earlier material back and frees the copy. An authored material is used as
// it is: never copied, never put on a renderer, never freed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Camera;
class LensFlareComponent;
class Material;
class Renderer;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Lights;

class VEXA_Light : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Light, VEXA_Component, "QuorvaneGames.VEXA_Light", 0)

 public:
  enum class LightType : std::int32_t {
    Headlight_LowBeam = 0,
    Headlight_HighBeam = 1,
    Brakelight = 2,
    Taillight = 3,
    Reverselight = 4,
    IndicatorLeftLight = 5,
    IndicatorRightLight = 6,
  };

  // One material that glows, shared by every lamp that glows through it.
  struct EmissiveMaterialState {
    platform::Ref<platform::Renderer> renderer;  // the slot's renderer (made copies only)
    int index = 0;                               // the slot
    platform::Material* original = nullptr;      // what the slot held before the copy
    platform::Material* material = nullptr;      // the copy, or the supplied material
    int users = 0;
    bool owned = false;  // this state made the copy
    bool initialized = false;
    platform::Color lastColor;
    std::string lastKeyword;
    std::string lastProperty;
    int propertyId = 0;
    const platform::Material* lastAppliedMaterial = nullptr;
  };

  // A further mesh that glows with the lamp.
  struct VEXA_EmissiveRenderer {
    platform::Ref<platform::Renderer> emissiveRenderer;
    int emissiveMaterialIndex = 0;                    // >= 0
    platform::Material* emissiveMaterial = nullptr;  // empty when authored; filled at start
    platform::Color emissiveColor = platform::Color(1.0f, 1.0f, 1.0f, 1.0f);  // high dynamic range
    std::string shaderKeywordEmissionEnable = "_EMISSION";
    std::string shaderKeywordEmissionColor = "_EmissionColor";
    platform::Transient<EmissiveMaterialState*> state;  // run time
  };

  VEXA_Light() = default;
  VEXA_Light(const VEXA_Light&) = default;
  ~VEXA_Light() override;

  // Authored.
  LightType lightType = LightType::Headlight_LowBeam;
  platform::LightRenderMode lightRendererMode = platform::LightRenderMode::Auto;  // replaced at start unless overridden
  bool overrideRenderMode = false;
  float intensity = 1.0f;   // 0.1 to 10, brightness fully on
  float smoothness = 0.5f;  // 0.1 to 1, fade rate
  platform::Ref<platform::Renderer> emissiveRenderer;  // the lens mesh
  int emissiveMaterialIndex = 0;                       // >= 0, the lens's material slot
  platform::Material* emissiveMaterial = nullptr;     // empty when authored; the glowing material after start
  platform::Color emissiveColor = platform::Color(1.0f, 1.0f, 1.0f, 1.0f);  // lens colour at intensity 1
  std::string shaderKeywordEmissionEnable = "_EMISSION";     // empty enables none
  std::string shaderKeywordEmissionColor = "_EmissionColor";  // empty writes no colour
  std::vector<VEXA_EmissiveRenderer> additionalEmissiveRenderers;
  bool useLensFlares = true;
  float flareBrightness = 1.0f;      // 0 to 10
  float flareHalfDistance = 200.0f;  // >= 1, m: the distance factor is one half there
  bool isBreakable = true;
  float strength = 100.0f;  // >= 0, toughness left
  int breakPoint = 35;      // >= 0: smashed at this strength or below

  // Run time.
  float currentIntensity = 0.0f;
  float finalFlareBrightness = 0.0f;
  float orgStrength = 100.0f;  // strength at start
  bool broken = false;

  // The light source on the lamp's object, looked up when not yet known.
  platform::Light* LightSource();
  float MaxLightIntensity() const { return intensity; }
  float PipelineIntensityScale() const { return 1.0f; }
  // The lens's shared state, or nullptr.
  EmissiveMaterialState* emissiveState() const { return *emissiveState_; }
  // The lens-flare component found at start, or nullptr.
  platform::LensFlareComponent* lensFlare() const { return lensFlare_SRP_->get(); }

  // An impact share from the damage component: wears the strength down by 20
  // per unit and smashes the lamp at the break point.
  void OnCollision(float impulse);
  // Mends the lamp and gives back the strength it started with.
  void OnRepair();

  // The light source's colour, white without one.
  platform::Color GetLightColor();
  void SetLightColor(platform::Color color);

  // Reloads the runtime state (on enable and disable): dark, no flare.
  void Reload();
  // Authoring clean-up: empty keyword and property names take the defaults;
  // an extra mesh without colour glows white and takes the lamp's names.
  void OnValidate();

  // The live shared states of the process.
  static const std::vector<std::unique_ptr<EmissiveMaterialState>>& EmissiveStates();
  // The distance factor of the flare: 1 up to r metres, one half at
  // flareHalfDistance.
  float FlareDistanceFactor(float distanceToCam, float referenceDistance) const;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void ReloadOnEnableDisable() override { Reload(); }
  void JoinLampSet() override;

 private:
  void InitEmissiveMaterials();
  EmissiveMaterialState* AcquireEmissiveMaterial(platform::Renderer* renderer, int index,
                                                 platform::Material* supplied);
  void ApplyEmission(platform::Material* material, EmissiveMaterialState* state, platform::Color color,
                     const std::string& keyword, const std::string& property);
  void ReleaseEmissiveMaterials();
  float TargetIntensity(const VEXA_Lights& lights) const;
  // Eases towards the input and drives the lamp's light source (nullptr: none) and lenses.
  void Lighting(float input, platform::Light* source);
  void LensFlare_SRP();
  void FindMainCamera();

  platform::Transient<EmissiveMaterialState*> emissiveState_;
  platform::Transient<std::vector<EmissiveMaterialState*>> ownedEmissiveStates_;
  platform::Transient<platform::Ref<platform::LensFlareComponent>> lensFlare_SRP_;
  platform::Transient<platform::Ref<platform::Camera>> mainCam_;
  platform::Transient<platform::Ref<platform::Light>> lightSource_;
};

}  // namespace QuorvaneGames
