#pragma once
// RaycastHit: one answer of a ray or shape cast. An empty hit (no collider)
// stands for "no hit" in result arrays.

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/object.h"

namespace platform {

class Collider;
class Rigidbody;
class Transform;

// How a query treats trigger colliders.
enum class QueryTriggerInteraction {
  UseGlobal,  // as Physics::queriesHitTriggers() says (true by default)
  Ignore,     // never hit triggers
  Collide,    // hit triggers
};

struct RaycastHit {
  Vector3 point;          // world contact point, m; zero for a cast that starts overlapping
  Vector3 normal;         // unit surface normal at the point; minus the cast direction when it starts overlapping
  float distance = 0.0f;  // m along the ray (or travelled by the cast shape); 0 when it starts overlapping
  int triangleIndex = -1; // triangle of a mesh collider that was hit, else -1

  // The collider hit (nullptr for an empty hit or once it is freed).
  Collider* collider() const;
  // The collider's attached body, or nullptr.
  Rigidbody* rigidbody() const;
  // The body's transform when there is a body, else the collider's.
  Transform* transform() const;

  ObjectId colliderId;  // identity of the collider hit
};

}  // namespace platform
