#pragma once
// VEXA_PhotoMode: the scene singleton that freezes the game (time scale 0,
// listener paused) and hands the view to a separate photo camera that the
// player orbits, turns around automatically or flies freely around the player
// vehicle, then captures screenshots into the data folder's "Photos". It runs
// on real time, since the time scale is 0 while it is on. The static flag
// tells the rest of the system that photo mode holds the clock.

#include <string>

#include "vexa/core/scene/VEXA_Singleton.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Camera;
class GameObject;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Camera;

class VEXA_PhotoMode : public VEXA_Singleton<VEXA_PhotoMode> {
  PLATFORM_TYPE(VEXA_PhotoMode, VEXA_Singleton<VEXA_PhotoMode>, "QuorvaneGames.VEXA_PhotoMode", 0)

 public:
  enum class PhotoCameraMode { Orbit = 0, FreeCam = 1, AutoOrbit = 2 };

  VEXA_PhotoMode() = default;
  VEXA_PhotoMode(const VEXA_PhotoMode&) = default;

  inline static bool IsActive = false;  // photo mode holds the clock

  PhotoCameraMode cameraMode = PhotoCameraMode::Orbit;
  float fieldOfView = 60.0f;             // degrees, applied every frame
  float minFOV = 20.0f;                  // degrees
  float maxFOV = 90.0f;                  // degrees
  float orbitSensitivity = 0.3f;         // degrees per unit of pointer movement
  float zoomSpeed = 0.3f;                // m per scroll step
  float minDistance = 2.5f;              // m from 1 m above the vehicle's origin
  float maxDistance = 20.0f;             // m
  float autoOrbitSpeed = 20.0f;          // degrees per real second
  float freeCamMoveSpeed = 3.6f;         // m per real second
  float freeCamBoostMultiplier = 3.0f;   // speed factor while Left Shift is held
  float freeCamLookSensitivity = 0.036f; // degrees per unit of mouse movement
  float freeCamMaxRadius = 40.0f;        // m, the free camera's largest distance from the vehicle
  platform::Vector2 touchLeftStick;      // on-screen sticks, -1..1 each, written by the panel
  platform::Vector2 touchRightStick;
  float touchElevation = 0.0f;           // on-screen up/down, -1..1
  float touchOrbitSpeed = 36.0f;         // degrees per real second at full left stick
  float touchZoomSpeed = 3.6f;           // m per real second at full right stick
  float touchLookSpeed = 36.0f;          // degrees per real second at full right stick
  int superSize = 2;                     // screenshot resolution multiplier

  platform::Ref<platform::Transform> target;       // the player vehicle's transform
  platform::Ref<VEXA_Camera> sourceCamera;         // the player camera that was hidden
  platform::Ref<platform::GameObject> photoCameraGO;  // "VEXA_PhotoCamera"
  platform::Ref<platform::Camera> photoCamComponent;  // its render camera
  float previousTimeScale = 1.0f;
  bool previousAudioPause = false;
  float orbitYaw = 0.0f;    // degrees
  float orbitPitch = 0.0f;  // degrees, -10..80
  float distance = 6.0f;    // m
  float freeYaw = 0.0f;     // degrees
  float freePitch = 0.0f;   // degrees, -89..89

  bool InPhotoMode() const { return inPhotoMode_; }
  // "Orbit", "Free Cam" or "Auto-Orbit".
  std::string CurrentModeName() const;

  void EnterPhotoMode();
  void ExitPhotoMode();
  // Seeds the new mode from the photo camera's pose, so the view stays put.
  void SetCameraMode(PhotoCameraMode mode);
  void CyclePhotoCameraMode();
  // Clamped to [minFOV, maxFOV]; applied to the photo camera at once.
  void SetFieldOfView(float fov);
  // Writes a PNG of the view at superSize times the screen size into
  // "Photos" under the data folder and returns its path; "" (with a warning
  // naming the path and the reason) when nothing was written.
  std::string CapturePhoto();

  // The flag false (before a runtime's first scene and at its end).
  static void ResetStatics();

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void SeedOrbitFromCurrent();
  void SeedFreeCamFromCurrent();
  void UpdateOrbit(bool automatic);
  void UpdateFreeCam();

  bool inPhotoMode_ = false;
};

}  // namespace QuorvaneGames
