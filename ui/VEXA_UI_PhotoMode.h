#pragma once
// VEXA_UI_PhotoMode: the on-screen side of photo mode. Its toggle enters and
// leaves the scene's photo mode; while photo mode is on it hides the
// gameplay roots (each gets back the active state it had before), shows its
// overlay with the capture, camera-mode, exit and field-of-view controls,
// and relays the on-screen joysticks and elevation buttons to the photo
// camera when the mobile controller is on in the runtime settings. When
// photo mode ends by another path (its own exit key, say), the roots come
// back in the next frame. A capture hides `hideWhileCapturing` for the frame
// the photo is taken and shows it again a quarter second of real time later
// (game time is frozen in photo mode).

#include <vector>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class GameObject;
class Slider;
class Text;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_UI_Joystick;

class VEXA_UI_PhotoMode : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_PhotoMode, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_PhotoMode", 0)

 public:
  // Real seconds the capture-hidden object stays hidden after the photo.
  static constexpr float kCaptureHoldSeconds = 0.25f;

  VEXA_UI_PhotoMode() = default;
  // Copies the authored references; the copy is not feeding touch input.
  VEXA_UI_PhotoMode(const VEXA_UI_PhotoMode& other);

  std::vector<platform::Ref<platform::GameObject>> hideWhilePhotoMode;  // heads-up and settings roots
  platform::Ref<platform::GameObject> photoModeOverlay;   // shown only while photo mode is on
  platform::Ref<platform::GameObject> hideWhileCapturing;  // optional
  platform::Ref<platform::Text> modeLabel;                 // optional: "Camera: <mode>"
  platform::Ref<platform::Slider> fovSlider;               // optional, wired to OnFOVChanged
  platform::Ref<platform::Text> fovLabel;                  // optional: the field of view as a whole number
  platform::Ref<platform::GameObject> mobileJoysticksRoot;
  platform::Ref<VEXA_UI_Joystick> leftJoystick;   // orbit or move
  platform::Ref<VEXA_UI_Joystick> rightJoystick;  // zoom or look

  // Run-time state.
  std::vector<bool> priorActiveStates;  // each hidden root's own active flag before photo mode
  bool feedingTouch = false;            // photo mode was entered through the panel
  bool elevateUpHeld = false;
  bool elevateDownHeld = false;
  bool suppressFOVCallback = false;  // set while the panel moves the slider itself

  void TogglePhotoMode();
  void CycleCameraMode();
  void SetOrbitMode();
  void SetFreeCamMode();
  void OnFOVChanged(float value);
  void Capture();
  void StartElevateUp() { elevateUpHeld = true; }
  void StopElevateUp() { elevateUpHeld = false; }
  void StartElevateDown() { elevateDownHeld = true; }
  void StopElevateDown() { elevateDownHeld = false; }

 protected:
  void Update() override;

 private:
  void SetPhotoUIActive(bool active);
  void RefreshModeLabel();
  void InitFovSlider();
  void ShowFov(float value);
  platform::Coroutine CaptureRoutine();
};

}  // namespace QuorvaneGames
