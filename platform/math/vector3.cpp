/*
 * Implements the Vector3 operations that go beyond plain component arithmetic. Several forward to
 * vector_common, while spherical turning is worked out here: Slerp and RotateTowards split each
 * vector into a length and a unit direction, treat near-zero and nearly parallel inputs
 * separately, and let TurnUnit rotate the direction before the length is multiplied back in. Those
 * turns work in radians, whereas Angle and SignedAngle give degrees.
 */
#include "vexa/platform/math/vector3.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/vector_common.h"

namespace platform {

Vector3 Vector3::positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity}; }
Vector3 Vector3::negativeInfinity() {
  return {Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};
}

Vector3 Vector3::normalized() const { return vector_common::Normalized(*this); }

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return vector_common::Lerp(a, b, t); }

namespace {

// The unit vector `angle` radians from unit `from` towards unit `to` (whose
// cosine with `from` is `cosine`), about some perpendicular axis when they
// are opposite.
Vector3 TurnUnit(Vector3 from, Vector3 to, float cosine, float angle) {
  Vector3 across;  // unit, perpendicular to `from`, in the turning plane
  // Close to opposite, to - from * cosine almost vanishes and no longer fixes a plane, so an
  // arbitrary perpendicular is built instead.
  if (cosine < -0.9995f) {
    // The helper switches to the y axis when from lies close to x, because the cross product of
    // parallel vectors is zero.
    const Vector3 helper = std::fabs(from.x) < 0.9f ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 1.0f, 0.0f);
    across = Vector3::Cross(from, helper).normalized();
  } else {
    across = (to - from * cosine).normalized();
  }
  // Since from and across are perpendicular unit vectors, the result also has length 1.
  return from * std::cos(angle) + across * std::sin(angle);
}

}  // namespace

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
  t = Mathf::Clamp01(t);
  const float lengthA = a.magnitude();
  const float lengthB = b.magnitude();
  if (lengthA < 1e-6f || lengthB < 1e-6f) return LerpUnclamped(a, b, t);
  const Vector3 from = a / lengthA;
  const Vector3 to = b / lengthB;
  const float length = lengthA + (lengthB - lengthA) * t;
  // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
  const float cosine = Mathf::Clamp(Dot(from, to), -1.0f, 1.0f);
  // Nearly parallel: the chord is as good as the arc and avoids dividing by a
  // vanishing sine.
  if (cosine > 0.9995f) return LerpUnclamped(from, to, t).normalized() * length;
  return TurnUnit(from, to, cosine, std::acos(cosine) * t) * length;
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
  const float lengthA = current.magnitude();
  const float lengthB = target.magnitude();
  if (lengthA < 1e-6f || lengthB < 1e-6f) return MoveTowards(current, target, maxMagnitudeDelta);
  const Vector3 from = current / lengthA;
  const Vector3 to = target / lengthB;
  const float cosine = Mathf::Clamp(Dot(from, to), -1.0f, 1.0f);
  const float between = std::acos(cosine);
  const float angle = std::min(maxRadiansDelta, between);
  // The sign of maxMagnitudeDelta is ignored: length 5 towards 2 with a limit of 1 or -1 gives 4.
  const float length = lengthA + Mathf::Clamp(lengthB - lengthA, -std::fabs(maxMagnitudeDelta), std::fabs(maxMagnitudeDelta));
  if (angle >= between) return to * length;
  if (cosine > 0.9995f && angle >= 0.0f) return from * length;  // the gap is below the turning precision
  // A negative angle turns away from the target, never past opposite.
  const float turned = std::max(angle, between - Mathf::PI);
  return TurnUnit(from, to, cosine, turned) * length;
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  return vector_common::MoveTowards(current, target, maxDistanceDelta);
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) { return vector_common::Project(v, onNormal); }

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  const float sqrLength = Dot(planeNormal, planeNormal);
  if (sqrLength < Mathf::Epsilon) return v;
  // Dividing by the squared length lets the normal have any length: v (3, 4, 0) with normal (0, 2,
  // 0) loses (0, 4, 0) and leaves (3, 0, 0).
  return v - planeNormal * Dot(v, planeNormal) / sqrLength;
}

float Vector3::Angle(Vector3 from, Vector3 to) { return vector_common::Angle(from, to); }

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  // Reversing the axis reverses the sign: turning right to up gives +90 about forward and -90
  // about back.
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  return vector_common::ClampMagnitude(v, maxLength);
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  return vector_common::SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

}  // namespace platform
