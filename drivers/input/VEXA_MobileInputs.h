#pragma once
// VEXA_MobileInputs: the per-frame aggregate of the on-screen touch controls
// (throttle, steer, brake, handbrake, nitrous), read by the input manager
// while the mobile controller is on. Each frame it shows or hides its canvas
// and the controls by the settings' controller kind (steering buttons, tilt,
// wheel or joystick), then gathers the controls' values: the canvas hides
// while a menu is open and while there is no player vehicle to drive (when
// the scene manager asks for that), and stays as it is, values included,
// during photo mode and replays.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class GameObject;
}

namespace QuorvaneGames {

class VEXA_UIController;
class VEXA_UI_Joystick;
class VEXA_UI_SteeringWheelController;

class VEXA_MobileInputs : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_MobileInputs, VEXA_GenericComponent, "QuorvaneGames.VEXA_MobileInputs", 0)

 public:
  VEXA_MobileInputs() = default;
  VEXA_MobileInputs(const VEXA_MobileInputs&) = default;

  platform::Ref<platform::GameObject> mobileCanvas;  // root of the controls, shown while the mobile controller is on
  platform::Ref<VEXA_UIController> throttle, brake, left, right, ebrake, nos;  // the buttons (ebrake: handbrake)
  platform::Ref<VEXA_UI_SteeringWheelController> steeringWheel;
  platform::Ref<VEXA_UI_Joystick> joystick;

  float throttleInput = 0.0f;  // 0 to 1, nitrous included
  float steerInput = 0.0f;     // -1 left to 1 right
  float brakeInput = 0.0f;     // 0 to 1
  float ebrakeInput = 0.0f;    // handbrake, 0 to 1
  float nosInput = 0.0f;       // 0 to 1
  bool _missingCanvasWarned = false;

  inline static platform::Ref<VEXA_MobileInputs> instance;  // the registered instance
  inline static bool instanceSearched = false;              // a scene search was made since the last reset

  // The registered instance; when none is and no search was made since the
  // last reset, the first active one in the scene is found and registered.
  // nullptr when there is none.
  static VEXA_MobileInputs* Instance();
  // Forgets the instance and the search; runs before any scene loads.
  static void ResetInstance();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void ZeroValues();
  void ShowControls(const VEXA_Settings& settings);
  void GatherValues(const VEXA_Settings& settings);
};

}  // namespace QuorvaneGames
