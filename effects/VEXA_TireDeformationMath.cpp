/*
 * Turns load and pressure into a tire compression and moves single world points to their place on
 * the loaded tire. Deform expects a point already sunk by that compression, bulges it along the
 * axle and then flattens it onto the contact plane. Unusable load inputs give zero compression, at
 * which Deform returns its point unchanged.
 */
#include "vexa/effects/VEXA_TireDeformationMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace QuorvaneGames {

bool VEXA_TireDeformationMath::Finite(float value) {
  return (std::bit_cast<std::uint32_t>(value) & 0x7f800000u) != 0x7f800000u;
}

float VEXA_TireDeformationMath::Compression(float load, float pressure, float nominalPressure, float stiffness,
                                            float limit) {
  if (!Finite(load) || !Finite(pressure) || !Finite(nominalPressure) || !Finite(stiffness) || !Finite(limit))
    return 0.0f;
  if (limit <= 0.0f || stiffness <= 0.0f || nominalPressure <= 0.0f || pressure <= 0.0f || load <= 0.0f) return 0.0f;
  // Halving the pressure doubles the result: 5000 N at 200000 N/m gives 0.025 m at nominal 2.2 bar
  // and 0.05 m at 1.1 bar.
  const double c = static_cast<double>(load) / static_cast<double>(stiffness) * static_cast<double>(nominalPressure) /
                   std::max(0.4, static_cast<double>(pressure));
  return static_cast<float>(std::min(static_cast<double>(limit), c));
}

float VEXA_TireDeformationMath::ContactBand(float radius, float compression) {
  return std::max(0.6f * radius, 3.0f * compression);
}

float VEXA_TireDeformationMath::Smooth(float value) {
  const float x = std::clamp(value, 0.0f, 1.0f);
  return x * x * (3.0f - 2.0f * x);
}

platform::Vector3 VEXA_TireDeformationMath::Deform(platform::Vector3 point, platform::Vector3 center,
                                                   platform::Vector3 normal, platform::Vector3 axle,
                                                   platform::Vector3 contact, float radius, float compression,
                                                   float bulgeRatio, float beadRatio, float axleCenterRatio) {
  if (radius <= 0.0f || compression <= 0.0f) return point;
  using platform::Vector3;
  const Vector3 d = point - center;
  const float axial = Vector3::Dot(d, axle);
  const float radial = (d - axle * axial).magnitude();
  const float t1 = Smooth((radial / radius - beadRatio) / std::max(0.05f, 1.05f - beadRatio));
  // Peaks at 1 halfway up the sidewall and falls to 0 at the bead, so the rubber stays joined to
  // the rim. With beadRatio 0.6, a point at 0.825 radii gives t1 0.5 and bell 1.
  const float bell = 4.0f * t1 * (1.0f - t1);
  const float h = Vector3::Dot(normal, point - contact);
  const float t2 = Smooth(1.0f - std::max(0.0f, h) / ContactBand(radius, compression));
  // Zero on the tire's mid-plane and full strength from a quarter radius to either side.
  const float side = std::clamp((axial / radius - axleCenterRatio) * 4.0f, -1.0f, 1.0f);
  point += axle * (side * bell * compression * bulgeRatio * t2);
  // Measured again because a tilted axle lets the bulge change the height.
  const float r = Vector3::Dot(normal, point - contact);
  if (r < 0.0f) point -= normal * r;
  return point;
}

}  // namespace QuorvaneGames
