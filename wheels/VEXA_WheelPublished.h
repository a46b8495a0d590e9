#pragma once
// VEXA_WheelPublished: what the wheel solver publishes on each wheel
// component after a step, read by the component's readouts and effects.

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Collider;
}

namespace QuorvaneGames {

// The wheel's result of the last solver step.
struct VEXA_WheelPublished {
  bool grounded = false;                      // valid ground contact
  bool wallContact = false;                   // the contact counts as a wall
  bool bottomed = false;                      // the suspension reached the end of its travel
  platform::Vector3 hub;                      // world hub position, m
  platform::Vector3 contactPoint;             // world contact point, zero when airborne
  platform::Vector3 contactNormal;            // world contact normal (smoothed), unit
  platform::Vector3 forwardDir;               // tire longitudinal direction on the ground, unit
  platform::Vector3 sidewaysDir;              // tire lateral direction on the ground, unit
  platform::Vector3 hubLocal;                 // hub in the wheel component's local space, m
  platform::Ref<platform::Collider> contactCollider;  // touched collider, none when airborne
  float compression01 = 0.0f;                 // compression ÷ travel, 0..1
  float suspensionForce = 0.0f;               // N along the axis, ≥ 0
  float normalLoad = 0.0f;                    // N pressing the tire onto the ground, ≥ 0
  float omega = 0.0f;                         // rad/s
  float spinAngleDeg = 0.0f;                  // degrees, [0, 360)
  float slipRatio = 0.0f;                     // longitudinal slip ratio
  float slipAngleDeg = 0.0f;                  // degrees
  float normalizedSlip = 0.0f;                // combined slip in peak units
  float forwardSlipLegacy = 0.0f;             // older-model scale, sign of slipRatio
  float sidewaysSlipLegacy = 0.0f;            // older-model scale, opposite sign of the lateral slip
  float longitudinalForce = 0.0f;             // N, substep average
  float lateralForce = 0.0f;                  // N, substep average
  float appliedDrive = 0.0f;                  // N·m
  float appliedBrake = 0.0f;                  // N·m
  bool hasAlignment = false;                  // alignmentRotationLocal is valid
  platform::Quaternion alignmentRotationLocal = platform::Quaternion::identity();  // relative to the component
  float effectiveSlipAngleDeg = 0.0f;         // degrees, including camber
};

}  // namespace QuorvaneGames
