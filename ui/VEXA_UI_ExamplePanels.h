#pragma once
// Example panels that show how game code drives vehicles through the facade
// and the input stage, and a world-space label that faces the camera.

#include <memory>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Slider;
class Text;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Inputs;

// A world-space label: each frame it takes the main camera's rotation.
class VEXA_UI_3DText : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_3DText, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_3DText", 0)

 public:
  VEXA_UI_3DText() = default;
  VEXA_UI_3DText(const VEXA_UI_3DText&) = default;

  void LateUpdate() override;
};

// Spawns a vehicle at the main camera and drives it through the facade; each
// operation does nothing while what it needs is missing.
class VEXA_UI_APITest : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_APITest, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_APITest", 0)

 public:
  VEXA_UI_APITest() = default;
  VEXA_UI_APITest(const VEXA_UI_APITest&) = default;

  platform::Ref<VEXA_CarController> spawnableVehicle;  // the template
  platform::Ref<VEXA_CarController> spawnedVehicle;    // the last one spawned

  // Not the player's, not controllable, engine off.
  void SpawnVEXO();
  // Registers the spawned vehicle as the player's (without control), or
  // deregisters the player vehicle.
  void Register(bool registerVehicle);
  void SetCanControl(bool controllable);
  void SetEngine(bool running);
};

// Drives a vehicle from five sliders through its input stage's override.
class VEXA_UI_OverrideVehicleExample : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_OverrideVehicleExample, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_OverrideVehicleExample", 0)

 public:
  VEXA_UI_OverrideVehicleExample();
  // A copy gets a record of its own.
  VEXA_UI_OverrideVehicleExample(const VEXA_UI_OverrideVehicleExample& other);

  platform::Ref<VEXA_CarController> targetVehicle;
  bool takePlayerVehicle = true;  // the target follows the player vehicle
  std::shared_ptr<VEXA_Inputs> newInputs;
  bool overrideNow = false;
  platform::Ref<platform::Text> statusText;
  platform::Ref<platform::Slider> throttle, brake, steering, handbrake, nos;

  void EnableOverride();
  void DisableOverride();

  void Update() override;
};

}  // namespace QuorvaneGames
