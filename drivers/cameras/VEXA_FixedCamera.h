#pragma once
// VEXA_FixedCamera: the roadside camera of the FIXED view. It stands still,
// turns to follow the player vehicle with a zoom by distance, and jumps ahead
// of the vehicle once it is more than maxDistance away.

#include <array>

#include "vexa/core/scene/VEXA_Singleton.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/raycast_hit.h"

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_FixedCamera : public VEXA_Singleton<VEXA_FixedCamera> {
  PLATFORM_TYPE(VEXA_FixedCamera, VEXA_Singleton<VEXA_FixedCamera>, "QuorvaneGames.VEXA_FixedCamera", 0)

 public:
  VEXA_FixedCamera() = default;
  VEXA_FixedCamera(const VEXA_FixedCamera&) = default;

  platform::Vector3 targetPosition = platform::Vector3::zero();  // m, world aim point
  float maxDistance = 50.0f;   // m, distance at which the camera jumps ahead, > 0
  float distance = 0.0f;       // m, current distance to the vehicle
  float minimumFOV = 20.0f;    // degrees, when the vehicle is two thirds of maxDistance away or more
  float maximumFOV = 60.0f;    // degrees, when the vehicle is near
  bool canTrackNow = false;    // set by the player camera: true in FIXED
  std::array<platform::RaycastHit, 16> raycastHitsBuffer{};  // reused by ChangePosition

  // Moves the camera ahead of the vehicle: onto the first obstacle within
  // maxDistance in a direction up to 15 degrees off the vehicle's heading
  // (3 m back toward the car), else 0.9 maxDistance ahead and 2.5 to 7.5 m up.
  void ChangePosition();

 protected:
  void LateUpdate() override;

 private:
  // The player camera's vehicle while it has one and tracking is on.
  VEXA_CarController* TrackedVehicle();
};

}  // namespace QuorvaneGames
