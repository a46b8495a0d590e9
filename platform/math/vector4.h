/*
 * Provides a four-float value type whose component arithmetic is inline and mostly constexpr.
 * Binary operators return new values, and the compound assignments are built on them, so both
 * forms stay in step. Length, distance and the tolerant comparison all rest on sqrMagnitude, which
 * counts w like the other components. The few operations left without a body here are defined in
 * vector4.cpp.
 */
#pragma once
// Vector4: a 4D vector of floats. == and != compare with a tolerance (squared
// distance below 1e-10); Equals compares exactly. Converts to and from
// Vector3 (w = 0) and Vector2 (z = w = 0).

#include <cassert>
#include <cmath>

#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"

namespace platform {

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  // A distance, not a squared distance: operator== squares it before comparing, which avoids a
  // square root.
  static constexpr float kEpsilon = 0.00001f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
  // With w = 0 the result behaves as a direction under homogeneous transforms; a point needs w = 1
  // passed explicitly.
  constexpr Vector4(Vector3 v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}  // NOLINT(google-explicit-constructor)
  constexpr Vector4(Vector2 v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}  // NOLINT(google-explicit-constructor)
  // Narrowing just drops w, with no perspective divide: (2, 4, 6, 2) becomes (2, 4, 6).
  constexpr operator Vector3() const { return {x, y, z}; }           // NOLINT(google-explicit-constructor)
  constexpr operator Vector2() const { return {x, y}; }              // NOLINT(google-explicit-constructor)

  static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

  // Returns a reference, so v[2] = 5 writes z. The index must be 0 to 3; with NDEBUG defined the
  // assert is gone and any other index selects w.
  constexpr float& operator[](int index) {
    assert(index >= 0 && index < 4);
    return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w));
  }
  constexpr float operator[](int index) const {
    assert(index >= 0 && index < 4);
    return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w));
  }
  constexpr void Set(float newX, float newY, float newZ, float newW) {
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
  }

  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  // Unit vector in this direction; zero when the length is 1e-5 or less.
  Vector4 normalized() const;
  void Normalize() { *this = normalized(); }
  // Exact comparison still treats 0 and -0 as equal, and a NaN component makes a vector unequal
  // even to itself.
  constexpr bool Equals(const Vector4& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }

  friend constexpr Vector4 operator+(Vector4 a, Vector4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
  }
  friend constexpr Vector4 operator-(Vector4 a, Vector4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
  }
  friend constexpr Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
  friend constexpr Vector4 operator*(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
  friend constexpr Vector4 operator*(float d, Vector4 a) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
  // The divisor is not checked; dividing by zero gives infinities or NaN under IEEE arithmetic.
  friend constexpr Vector4 operator/(Vector4 a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
  constexpr Vector4& operator+=(Vector4 o) { return *this = *this + o; }
  constexpr Vector4& operator-=(Vector4 o) { return *this = *this - o; }
  constexpr Vector4& operator*=(float d) { return *this = *this * d; }
  constexpr Vector4& operator/=(float d) { return *this = *this / d; }
  // Tolerant equality is not transitive: x values 0, 0.000008 and 0.000016 match their neighbours,
  // but the first and last differ. Infinite components never match, since infinity minus infinity
  // is NaN.
  friend constexpr bool operator==(Vector4 a, Vector4 b) {
    return (a - b).sqrMagnitude() < kEpsilon * kEpsilon;
  }
  friend constexpr bool operator!=(Vector4 a, Vector4 b) { return !(a == b); }

  static constexpr float Dot(Vector4 a, Vector4 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static float Distance(Vector4 a, Vector4 b) { return (a - b).magnitude(); }
  static Vector4 Lerp(Vector4 a, Vector4 b, float t);
  // A t outside 0..1 extrapolates: from 2 to 6 with t = 1.5 gives 8.
  static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
  }
  static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta);
  // The part of a along b; zero when b is zero.
  static Vector4 Project(Vector4 a, Vector4 b);
  static constexpr Vector4 Scale(Vector4 a, Vector4 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }
  // Works per component, so the result may equal neither input: (1, 5, 0, 0) and (3, 2, 0, 0) give
  // (1, 2, 0, 0). If either component is NaN the comparison fails and b's component is taken.
  static constexpr Vector4 Min(Vector4 a, Vector4 b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z,
            a.w < b.w ? a.w : b.w};
  }
  static constexpr Vector4 Max(Vector4 a, Vector4 b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z,
            a.w > b.w ? a.w : b.w};
  }
};

}  // namespace platform
