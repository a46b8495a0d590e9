#pragma once
// VEXA_PoliceLights: a police light bar. Either electronic red and blue
// groups giving alternating double flashes on scaled game time (two red
// flashes in the first half second, two blue ones in the second), or, with
// rotating reflectors, steady white bulbs behind coloured covers while the
// reflectors turn. `sirenMode` switches the bar; SetSiren is the operation
// game code and buttons call. Bulb colours go through one per-renderer
// property block ("_EmissionColor"), so shared bulb materials stay as they
// are. Lights only: no sound is attached.
//
// VEXA_PoliceFlare: the values of a flare around a spotlight (data only).

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/render/material_property_block.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Light;
class Renderer;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_PoliceLights : public VEXA_Component {
  PLATFORM_TYPE(VEXA_PoliceLights, VEXA_Component, "QuorvaneGames.VEXA_PoliceLights", 0)

 public:
  enum class SirenMode : int { Off = 0, On = 1 };

  VEXA_PoliceLights() = default;
  VEXA_PoliceLights(const VEXA_PoliceLights&) = default;

  SirenMode sirenMode = SirenMode::Off;                       // the bar is on or off
  std::vector<platform::Ref<platform::Light>> redLights;      // red group's lights
  std::vector<platform::Ref<platform::Light>> blueLights;     // blue group's lights
  std::vector<platform::Ref<platform::Renderer>> redBulbs;    // red group's bulb meshes (emissive materials)
  std::vector<platform::Ref<platform::Renderer>> blueBulbs;   // blue group's bulb meshes
  float emissionIntensity = 8.0f;                             // >= 0 (negative acts as 0): glow of a lit bulb
  std::vector<platform::Ref<platform::Transform>> rotatingReflectors;  // empty: electronic flashing
  float rotationSpeed = 360.0f;                               // degrees/s, >= 0 (negative acts as 0)
  std::vector<platform::Ref<platform::Light>> whiteLights;    // with reflectors only
  std::vector<platform::Ref<platform::Renderer>> whiteBulbs;  // with reflectors only

  // The property id of "_EmissionColor".
  static int EmissionColorId();

  // Reflectors are set: the bar turns them instead of flashing.
  bool HasRotators() const { return !rotatingReflectors.empty(); }

  // false: off at once. true: on; the flash cycle restarts unless the bar is
  // already on.
  void SetSiren(bool state);
  // Stores the groups' state and applies the red, blue and white groups.
  void ApplyState(bool red, bool blue);
  // One group's lights (intensity 1 or 0) and bulbs (emission colour ×
  // intensity or (0, 0, 0, 1)); bulbs only once the property block exists.
  void ApplyGroup(const std::vector<platform::Ref<platform::Light>>& lights,
                  const std::vector<platform::Ref<platform::Renderer>>& bulbs, platform::Color colour, bool on);

  // The electronic pattern at `cycleTime` seconds after the cycle started:
  // which group is lit with the bar on.
  static void FlashState(float cycleTime, bool& red, bool& blue);

  // Run-time state.
  float startedAt() const { return *startedAt_; }
  bool redActive() const { return *redActive_; }
  bool blueActive() const { return *blueActive_; }
  bool hasPropertyBlock() const { return *hasBlock_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  platform::Transient<platform::MaterialPropertyBlock> emissionBlock_;
  platform::Transient<bool> hasBlock_;
  platform::Transient<float> startedAt_;
  platform::Transient<bool> redActive_;
  platform::Transient<bool> blueActive_;
};

// The values of a flare drawn around a spotlight: it follows the light's
// colour, direction and enabled state, at most `brightness` seen along the
// light's axis. Carries data only.
class VEXA_PoliceFlare : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_PoliceFlare, platform::Behaviour, "QuorvaneGames.VEXA_PoliceFlare", 0)

 public:
  VEXA_PoliceFlare() = default;
  VEXA_PoliceFlare(const VEXA_PoliceFlare&) = default;

  platform::Ref<platform::Light> source;  // the spotlight
  float brightness = 0.7f;                // >= 0
};

}  // namespace QuorvaneGames
