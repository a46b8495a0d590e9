/*
 * Defines the Vector2 operations that rely on Mathf or on the vector_common helpers shared with
 * the other vector types, which keeps both includes out of vector2.h.
 */
#include "vexa/platform/math/vector2.h"

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/vector_common.h"

namespace platform {

Vector2 Vector2::positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity}; }
Vector2 Vector2::negativeInfinity() { return {Mathf::NegativeInfinity, Mathf::NegativeInfinity}; }

Vector2 Vector2::normalized() const { return vector_common::Normalized(*this); }

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return vector_common::Lerp(a, b, t); }

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  return vector_common::MoveTowards(current, target, maxDistanceDelta);
}

float Vector2::Angle(Vector2 from, Vector2 to) { return vector_common::Angle(from, to); }

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  // Angle is unsigned, so the 2D cross product supplies the side: from (1, 0) to (0, 1) it is 1
  // and the result +90, while the swapped pair gives -1 and -90.
  return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  return vector_common::ClampMagnitude(v, maxLength);
}

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  return vector_common::SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

}  // namespace platform
