#pragma once
// Matrix4x4: a 4x4 float matrix acting on column vectors (M * v), stored
// column by column; mRC is row R, column C. Transforms compose right to left:
// TRS(t, r, s) scales, then rotates, then translates. Projection matrices use
// the OpenGL clip convention (view space looks down -z, depth in [-1, 1]).

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/math/vector4.h"

namespace platform {

struct Matrix4x4 {
  // Column 0, then columns 1, 2 and 3 (the translation).
  float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
  float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
  float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
  float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

  constexpr Matrix4x4() = default;
  constexpr Matrix4x4(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3)
      : m00(c0.x), m10(c0.y), m20(c0.z), m30(c0.w),
        m01(c1.x), m11(c1.y), m21(c1.z), m31(c1.w),
        m02(c2.x), m12(c2.y), m22(c2.z), m32(c2.w),
        m03(c3.x), m13(c3.y), m23(c3.z), m33(c3.w) {}

  static constexpr Matrix4x4 zero() { return {}; }
  static constexpr Matrix4x4 identity() {
    return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  }

  // Element by row and column, each in [0, 3].
  float& operator()(int row, int column) { return this->*Member(row + column * 4); }
  float operator()(int row, int column) const { return this->*Member(row + column * 4); }
  // Element by column-major index in [0, 15].
  float& operator[](int index) { return this->*Member(index); }
  float operator[](int index) const { return this->*Member(index); }

  Vector4 GetColumn(int index) const;
  Vector4 GetRow(int index) const;
  void SetColumn(int index, Vector4 column);
  void SetRow(int index, Vector4 row);

  float determinant() const;
  // The inverse; the zero matrix when this matrix is singular.
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
  bool isIdentity() const;
  // The rotation of the upper 3x3 part once its columns are normalised (one
  // axis flipped when the matrix mirrors).
  Quaternion rotation() const;
  // Lengths of the first three columns.
  Vector3 lossyScale() const;

  // Full projective transform of a point (divides by w unless w is 0).
  Vector3 MultiplyPoint(Vector3 point) const;
  // Affine transform of a point (rotation, scale and translation only).
  Vector3 MultiplyPoint3x4(Vector3 point) const;
  // Transform of a direction (no translation).
  Vector3 MultiplyVector(Vector3 vector) const;

  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  static Matrix4x4 Translate(Vector3 position);
  static Matrix4x4 Rotate(Quaternion rotation);
  static Matrix4x4 Scale(Vector3 scale);
  // Object-to-world matrix placing an object at from, facing to.
  static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up);
  // Perspective projection (field of view in degrees, vertical). Degenerate
  // parameters (fov, aspect or depth range of 0) give the identity.
  static Matrix4x4 Perspective(float fieldOfView, float aspect, float zNear, float zFar);
  // Orthographic projection; an empty box gives the identity.
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
  static Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }

  friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
  friend Vector4 operator*(const Matrix4x4& m, Vector4 v);
  // Column-wise tolerance comparison (as Vector4 ==).
  friend bool operator==(const Matrix4x4& a, const Matrix4x4& b);
  friend bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

 private:
  static float Matrix4x4::*Member(int index);
};

}  // namespace platform
