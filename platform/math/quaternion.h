#pragma once
// Quaternion: a rotation in the left-handed frame (x right, y up, z forward);
// a positive angle about an axis turns clockwise when looking along the axis,
// so AngleAxis(90, up) * forward = right. Angles are degrees. Euler angles
// apply Z first, then X, then Y: Euler(x, y, z) = AngleAxis(y, up) *
// AngleAxis(x, right) * AngleAxis(z, forward). A default-constructed
// quaternion is the identity.

#include "vexa/platform/math/vector3.h"

namespace platform {

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  // Dot products above 1 - kEpsilon count as the same rotation.
  static constexpr float kEpsilon = 0.000001f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  constexpr void Set(float newX, float newY, float newZ, float newW) {
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
  }
  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const;
  void SetEulerAngles(Vector3 angles) { *this = Euler(angles); }
  // Unit length; the identity when the length is (nearly) zero.
  Quaternion normalized() const;
  void Normalize() { *this = normalized(); }
  // Angle in degrees in [0, 360] and unit axis (right for the identity).
  void ToAngleAxis(float& angle, Vector3& axis) const;
  void SetFromToRotation(Vector3 from, Vector3 to) { *this = FromToRotation(from, to); }
  void SetLookRotation(Vector3 forward, Vector3 up = Vector3::up()) {
    *this = LookRotation(forward, up);
  }
  constexpr bool Equals(const Quaternion& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }

  // Rotation by angle degrees about axis (normalised here); the identity
  // for a zero axis.
  static Quaternion AngleAxis(float angle, Vector3 axis);
  static Quaternion Euler(float xAngle, float yAngle, float zAngle);
  static Quaternion Euler(Vector3 angles) { return Euler(angles.x, angles.y, angles.z); }
  // The rotation whose forward is `forward` and whose up is as close to `up`
  // as possible. A zero forward gives the identity; an up parallel to
  // forward gives the shortest turn from forward.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  // Shortest rotation taking direction from onto direction to.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  // The rotation whose local axes are the given orthonormal directions.
  static Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward);
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
  // Turns from towards to by at most maxDegreesDelta (negative turns away).
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
  // The inverse of a unit quaternion (its conjugate).
  static Quaternion Inverse(Quaternion q);
  static Quaternion Normalize(Quaternion q) { return q.normalized(); }
  static constexpr float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees between two rotations, in [0, 180].
  static float Angle(Quaternion a, Quaternion b);

  // Composition: (a * b) applies b first, then a.
  friend constexpr Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  constexpr Quaternion& operator*=(Quaternion o) { return *this = *this * o; }
  // Rotates a point or direction.
  friend constexpr Vector3 operator*(Quaternion q, Vector3 p) {
    const float x2 = q.x * 2.0f;
    const float y2 = q.y * 2.0f;
    const float z2 = q.z * 2.0f;
    const float xx = q.x * x2;
    const float yy = q.y * y2;
    const float zz = q.z * z2;
    const float xy = q.x * y2;
    const float xz = q.x * z2;
    const float yz = q.y * z2;
    const float wx = q.w * x2;
    const float wy = q.w * y2;
    const float wz = q.w * z2;
    return {(1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
            (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
            (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z};
  }
  // Equal within float tolerance: the dot product exceeds 1 - kEpsilon. This
  // compares the quaternions themselves, so q and -q read as different.
  friend constexpr bool operator==(Quaternion a, Quaternion b) { return Dot(a, b) > 1.0f - kEpsilon; }
  friend constexpr bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }
};

}  // namespace platform
