/*
 * Does the arithmetic of a 4x4 float matrix: element access, inversion, splitting into scale and
 * rotation, applying it to points and vectors, and building transforms and projections. Indexed
 * access goes through one table of member pointers, while the longer formulas name the fields
 * directly. Translate, Rotate, Scale and LookAt call TRS with neutral values for the parts they
 * leave out, so the rotation layout and the scale order are set in one place. Determinant and
 * inverse share one set of 2x2 minors. Degenerate input yields an ordinary matrix to test for, not
 * an error.
 */
#include "vexa/platform/math/matrix4x4.h"

#include <cassert>
#include <cmath>

#include "vexa/platform/math/mathf.h"

namespace platform {

float Matrix4x4::*Matrix4x4::Member(int index) {
  // The order follows the field declarations, so entry row + column * 4 is the field at that row
  // and column: row 1, column 2 gives 9, which is m12. Member pointers allow indexing without
  // treating separate fields as an array.
  static constexpr float Matrix4x4::*kMembers[16] = {
      &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
      &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
      &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
      &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};
  assert(index >= 0 && index < 16);
  // With NDEBUG the assert is gone and the mask wraps the index into the table: 16 reads m00 and
  // -1 reads m33.
  return kMembers[index & 15];
}

Vector4 Matrix4x4::GetColumn(int index) const {
  const Matrix4x4& m = *this;
  return {m(0, index), m(1, index), m(2, index), m(3, index)};
}

Vector4 Matrix4x4::GetRow(int index) const {
  const Matrix4x4& m = *this;
  return {m(index, 0), m(index, 1), m(index, 2), m(index, 3)};
}

void Matrix4x4::SetColumn(int index, Vector4 column) {
  for (int row = 0; row < 4; ++row) (*this)(row, index) = column[row];
}

void Matrix4x4::SetRow(int index, Vector4 row) {
  for (int column = 0; column < 4; ++column) (*this)(index, column) = row[column];
}

namespace {

// 2x2 sub-determinants of the top two rows (s) and the bottom two rows (c);
// the determinant and every cofactor of the inverse are built from them.
struct Minors {
  float s0, s1, s2, s3, s4, s5;
  float c0, c1, c2, c3, c4, c5;
  float determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

// The column pairs run 01, 02, 03, 12, 13, 23 and must match the field order of Minors. With a
// bottom row of 0, 0, 0, 1, c0, c1 and c3 vanish and c2, c4, c5 become m20, m21, m22, so the
// determinant reduces to that of the upper 3x3 part.
Minors MinorsOf(const Matrix4x4& m) {
  return {m.m00 * m.m11 - m.m10 * m.m01, m.m00 * m.m12 - m.m10 * m.m02,
          m.m00 * m.m13 - m.m10 * m.m03, m.m01 * m.m12 - m.m11 * m.m02,
          m.m01 * m.m13 - m.m11 * m.m03, m.m02 * m.m13 - m.m12 * m.m03,
          m.m20 * m.m31 - m.m30 * m.m21, m.m20 * m.m32 - m.m30 * m.m22,
          m.m20 * m.m33 - m.m30 * m.m23, m.m21 * m.m32 - m.m31 * m.m22,
          m.m21 * m.m33 - m.m31 * m.m23, m.m22 * m.m33 - m.m32 * m.m23};
}

}  // namespace

float Matrix4x4::determinant() const { return MinorsOf(*this).determinant(); }

Matrix4x4 Matrix4x4::inverse() const {
  const Minors n = MinorsOf(*this);
  const float s0 = n.s0, s1 = n.s1, s2 = n.s2, s3 = n.s3, s4 = n.s4, s5 = n.s5;
  const float c0 = n.c0, c1 = n.c1, c2 = n.c2, c3 = n.c3, c4 = n.c4, c5 = n.c5;
  const float det = n.determinant();
  // NaN compares unequal to 0, so the finite test is what catches it, along with overflow. The
  // determinant can also underflow: a uniform scale of 1e-20 gives 0 here and so the zero matrix.
  if (det == 0.0f || !std::isfinite(det)) return zero();
  const float k = 1.0f / det;
  Matrix4x4 r;
  // Adjugate divided by the determinant. The first two columns of the result use the bottom-row
  // minors (c) and the last two use the top-row minors (s), because a cofactor leaves out its own
  // row.
  r.m00 = (m11 * c5 - m12 * c4 + m13 * c3) * k;
  r.m01 = (-m01 * c5 + m02 * c4 - m03 * c3) * k;
  r.m02 = (m31 * s5 - m32 * s4 + m33 * s3) * k;
  r.m03 = (-m21 * s5 + m22 * s4 - m23 * s3) * k;
  r.m10 = (-m10 * c5 + m12 * c2 - m13 * c1) * k;
  r.m11 = (m00 * c5 - m02 * c2 + m03 * c1) * k;
  r.m12 = (-m30 * s5 + m32 * s2 - m33 * s1) * k;
  r.m13 = (m20 * s5 - m22 * s2 + m23 * s1) * k;
  r.m20 = (m10 * c4 - m11 * c2 + m13 * c0) * k;
  r.m21 = (-m00 * c4 + m01 * c2 - m03 * c0) * k;
  r.m22 = (m30 * s4 - m31 * s2 + m33 * s0) * k;
  r.m23 = (-m20 * s4 + m21 * s2 - m23 * s0) * k;
  r.m30 = (-m10 * c3 + m11 * c1 - m12 * c0) * k;
  r.m31 = (m00 * c3 - m01 * c1 + m02 * c0) * k;
  r.m32 = (-m30 * s3 + m31 * s1 - m32 * s0) * k;
  r.m33 = (m20 * s3 - m21 * s1 + m22 * s0) * k;
  return r;
}

Matrix4x4 Matrix4x4::transpose() const {
  // The constructor takes columns, so handing it the rows swaps the two.
  return {GetRow(0), GetRow(1), GetRow(2), GetRow(3)};
}

bool Matrix4x4::isIdentity() const {
  const Matrix4x4 id = identity();
  for (int i = 0; i < 16; ++i) {
    // Exact comparison, so a matrix that went through rounding, such as a product with its
    // inverse, may fail here by one bit.
    if ((*this)[i] != id[i]) return false;
  }
  return true;
}

Vector3 Matrix4x4::lossyScale() const {
  // Lengths cannot be negative, so mirroring is lost: a scale of (-2, 1, 1) reads back as (2, 1,
  // 1).
  return {Vector3(m00, m10, m20).magnitude(), Vector3(m01, m11, m21).magnitude(),
          Vector3(m02, m12, m22).magnitude()};
}

Quaternion Matrix4x4::rotation() const {
  Vector3 right = Vector3(m00, m10, m20).normalized();
  const Vector3 up = Vector3(m01, m11, m21).normalized();
  const Vector3 forward = Vector3(m02, m12, m22).normalized();
  // A quaternion cannot express a mirror. A negative triple product means the axes are mirrored,
  // and negating right restores a proper rotation for FromBasis.
  if (Vector3::Dot(Vector3::Cross(up, forward), right) < 0.0f) right = -right;
  return Quaternion::FromBasis(right, up, forward);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  const Vector3 r(m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                  m20 * p.x + m21 * p.y + m22 * p.z + m23);
  const float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
  // For an affine matrix w is 1 and the division changes nothing; under Perspective w is -z, so a
  // point at z = -5 is divided by 5. At w = 0 the undivided value avoids infinities.
  if (w == 0.0f) return r;
  const float k = 1.0f / w;
  return r * k;
}

// Ignores the bottom row, so it agrees with MultiplyPoint only when that row is 0, 0, 0, 1.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
          m20 * p.x + m21 * p.y + m22 * p.z + m23};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
          m20 * v.x + m21 * v.y + m22 * v.z};
}

// Expects a unit quaternion; the 1 - (...) diagonal terms hold only for length 1.
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion q, Vector3 scale) {
  const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  Matrix4x4 m;
  // Each column is a rotated axis times its own scale factor, which is what makes scaling happen
  // before rotation. For 90 degrees about y, yy and wy are both 1, so the third column becomes (1,
  // 0, 0) * scale.z: forward turns to right.
  m.m00 = (1.0f - (yy + zz)) * scale.x;
  m.m10 = (xy + wz) * scale.x;
  m.m20 = (xz - wy) * scale.x;
  m.m01 = (xy - wz) * scale.y;
  m.m11 = (1.0f - (xx + zz)) * scale.y;
  m.m21 = (yz + wx) * scale.y;
  m.m02 = (xz + wy) * scale.z;
  m.m12 = (yz - wx) * scale.z;
  m.m22 = (1.0f - (xx + yy)) * scale.z;
  m.m03 = position.x;
  m.m13 = position.y;
  m.m23 = position.z;
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Translate(Vector3 position) {
  return TRS(position, Quaternion::identity(), Vector3::one());
}

Matrix4x4 Matrix4x4::Rotate(Quaternion rotation) {
  return TRS(Vector3::zero(), rotation, Vector3::one());
}

Matrix4x4 Matrix4x4::Scale(Vector3 scale) {
  return TRS(Vector3::zero(), Quaternion::identity(), scale);
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
  // The object's +z faces the target, while Perspective looks down -z, so a view matrix needs the
  // inverse of this plus a z flip. When from equals to, the rotation is the identity.
  return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

Matrix4x4 Matrix4x4::Perspective(float fieldOfView, float aspect, float zNear, float zFar) {
  const float tangent = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
  const float depth = zNear - zFar;
  if (tangent == 0.0f || aspect == 0.0f || depth == 0.0f) return identity();
  const float cotangent = 1.0f / tangent;
  Matrix4x4 m;
  m.m00 = cotangent / aspect;
  m.m11 = cotangent;
  // Maps z = -zNear to -1 and z = -zFar to 1 after the divide by w. With near 1 and far 3, m22 is
  // -2 and m23 is -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
  m.m22 = (zFar + zNear) / depth;
  m.m23 = 2.0f * zNear * zFar / depth;
  // Copies -z into w; m33 must stay at its default 0 for that.
  m.m32 = -1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
  const float width = right - left;
  const float height = top - bottom;
  const float depth = zFar - zNear;
  if (width == 0.0f || height == 0.0f || depth == 0.0f) return identity();
  // Starting from the identity keeps m33 at 1, so w stays 1 and there is no perspective divide.
  Matrix4x4 m = identity();
  m.m00 = 2.0f / width;
  m.m11 = 2.0f / height;
  m.m22 = -2.0f / depth;
  // Centres the box on the origin: for left 0 and right 10, m00 is 0.2 and m03 is -1, so x = 0
  // maps to -1 and x = 10 to 1.
  m.m03 = -(right + left) / width;
  m.m13 = -(top + bottom) / height;
  m.m23 = -(zFar + zNear) / depth;
  return m;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  // The product is built in a separate matrix because a and b are references that may name the
  // same object.
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      r(row, column) = a(row, 0) * b(0, column) + a(row, 1) * b(1, column) +
                       a(row, 2) * b(2, column) + a(row, 3) * b(3, column);
    }
  }
  return r;
}

Vector4 operator*(const Matrix4x4& m, Vector4 v) {
  return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
          m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
          m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
          m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.GetColumn(i) != b.GetColumn(i)) return false;
  }
  return true;
}

}  // namespace platform

