/*
 * Drives the photo mode panel by calling the scene's photo mode object and keeping the interface
 * in step with it. Entering switches the interface over, refreshes the label, sets up the slider
 * and then sets feedingTouch. While that flag is set, Update relays touch input every frame or,
 * once photo mode has ended elsewhere, puts the interface back. Both ways out restore the roots
 * and clear the flag. A capture runs beside this as a coroutine.
 */
#include "vexa/ui/VEXA_UI_PhotoMode.h"

#include <cstddef>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/mobile/VEXA_UI_Joystick.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/ui/VEXA_UIFormat.h"

namespace QuorvaneGames {

VEXA_UI_PhotoMode::VEXA_UI_PhotoMode(const VEXA_UI_PhotoMode& other)
    : VEXA_UIComponent(other),
      hideWhilePhotoMode(other.hideWhilePhotoMode),
      photoModeOverlay(other.photoModeOverlay),
      hideWhileCapturing(other.hideWhileCapturing),
      modeLabel(other.modeLabel),
      fovSlider(other.fovSlider),
      fovLabel(other.fovLabel),
      mobileJoysticksRoot(other.mobileJoysticksRoot),
      leftJoystick(other.leftJoystick),
      rightJoystick(other.rightJoystick) {}

void VEXA_UI_PhotoMode::TogglePhotoMode() {
  VEXA_PhotoMode* photo = VEXA_PhotoMode::Instance();
  if (photo->InPhotoMode()) {
    photo->ExitPhotoMode();
    SetPhotoUIActive(false);
    feedingTouch = false;
    return;
  }
  photo->EnterPhotoMode();
  if (!photo->InPhotoMode()) return;  // refused (no player vehicle or camera): the interface stays as it was
  SetPhotoUIActive(true);
  RefreshModeLabel();
  InitFovSlider();
  feedingTouch = true;
}

void VEXA_UI_PhotoMode::SetPhotoUIActive(bool active) {
  if (active) {
    // One flag for each root, by index, so an empty reference keeps its place and the later ones
    // still match.
    priorActiveStates.assign(hideWhilePhotoMode.size(), false);
    for (std::size_t i = 0; i < hideWhilePhotoMode.size(); ++i)
      if (platform::GameObject* root = hideWhilePhotoMode[i].get()) {
        // Must be read before the root is hidden. A second activation without a restore between
        // would record every root as inactive. The root's own flag is taken because that is what
        // SetActive writes back.
        priorActiveStates[i] = root->activeSelf();
        root->SetActive(false);
      }
  } else {
    // A root without a saved flag is shown: with two flags saved and three roots in the list, the
    // third gets true.
    for (std::size_t i = 0; i < hideWhilePhotoMode.size(); ++i)
      if (platform::GameObject* root = hideWhilePhotoMode[i].get())
        root->SetActive(i < priorActiveStates.size() ? static_cast<bool>(priorActiveStates[i]) : true);
  }
  if (platform::GameObject* overlay = photoModeOverlay.get()) overlay->SetActive(active);
  if (platform::GameObject* joysticks = mobileJoysticksRoot.get()) {
    const VEXA_Settings* settings = VEXASettings();
    joysticks->SetActive(active && settings != nullptr && settings->mobileControllerEnabled);
  }
}

void VEXA_UI_PhotoMode::RefreshModeLabel() {
  if (platform::Text* label = modeLabel.get()) label->text = "Camera: " + VEXA_PhotoMode::Instance()->CurrentModeName();
}

void VEXA_UI_PhotoMode::CycleCameraMode() {
  VEXA_PhotoMode::Instance()->CyclePhotoCameraMode();
  RefreshModeLabel();
}

void VEXA_UI_PhotoMode::SetOrbitMode() {
  VEXA_PhotoMode::Instance()->SetCameraMode(VEXA_PhotoMode::PhotoCameraMode::Orbit);
  RefreshModeLabel();
}

void VEXA_UI_PhotoMode::SetFreeCamMode() {
  VEXA_PhotoMode::Instance()->SetCameraMode(VEXA_PhotoMode::PhotoCameraMode::FreeCam);
  RefreshModeLabel();
}

void VEXA_UI_PhotoMode::InitFovSlider() {
  platform::Slider* slider = fovSlider.get();
  if (slider == nullptr) return;
  VEXA_PhotoMode* photo = VEXA_PhotoMode::Instance();
  // While this is set OnFOVChanged returns at once, so an event raised by changing the range
  // cannot send a half-prepared value to the camera.
  suppressFOVCallback = true;
  slider->wholeNumbers = false;
  slider->SetRange(photo->minFOV, photo->maxFOV);
  slider->SetValueWithoutNotify(photo->fieldOfView);
  suppressFOVCallback = false;
  // Read back from the slider, so the camera and the label both get the value it settled on within
  // the range.
  const float value = slider->value();
  photo->SetFieldOfView(value);
  ShowFov(value);
}

void VEXA_UI_PhotoMode::OnFOVChanged(float value) {
  if (suppressFOVCallback) return;
  VEXA_PhotoMode::Instance()->SetFieldOfView(value);
  ShowFov(value);
}

void VEXA_UI_PhotoMode::ShowFov(float value) {
  if (platform::Text* label = fovLabel.get()) label->text = ui_format::Whole(value);
}

void VEXA_UI_PhotoMode::Capture() { StartCoroutine(CaptureRoutine()); }

platform::Coroutine VEXA_UI_PhotoMode::CaptureRoutine() {
  if (platform::GameObject* hidden = hideWhileCapturing.get()) hidden->SetActive(false);
  // Lets a frame begin with the object already inactive before the photo is taken.
  co_await platform::NextFrame{};
  VEXA_PhotoMode::Instance()->CapturePhoto();
  co_await platform::WaitForSecondsRealtime(kCaptureHoldSeconds);
  if (platform::GameObject* hidden = hideWhileCapturing.get()) hidden->SetActive(true);
}

void VEXA_UI_PhotoMode::Update() {
  if (!feedingTouch) return;
  VEXA_PhotoMode* photo = VEXA_PhotoMode::Instance();
  if (!photo->InPhotoMode()) {
    SetPhotoUIActive(false);
    feedingTouch = false;
    return;
  }
  const platform::GameObject* joysticks = mobileJoysticksRoot.get();
  if (joysticks != nullptr && joysticks->activeInHierarchy()) {
    const VEXA_UI_Joystick* left = leftJoystick.get();
    const VEXA_UI_Joystick* right = rightJoystick.get();
    photo->touchLeftStick = left != nullptr ? left->inputVector : platform::Vector2();
    photo->touchRightStick = right != nullptr ? right->inputVector : platform::Vector2();
    // Up alone gives 1, down alone gives -1, and both held together cancel to 0.
    photo->touchElevation = (elevateUpHeld ? 1.0f : 0.0f) - (elevateDownHeld ? 1.0f : 0.0f);
  } else {
    // With the joysticks hidden, zeros are written so that the last stick reading does not keep
    // moving the camera.
    photo->touchLeftStick = platform::Vector2();
    photo->touchRightStick = platform::Vector2();
    photo->touchElevation = 0.0f;
  }
}

}  // namespace QuorvaneGames
