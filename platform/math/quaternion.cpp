/*
 * Builds, converts and blends rotations held as quaternions. Most constructions end in AngleAxis
 * or FromBasis, and LookRotation falls back to FromToRotation when its up vector gives no sideways
 * axis. Because q and -q are the same rotation, the blends flip one input when the dot product is
 * negative, and Angle ignores the sign. Results that could drift from unit length are normalised
 * before they are returned, and input without a usable direction yields the identity.
 */
#include "vexa/platform/math/quaternion.h"

#include <cmath>

#include "vexa/platform/math/mathf.h"

namespace platform {
namespace {

// Plain component arithmetic whose results need not be rotations, so the blends normalise their
// final sum.
Quaternion Scaled(Quaternion q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
Quaternion Sum(Quaternion a, Quaternion b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

// An angle in degrees folded into [0, 360); -0 and rounding up to 360 read 0.
float WrapDegrees(float degrees) {
  // The remainder keeps the sign of the input: -450 gives -90, which becomes 270.
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  if (wrapped >= 360.0f) wrapped -= 360.0f;
  return wrapped + 0.0f;
}

}  // namespace

Quaternion Quaternion::normalized() const {
  const float length = std::sqrt(Dot(*this, *this));
  if (length < Mathf::Epsilon) return identity();
  return {x / length, y / length, z / length, w / length};
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  const Vector3 unit = axis.normalized();
  if (unit.sqrMagnitude() == 0.0f) return identity();
  // A quaternion stores half the angle, because it acts on a vector from both sides: 90 degrees
  // about up gives y = w = 0.7071.
  const float half = angle * Mathf::Deg2Rad * 0.5f;
  const float s = std::sin(half);
  return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xAngle, float yAngle, float zAngle) {
  // AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward), expanded.
  const float hx = xAngle * Mathf::Deg2Rad * 0.5f;
  const float hy = yAngle * Mathf::Deg2Rad * 0.5f;
  const float hz = zAngle * Mathf::Deg2Rad * 0.5f;
  const float sx = std::sin(hx), cx = std::cos(hx);
  const float sy = std::sin(hy), cy = std::cos(hy);
  const float sz = std::sin(hz), cz = std::cos(hz);
  return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
          cy * cx * cz + sy * sx * sz};
}

Vector3 Quaternion::eulerAngles() const {
  const Quaternion q = normalized();
  // Entries of the rotation matrix R = Ry * Rx * Rz that the angles come from.
  const float m02 = 2.0f * (q.x * q.z + q.w * q.y);
  const float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  const float m12 = 2.0f * (q.y * q.z - q.w * q.x);
  const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
  const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  // This is the size of cos x without its sign, so x always lands within 90 degrees of level.
  // Other inputs come back as an equivalent triple: Euler(100, 0, 0) reads as about (80, 180,
  // 180).
  const float cosX = std::sqrt(m02 * m02 + m22 * m22);
  const float ax = std::atan2(-m12, cosX);
  float ay;
  float az;
  // Within about 0.03 degrees of vertical, both atan2 calls would work on values close to zero and
  // return mostly rounding noise.
  if (cosX > 0.0005f) {
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: only y +- z is defined, so z reads 0.
    const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    const float m20 = 2.0f * (q.x * q.z - q.w * q.y);
    // With z taken as 0, the first matrix column is (cos y, 0, -sin y), so y absorbs the whole
    // turn: Euler(90, 30, 10) reads as about (90, 20, 0).
    ay = std::atan2(-m20, m00);
    az = 0.0f;
  }
  return {WrapDegrees(ax * Mathf::Rad2Deg), WrapDegrees(ay * Mathf::Rad2Deg),
          WrapDegrees(az * Mathf::Rad2Deg)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  const Quaternion q = normalized();
  // Rounding can push w slightly past 1, where acos returns NaN. A negative w is kept, so the
  // angle can exceed 180: w = -0.7071 gives 270.
  const float cw = Mathf::Clamp(q.w, -1.0f, 1.0f);
  angle = 2.0f * std::acos(cw) * Mathf::Rad2Deg;
  const float s = std::sqrt(Mathf::Max(0.0f, 1.0f - cw * cw));
  // The sine of the half angle is nearly 0, so dividing by it would give no meaningful axis.
  if (s < 0.000001f) {
    axis = Vector3::right();
  } else {
    axis = Vector3(q.x / s, q.y / s, q.z / s);
  }
}

Quaternion Quaternion::FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
  const float m00 = right.x, m01 = up.x, m02 = forward.x;
  const float m10 = right.y, m11 = up.y, m12 = forward.y;
  const float m20 = right.z, m21 = up.z, m22 = forward.z;
  // For a rotation matrix the trace is 4w² - 1, so a positive trace means w is large enough to
  // divide by. Otherwise the largest diagonal entry picks x, y or z, and s is four times the
  // chosen component. Half a turn about y has trace -1 and takes the m11 branch: s = 4 and q = (0,
  // 1, 0, 0).
  const float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    // The floor keeps the root real and the divisor above zero when the axes are not quite
    // orthonormal.
    const float s = std::sqrt(Mathf::Max(1.0f + m00 - m11 - m22, 1e-12f)) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(Mathf::Max(1.0f + m11 - m00 - m22, 1e-12f)) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(Mathf::Max(1.0f + m22 - m00 - m11, 1e-12f)) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.0f) return identity();
  // The operand order matters: up cross forward is right in this frame, and the reverse would
  // mirror the basis.
  const Vector3 r = Vector3::Cross(up, f).normalized();
  if (r.sqrMagnitude() == 0.0f) return FromToRotation(Vector3::forward(), f);
  // Up is recomputed so that it is perpendicular to forward; the caller's up only chooses the
  // roll.
  return FromBasis(r, Vector3::Cross(f, r), f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  const Vector3 f = from.normalized();
  const Vector3 t = to.normalized();
  if (f.sqrMagnitude() == 0.0f || t.sqrMagnitude() == 0.0f) return identity();
  const float d = Vector3::Dot(f, t);
  if (d >= 1.0f - kEpsilon) return identity();
  if (d <= -1.0f + kEpsilon) {
    // Opposite directions: half a turn about any axis across from.
    Vector3 axis = Vector3::Cross(f, Vector3::right());
    // When from lies along the right axis that cross product vanishes, so up is used instead.
    if (axis.sqrMagnitude() < 0.000001f) axis = Vector3::Cross(f, Vector3::up());
    return AngleAxis(180.0f, axis);
  }
  const Vector3 c = Vector3::Cross(f, t);
  // s is twice the cosine of the half angle, which yields both parts without trigonometry. At 90
  // degrees d = 0 and s = 1.414, so w and the axis length are both 0.7071. Near-opposite inputs
  // were handled above because s would approach 0.
  const float s = std::sqrt((1.0f + d) * 2.0f);
  return Quaternion(c.x / s, c.y / s, c.z / s, s * 0.5f).normalized();
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float d = Dot(a, b);
  // Negating b leaves its rotation unchanged but makes the blend take the shorter way round.
  if (d < 0.0f) {
    b = Scaled(b, -1.0f);
    d = -d;
  }
  if (d > 0.9995f) {
    // Nearly the same rotation: a normalised straight blend is accurate and
    // avoids dividing by a vanishing sine.
    return Sum(a, Scaled(Sum(b, Scaled(a, -1.0f)), t)).normalized();
  }
  const float theta = std::acos(d);
  const float sinTheta = std::sin(theta);
  // The weights give a constant turning speed; theta is at least about 1.8 degrees here, so the
  // sine is not close to 0. A t outside [0, 1] extrapolates.
  const float wa = std::sin((1.0f - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return Sum(Scaled(a, wa), Scaled(b, wb)).normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  if (Dot(a, b) < 0.0f) b = Scaled(b, -1.0f);
  // Follows the same arc as SlerpUnclamped but at an uneven speed, as the blend is straight and
  // only then normalised.
  return Sum(Scaled(a, 1.0f - t), Scaled(b, t)).normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  // Avoids dividing by zero below. Angle reads 0 for tiny differences, so the last step lands
  // exactly on the target.
  if (angle == 0.0f) return to;
  // The cap prevents overshoot: with 30 degrees left, a step of 10 gives t = 1/3 and a step of 45
  // gives 1.
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }

float Quaternion::Angle(Quaternion a, Quaternion b) {
  const float d = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
  // The dot product is the cosine of half the angle, hence the doubling. The cutoff makes
  // differences below about 0.16 degrees read as 0.
  return d > 1.0f - kEpsilon ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

}  // namespace platform
