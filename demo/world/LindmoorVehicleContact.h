#pragma once
// What the street furniture asks of a collider that touches it: whether it
// belongs to a vehicle body, and how fast that body moves where it touches.

#include "vexa/platform/math/vector3.h"

namespace platform {
class Collider;
class Rigidbody;
}  // namespace platform

namespace QuorvaneGames {

// Where the vehicle root must sit for a body to count as a vehicle's.
enum class LindmoorVehicleRoot {
  OnTheBody,          // on the body's own object
  OnTheBodyOrAbove,   // on the body's object or a parent
};

// The vehicle body `other` is attached to; nullptr for a wheel collider of
// the physics engine, a collider without a body, or a body without the root
// where `root` asks for it.
platform::Rigidbody* LindmoorVehicleBody(platform::Collider& other, LindmoorVehicleRoot root);

// The body's velocity at the point of `other` closest to `point`, m/s.
platform::Vector3 LindmoorContactVelocity(const platform::Rigidbody& body, const platform::Collider& other,
                                          const platform::Vector3& point);

}  // namespace QuorvaneGames
