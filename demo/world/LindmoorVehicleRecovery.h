#pragma once
// LindmoorVehicleRecovery: brings the scene manager's player vehicle back
// when it falls out of the demo city. While the vehicle stands calmly on
// level static ground it samples a safe pose (at most once a second, after
// 0.75 s of stable contact); once its root drops below `fallHeight` it is put
// back on that pose, or on `fallbackPoint` when the safe pose is unknown,
// blocked or was taken with another trailer, together with its trailer. When
// neither pose is clear nothing moves and the test repeats every physics
// step (one warning per fall says so). Both query buffers are made with the
// component; only a recovery runs queries.

#include <array>

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Collider;
class Transform;
}  // namespace platform

namespace QuorvaneGames {
class VEXA_CarController;
class VEXA_TrailerController;
}  // namespace QuorvaneGames

namespace QuorvaneGames::Lindmoor {

class LindmoorVehicleRecovery : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorVehicleRecovery, platform::Behaviour, "QuorvaneGames.Lindmoor.LindmoorVehicleRecovery", 0)

 public:
  static constexpr float StableSeconds = 0.75f;   // s of stable ground before a sample
  static constexpr float SampleInterval = 1.0f;   // s between samples
  static constexpr float RaiseHeight = 0.25f;     // m, a safe pose sits this far above the sampled one
  static constexpr float MinUpDot = 0.82f;        // up and ground normals at least this close to world up
  static constexpr float MaxAngularSpeed = 1.0f;  // rad/s

  LindmoorVehicleRecovery() = default;
  LindmoorVehicleRecovery(const LindmoorVehicleRecovery&) = default;

  float fallHeight = -60.0f;                          // m, world height below which the vehicle is brought back
  platform::Ref<platform::Transform> fallbackPoint;   // a pose on a clear road
  platform::Ref<VEXA_CarController> vehicle;          // the vehicle being watched
  platform::Vector3 safePosition;                     // already raised
  platform::Quaternion safeRotation = platform::Quaternion::identity();
  platform::Ref<VEXA_TrailerController> safeTrailer;  // hitched when the safe pose was taken
  platform::Vector3 safeTrailerPosition;
  platform::Quaternion safeTrailerRotation = platform::Quaternion::identity();
  bool hasSafePosition = false;
  float stableTime = 0.0f;   // s of uninterrupted stable ground
  float nextSample = 0.0f;   // game time before which no sample is taken
  platform::Bounds bodyBounds;  // the vehicle's body box in its local space

  int RecoveryCount() const { return recoveryCount_; }

  // True when the vehicle stands on stable ground (see the class comment).
  bool StableGround() const;
  // True when the vehicle fits at the pose above static level ground.
  bool ClearGround(platform::Vector3 position, platform::Quaternion rotation);

 protected:
  void FixedUpdate() override;

 private:
  void Adopt(VEXA_CarController* player);
  void ComputeBodyBounds();
  void Sample();
  void Recover();

  static constexpr int OverlapCapacity = 64;
  static constexpr int GroundHitCapacity = 32;
  std::array<platform::Collider*, OverlapCapacity> overlaps_{};
  std::array<platform::RaycastHit, GroundHitCapacity> groundHits_{};
  int recoveryCount_ = 0;
  bool warnedThisFall_ = false;  // the "no clear pose" warning of the current fall was logged
};

}  // namespace QuorvaneGames::Lindmoor
