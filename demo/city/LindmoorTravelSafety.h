#pragma once
// LindmoorTravelSafety: decides whether the player vehicle, and the trailer
// hitched to it, can be put down at an arrival pose: nothing but its own
// colliders (and the trailer's) inside the box around its colliders, and
// every corner and the centre of that box above level static ground. The
// fast travel asks it once per arrival slot; its refusal texts go to the
// player unchanged.
//
// The two query buffers are made with the object and reused, so a test
// allocates only the list of the hierarchy's colliders. A query that fills
// its whole buffer counts as a failure, since its answer may be incomplete.

#include <array>
#include <string>
#include <vector>

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/raycast_hit.h"

namespace platform {
class Collider;
class Transform;
}  // namespace platform

namespace QuorvaneGames {
class VEXA_CarController;
}

namespace QuorvaneGames::Lindmoor {

class LindmoorTravelSafety {
 public:
  static constexpr int kOverlapSlots = 128;
  static constexpr int kGroundHitSlots = 64;
  static constexpr float kBoxMargin = 0.04f;      // m added to each half extent of the overlap box
  static constexpr float kRayLift = 0.2f;         // m above the arrival height where the ground rays start
  static constexpr float kRayLength = 5.0f;       // m
  static constexpr float kMinGroundUp = 0.8f;     // smallest vertical component of a level ground normal

  static constexpr const char* kNoVehicle = "No usable player vehicle.";
  static constexpr const char* kBlocked = "Arrival area is blocked. Drive there or try again.";
  static constexpr const char* kNotLevel = "Arrival ground is not clear and level enough for this vehicle.";
  static constexpr const char* kTrailerNoBody = "The attached trailer has no physics body.";

  LindmoorTravelSafety();

  // Tests the vehicle root's pose (position, rotation) and, with a trailer
  // hitched, the pose the transport leaves the trailer in. `reason` is
  // cleared on success and holds one of the four texts above otherwise.
  bool IsClear(VEXA_CarController* car, platform::Vector3 position, platform::Quaternion rotation,
               std::string& reason);

  // True when the collider exists and lies in the vehicle's hierarchy or in
  // the hierarchy of the trailer hitched to it.
  static bool OwnBody(const platform::Collider* collider, VEXA_CarController* car);
  // The collider's box in its own local space.
  static platform::Bounds LocalBounds(const platform::Collider& collider);
  static bool Finite(float value);
  static bool Finite(platform::Vector3 value);
  // Finite components and a squared length above 0.5.
  static bool Finite(platform::Quaternion value);

 private:
  bool BodyClear(platform::Transform& root, VEXA_CarController* car, platform::Vector3 position,
                 platform::Quaternion rotation, std::string& reason);

  std::array<platform::Collider*, kOverlapSlots> overlaps_{};
  std::array<platform::RaycastHit, kGroundHitSlots> groundHits_{};
  std::vector<platform::Collider*> colliders_;  // the hierarchy's colliders of the current test
};

}  // namespace QuorvaneGames::Lindmoor
