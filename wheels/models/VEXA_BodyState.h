#pragma once
// The rigid-body state the wheel solver reads for one vehicle and one physics
// step, in world space. The integrator predicts the body's motion from it
// between substeps; the prediction never writes back.

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/wheels/models/VEXA_WheelNumerics.h"

namespace QuorvaneGames {

struct VEXA_BodyState {
  platform::Vector3 velocity;                // m/s
  platform::Vector3 angularVelocity;         // rad/s
  platform::Vector3 centerOfMass;            // m, world position
  platform::Vector3 gravity;                 // m/s², the physics gravity vector
  float mass = 0.0f;                         // kg, > 0
  platform::Vector3 inertiaTensor;           // kg·m², principal moments
  platform::Quaternion inertiaRotation;      // world rotation of the principal axes, unit
  float maxLinearVelocity = wheelmath::LargestFloat;   // m/s, speed limit of the body
  float maxAngularVelocity = wheelmath::LargestFloat;  // rad/s, spin limit of the body
};

}  // namespace QuorvaneGames
