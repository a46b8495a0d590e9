#pragma once
// --camera MODE: starts the player camera in one of its views (chase, hood,
// wheel, roadside, cinematic). A runtime service that, at the start of each
// frame, switches the scene's player camera to the view once the camera and
// what the view needs (the car's hood or wheel camera mount) are there.

#include <string_view>

#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/runtime/runtime.h"

namespace demo_app {

// The camera mode named on the command line; false for another word.
bool ParseCameraMode(std::string_view text, QuorvaneGames::VEXA_Camera::CameraMode& mode);

class CameraStart : public platform::RuntimeService {
 public:
  explicit CameraStart(QuorvaneGames::VEXA_Camera::CameraMode mode) : mode_(mode) {}
  void BeginFrame() override;
  bool applied() const { return applied_; }

 private:
  QuorvaneGames::VEXA_Camera::CameraMode mode_;
  bool applied_ = false;
};

}  // namespace demo_app
