#pragma once
// VEXA_TireDeformationMath: the stateless formulas of the visual tire
// deformation, shared by the CPU path and (as GLSL) the compute kernels.

#include "vexa/platform/math/vector3.h"

namespace QuorvaneGames {

struct VEXA_TireDeformationMath {
  // Tire compression, m: load (N) ÷ stiffness (N/m) × nominal ÷ max(0.4, pressure),
  // capped at limit (m); 0 for a non-finite input or when any of load,
  // pressure, nominal pressure, stiffness or limit is 0 or below.
  static float Compression(float load, float pressure, float nominalPressure, float stiffness, float limit);
  // Height above the contact plane within which the tread and lower sidewall
  // are shaped, m: max(0.6 × radius, 3 × compression).
  static float ContactBand(float radius, float compression);
  // Smoothstep of value clamped to 0..1.
  static float Smooth(float value);
  // The deformed world point: the lower sidewall pushed outwards along the
  // axle (bulgeRatio × compression at mid-sidewall, towards its own side of
  // the tire's mid-plane at axleCenterRatio radii), then anything below the
  // contact plane flattened onto it. normal and axle are unit vectors.
  static platform::Vector3 Deform(platform::Vector3 point, platform::Vector3 center, platform::Vector3 normal,
                                  platform::Vector3 axle, platform::Vector3 contact, float radius, float compression,
                                  float bulgeRatio, float beadRatio, float axleCenterRatio);
  // Neither infinite nor NaN (the exponent bits are not all ones).
  static bool Finite(float value);
};

}  // namespace QuorvaneGames
