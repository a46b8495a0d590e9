/*
 * Turns a command-line word into a camera mode and applies it to the player camera, trying again
 * each frame until it takes.
 */
#include "apps/vexa-demo/camera_start.h"

#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"

namespace demo_app {

using Mode = QuorvaneGames::VEXA_Camera::CameraMode;

// Matches the whole word, case included. On failure `mode` keeps the value it had.
bool ParseCameraMode(std::string_view text, Mode& mode) {
  const struct {
    std::string_view name;
    Mode mode;
  } names[] = {{"chase", Mode::TPS},     {"hood", Mode::FPS},           {"wheel", Mode::WHEEL},
               {"roadside", Mode::FIXED}, {"cinematic", Mode::CINEMATIC}};
  for (const auto& n : names)
    if (n.name == text) {
      mode = n.mode;
      return true;
    }
  return false;
}

void CameraStart::BeginFrame() {
  if (applied_) return;
  platform::GameObject* rig = platform::GameObject::Find("VEXA_Camera");
  auto* camera = rig != nullptr ? rig->GetComponent<QuorvaneGames::VEXA_Camera>() : nullptr;
  if (camera == nullptr) return;
  // The car's camera mounts are found once the camera follows the car.
  if (mode_ == Mode::FPS && camera->cameraTarget.HoodCamera() == nullptr) return;
  if (mode_ == Mode::WHEEL && camera->cameraTarget.WheelCamera() == nullptr) return;
  if (camera->cameraMode != mode_) camera->ChangeCamera(mode_);
  // Reads the mode back instead of assuming the switch worked; if the camera is in another mode,
  // the next frame tries again. Once applied, later view changes by the player are left alone.
  applied_ = camera->cameraMode == mode_;
  if (applied_) platform::Debug::Log("Demo: the player camera starts in mode " + std::to_string(static_cast<int>(mode_)));
}

}  // namespace demo_app
