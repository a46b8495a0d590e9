#pragma once
// VEXA_HoodMotion: the state of the hood-view sway. Each physics step samples
// the body's motion into a local acceleration (a jump of more than 2 m off the
// predicted path or a turn of more than 60 degrees in one step counts as a
// teleport and starts over); each frame steps a critically damped offset and
// tilt toward the goal that acceleration asks for, within the settings' limits.

#include "vexa/drivers/cameras/VEXA_HoodMotionSettings.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"

namespace QuorvaneGames {

class VEXA_HoodMotion {
 public:
  platform::Vector3 Position() const { return position_; }            // m, sway offset in the view's axes
  platform::Vector3 EulerAngles() const { return eulerAngles_; }      // degrees, sway tilt
  platform::Vector3 LocalAcceleration() const { return localAcceleration_; }  // m/s², in the body's frame

  platform::Vector3 previousVelocity = platform::Vector3::zero();           // m/s, world
  platform::Vector3 previousPosition = platform::Vector3::zero();           // m, world
  platform::Quaternion previousRotation = platform::Quaternion::identity(); // world
  platform::Vector3 positionVelocity = platform::Vector3::zero();           // m/s, of the offset
  platform::Vector3 rotationVelocity = platform::Vector3::zero();           // degrees/s, of the tilt
  bool hasSample = false;                                                   // a previous sample exists

  // Everything back to rest.
  void Reset();
  // Forgets the previous sample, so the next one measures no acceleration.
  void InvalidateSample();
  // Takes one physics step's body state (dt in s).
  void Sample(platform::Vector3 worldVelocity, platform::Vector3 worldPosition, platform::Quaternion worldRotation,
              bool grounded, float deltaTime);
  // Moves the offset and tilt toward their goals over one frame (dt in s).
  void Step(const VEXA_HoodMotionSettings* settings, float deltaTime);

  // One critically damped step of a value toward a target (per component).
  static float Damp(float value, float target, float& velocity, float responseTime, float dt);

 private:
  platform::Vector3 position_ = platform::Vector3::zero();
  platform::Vector3 eulerAngles_ = platform::Vector3::zero();
  platform::Vector3 localAcceleration_ = platform::Vector3::zero();
};

}  // namespace QuorvaneGames
