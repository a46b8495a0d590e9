#pragma once
// Collision: what a contact callback receives, seen from the side whose
// callback runs ("this" side). It lives only during the callback; copy what
// you keep.
//
// Signs, for either side:
//   ContactPoint::normal points from the other collider toward this one
//     (a ball landing on the ground reads up in the ball's callback and down
//     in the ground's);
//   impulse() = the sum over the contact points of their normal impulse times
//     their normal, N·s: the impulse this side received in the step;
//   relativeVelocity() = the other body's velocity minus this body's (a static
//     side counts as still), m/s, as they entered the step's contact solve, so
//     a ball falling at 5 m/s onto the ground reads (0, 5, 0) in its callback.
// Exit callbacks carry no contact points and a zero impulse.

#include <cstdint>
#include <span>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/object.h"

namespace platform {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

namespace detail {
struct ContactRecord;
struct PairReport;
class ContactDispatcher;
}  // namespace detail

struct ContactPoint {
  Vector3 point;            // world position, m (midway between the two surfaces)
  Vector3 normal;           // unit, from the other collider toward this one
  float separation = 0.0f;  // m; negative while the surfaces overlap
  float impulse = 0.0f;     // normal impulse at this point in the step, N·s (>= 0)

  Collider* thisCollider() const;
  Collider* otherCollider() const;

  ObjectId thisColliderId;
  ObjectId otherColliderId;
};

class Collision {
 public:
  // The other side.
  Collider* collider() const;
  GameObject* gameObject() const;
  Rigidbody* rigidbody() const;  // nullptr when the other collider has no body
  Transform* transform() const;  // the other body's transform, else its collider's

  Vector3 impulse() const;           // N·s, see the header comment for the sign
  Vector3 relativeVelocity() const;  // m/s, other minus this

  int contactCount() const;
  // The i-th contact point, 0 <= i < contactCount().
  ContactPoint GetContact(int index) const;
  // Copies up to out.size() contact points; returns how many were copied.
  int GetContacts(std::span<ContactPoint> out) const;

 private:
  friend class detail::ContactDispatcher;
  Collision() = default;
  const detail::PairReport* report_ = nullptr;
  const detail::ContactRecord* contacts_ = nullptr;
  bool flipped_ = false;  // this side is the report's second collider
};

}  // namespace platform
