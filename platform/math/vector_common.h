#pragma once
// Internal: the vector operations written once for Vector2, Vector3 and
// Vector4 (each type has Dot, sqrMagnitude and the arithmetic operators).
// Included only by the math .cpp files.

#include <cmath>

#include "vexa/platform/math/mathf.h"

namespace platform::vector_common {

template <typename V>
V Normalized(const V& v) {
  const float length = std::sqrt(V::Dot(v, v));
  if (length > 0.00001f) return v / length;
  return V{};
}

template <typename V>
V MoveTowards(const V& current, const V& target, float maxDistanceDelta) {
  const V toTarget = target - current;
  const float sqrDistance = V::Dot(toTarget, toTarget);
  if (sqrDistance == 0.0f ||
      (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  const float distance = std::sqrt(sqrDistance);
  return current + toTarget / distance * maxDistanceDelta;
}

template <typename V>
V ClampMagnitude(const V& v, float maxLength) {
  const float sqrLength = V::Dot(v, v);
  if (sqrLength > maxLength * maxLength) {
    // sqrLength > 0 here, so the division is safe.
    return v / std::sqrt(sqrLength) * maxLength;
  }
  return v;
}

// Unsigned angle in degrees between two vectors; 0 when either is (nearly) zero.
template <typename V>
float Angle(const V& from, const V& to) {
  const float denominator = std::sqrt(V::Dot(from, from) * V::Dot(to, to));
  if (denominator < 1e-15f) return 0.0f;
  const float cosine = Mathf::Clamp(V::Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(cosine) * Mathf::Rad2Deg;
}

// The critically damped spring on a vector: the scalar formula with the
// change limited to maxSpeed * smoothTime as a length, and the overshoot
// test done along the direction of travel.
template <typename V>
V SmoothDamp(const V& current, V target, V& velocity, float smoothTime, float maxSpeed,
             float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  V change = current - target;
  const V originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  const float sqrLength = V::Dot(change, change);
  if (sqrLength > maxChange * maxChange) {
    change = change / std::sqrt(sqrLength) * maxChange;
  }
  target = current - change;
  const V temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * decay;
  V output = target + (change + temp) * decay;
  if (V::Dot(originalTo - current, output - originalTo) > 0.0f) {
    // Passed the target: snap to it and stop (the velocity the engine
    // formula gives here is (output - originalTo) / deltaTime = 0).
    output = originalTo;
    velocity = V{};
  }
  return output;
}

template <typename V>
V Lerp(const V& a, const V& b, float t) {
  return V::LerpUnclamped(a, b, Mathf::Clamp01(t));
}

template <typename V>
V Project(const V& v, const V& onNormal) {
  const float sqrLength = V::Dot(onNormal, onNormal);
  if (sqrLength < Mathf::Epsilon) return V{};
  return onNormal * V::Dot(v, onNormal) / sqrLength;
}

}  // namespace platform::vector_common
