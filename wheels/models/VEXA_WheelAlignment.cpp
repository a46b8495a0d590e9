/*
 * Turns a wheel's camber, caster and toe into steered axes, ground directions and an extra lateral
 * slip. ApplyContact needs an already resolved contact, because it reads the compression, grounded
 * flag and friction normal before it rewrites the tyre directions. The road camber it returns is
 * in radians, the unit CamberSlip takes.
 */
#include "vexa/wheels/models/VEXA_WheelAlignment.h"

#include <cmath>

#include "vexa/wheels/models/VEXA_WheelNumerics.h"

namespace QuorvaneGames {

using platform::Vector3;

float VEXA_WheelAlignment::Finite(float value) { return wheelmath::FiniteOr(value, 0.0f); }

float VEXA_WheelAlignment::Clamp(float value, float min, float max) { return wheelmath::Clamp(value, min, max); }

// The side factor mirrors toe across the axle: 1° adds 0.0175 rad for side −1 and subtracts it for
// side +1.
float VEXA_WheelAlignment::ToeSteer(float steerRadians, float toeDeg, float side) {
  return Finite(steerRadians) + Clamp(Finite(toeDeg), -MaxToeDeg, MaxToeDeg) * (-Deg2Rad) * side;
}

float VEXA_WheelAlignment::CamberAtCompression(float camberDeg, float gain, float compression, float rest) {
  const float g = Clamp(Finite(gain), -MaxCamberGain, MaxCamberGain);
  // The limit applies to the sum: −1° with a gain of 20 and 0.05 m beyond rest gives 0°.
  return Clamp(Finite(camberDeg) + g * (Finite(compression) - Finite(rest)), -MaxCamberDeg, MaxCamberDeg);
}

void VEXA_WheelAlignment::Axes(Vector3& wheelForward, Vector3& wheelRight, const Vector3& up, const Vector3& forward,
                               float steerRadians, float signedCamberDeg, float casterDeg) {
  // Both inputs must be unit vectors. When they are parallel, right0 and therefore wheelRight
  // become zero.
  Vector3 right0 = Vector3::Cross(up, forward);
  const float length = right0.magnitude();
  right0 = length > AxisEpsilon ? right0 / length : Vector3::zero();

  // Positive caster leans the top of the steering axis backwards.
  const float caster = Clamp(Finite(casterDeg), -MaxCasterDeg, MaxCasterDeg);
  const Vector3 steerAxis = VEXA_WheelContact::RotateAbout(up, right0, -caster * Deg2Rad);
  const float steer = Finite(steerRadians);
  wheelForward = VEXA_WheelContact::RotateAbout(forward, steerAxis, steer);

  const float camber = Clamp(Finite(signedCamberDeg), -MaxCamberDeg, MaxCamberDeg);
  const Vector3 cambered = VEXA_WheelContact::RotateAbout(right0, forward, camber * Deg2Rad);
  // The same turn about the same axis as wheelForward keeps the two at right angles.
  wheelRight = VEXA_WheelContact::RotateAbout(cambered, steerAxis, steer);
}

float VEXA_WheelAlignment::RoadCamber(const Vector3& wheelRight, const Vector3& normal) {
  // Rounding can push the dot product just past ±1, where asin has no value.
  return -std::asin(Clamp(Vector3::Dot(wheelRight, normal), -1.0f, 1.0f));
}

float VEXA_WheelAlignment::ApplyContact(const VEXA_WheelAlignmentInput& input, VEXA_ContactResult& contact,
                                        const Vector3& axis, const Vector3& baseForward, float steerRadians,
                                        float restCompression, Vector3& wheelForward, Vector3& wheelRight) {
  const float camber = CamberAtCompression(input.camberDeg, input.camberGain, contact.compression, restCompression);
  Axes(wheelForward, wheelRight, axis, baseForward, steerRadians, camber * input.side, input.casterDeg);

  const Vector3 n = contact.grounded ? contact.frictionNormal : axis;
  Vector3 l = Vector3::Cross(wheelRight, n);
  // With the spin axis within about 6° of the normal, the cross product gives no usable direction,
  // so the contact keeps the directions it had.
  if (l.sqrMagnitude() > MinDirectionSqr) {
    const float length = l.magnitude();
    l = length > AxisEpsilon ? l / length : Vector3::zero();
    contact.longitudinal = l;
    contact.lateral = Vector3::Cross(n, l);
  }
  return RoadCamber(wheelRight, n);
}

float VEXA_WheelAlignment::CamberSlip(float radians, float stiffness, float speed, const VEXA_TireParams& tire) {
  // Lateral force per unit load and slip near zero slip; dividing by it turns the wanted thrust
  // into slip.
  const float a = tire.lateral.B * tire.lateral.C * tire.lateral.peakGrip;
  if (!wheelmath::Greater(a, 0.0f)) return 0.0f;
  const float s = std::fabs(Finite(speed));
  const float c = Clamp(Finite(stiffness), 0.0f, MaxCamberStiffness);
  // Half strength at 1 m/s.
  return s / (s + CamberFadeSpeed) * c * std::sin(Finite(radians)) / a;
}

}  // namespace QuorvaneGames
