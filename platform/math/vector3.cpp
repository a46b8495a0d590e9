#include "platform/math/vector3.h"

#include "platform/math/mathf.h"
#include "platform/math/vector_common.h"

namespace platform {

Vector3 Vector3::positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity}; }
Vector3 Vector3::negativeInfinity() {
  return {Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};
}

Vector3 Vector3::normalized() const { return vector_common::Normalized(*this); }

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return vector_common::Lerp(a, b, t); }

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  return vector_common::MoveTowards(current, target, maxDistanceDelta);
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) { return vector_common::Project(v, onNormal); }

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  const float sqrLength = Dot(planeNormal, planeNormal);
  if (sqrLength < Mathf::Epsilon) return v;
  return v - planeNormal * Dot(v, planeNormal) / sqrLength;
}

float Vector3::Angle(Vector3 from, Vector3 to) { return vector_common::Angle(from, to); }

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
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
