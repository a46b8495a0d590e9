#pragma once
// Where a wheel touches the ground. A fan of small spheres placed around the
// lower arc of the tyre is swept down the suspension axis; the hits are
// validated one by one, the deepest valid one wins, the contact normal is a
// weighted blend of the valid samples' normals, filtered over time and clamped
// into a drivable cone, and the result gives the suspension its compression and
// the tyre its longitudinal and lateral directions. Steep surfaces are walls,
// with a hysteresis latch. Static and stateless; the only memory is the
// per-wheel VEXA_ContactMemory the caller keeps.

#include <cstdint>
#include <span>

#include "vexa/platform/math/vector3.h"
#include "vexa/wheels/models/VEXA_WheelConstants.h"
#include "vexa/wheels/models/VEXA_WheelRecords.h"

namespace QuorvaneGames {

// Probe settings of one wheel.
struct VEXA_ContactSettings {
  float radius = 0.0f;               // m, tyre radius
  float travel = 0.0f;               // m, suspension travel
  float maxStepHeight = 0.0f;        // m, highest step the outer samples reach
  float contactPatchWidth = 0.0f;    // m, sphere diameter
  float contactMargin = 0.0f;        // m, extra reach and the normal blend's compression band
  float startMargin = 0.0f;          // m, casts start this far above the fully compressed wheel
  int samples = 0;                   // requested sample count, 1..9 used (odd)
  float wallSlopeDeg = 0.0f;         // degrees from the axis beyond which a surface is a wall
  float maxDrivableSlopeDeg = 0.0f;  // degrees, cone of the friction normal
  float offAxisWeight = 0.0f;        // blend weight of the samples beside the centre one, ≥ 0
  float normalSmoothTime = 0.0f;     // s, time constant of the normal filter
  float normalMaxRate = 0.0f;        // rad/s, largest turn rate of the filtered normal

  static VEXA_ContactSettings Create(float radius, float travel);
};

// World frame of one wheel's probe.
struct VEXA_ContactFrame {
  platform::Vector3 anchor;   // m, wheel centre at full compression
  platform::Vector3 axis;     // unit suspension axis, up out of the ground
  platform::Vector3 forward;  // unit, steered, perpendicular to the axis
  platform::Vector3 side;     // unit, axis × forward
};

// One sphere probe.
struct VEXA_ContactSample {
  platform::Vector3 origin;     // m, sphere centre at the start of the cast
  float radius = 0.0f;          // m
  platform::Vector3 direction;  // unit, −axis
  float distance = 0.0f;        // m, cast reach
};

// A cast result as a plain record.
struct VEXA_SampleHit {
  bool hit = false;          // a hit exists
  float distance = 0.0f;     // m along the cast
  platform::Vector3 point;   // m, world hit point
  platform::Vector3 normal;  // world hit normal
};

// One sample after validation.
struct VEXA_ValidatedSample {
  std::uint8_t valid = 0;     // 1 when the sample is usable ground
  float compression = 0.0f;   // m, suspension compression the sample implies
  platform::Vector3 normal;   // surface normal at the sample, unit
};

// The fallback ray's hit.
struct VEXA_FallbackHit {
  std::uint8_t valid = 0;    // 1 when the ray found a collider
  float distance = 0.0f;     // m
  platform::Vector3 point;   // m
  platform::Vector3 normal;  // unit
};

// The resolved contact of one wheel.
struct VEXA_ContactResult {
  bool grounded = false;              // touches drivable ground
  bool wallContact = false;           // a sample or the fallback saw a wall
  bool tireCapable = false;           // a tyre direction could be derived on the ground
  bool bottomed = false;              // the winning compression reached the full travel
  platform::Vector3 point;            // m, contact point, zero when airborne
  platform::Vector3 normal;           // filtered contact normal, unit
  platform::Vector3 rawNormal;        // unfiltered blended normal, unit
  platform::Vector3 frictionNormal;   // normal clamped into the drivable cone, unit
  platform::Vector3 longitudinal;     // tyre forward direction on the ground, unit
  platform::Vector3 lateral;          // tyre sideways direction on the ground, unit
  platform::Vector3 hub;              // m, droop position raised by the compression
  float compression = 0.0f;           // m, 0..travel
  float cosTheta = 0.0f;              // cosine between normal and axis
  int winningSample = -1;             // index within the wheel, −1 with the fallback or airborne
};

struct VEXA_WheelContact : VEXA_WheelContactConstants {
  static VEXA_ContactFrame Frame(const platform::Vector3& anchor, const platform::Vector3& axis,
                                 const platform::Vector3& forward, float steerRadians);

  static int SampleCount(const VEXA_ContactSettings& settings);
  static float SphereRadius(const VEXA_ContactSettings& settings);
  static float PhiMax(const VEXA_ContactSettings& settings);
  static float SampleAngle(int index, int count, float phiMax);

  // Writes SampleCount(settings) samples from samples[offset].
  static void BuildSamples(const VEXA_ContactSettings& settings, const VEXA_ContactFrame& frame,
                           std::span<VEXA_ContactSample> samples, int offset);

  // Whether one sample's hit is usable ground; compression and normal are
  // reported even for a sample then found invalid.
  static bool IsSampleValid(const VEXA_ContactSettings& settings, const VEXA_ContactFrame& frame,
                            const VEXA_ContactSample& sample, const VEXA_SampleHit& hit, float& compression,
                            platform::Vector3& normal);
  static bool IsSampleValid(const VEXA_WheelSettingsCache& cache, const VEXA_ContactFrame& frame,
                            const VEXA_ContactSample& sample, const VEXA_SampleHit& hit, float& compression,
                            platform::Vector3& normal);

  // Validates SampleCount(settings) samples from offset; true when any is valid.
  static bool ValidateSamples(const VEXA_ContactSettings& settings, const VEXA_WheelSettingsCache& cache,
                              const VEXA_ContactFrame& frame, std::span<const VEXA_ContactSample> samples,
                              std::span<const VEXA_SampleHit> hits, std::span<VEXA_ValidatedSample> validated,
                              int offset);

  static VEXA_ContactResult ResolveValidated(const VEXA_ContactSettings& settings, const VEXA_WheelSettingsCache& cache,
                                             const VEXA_ContactFrame& frame,
                                             std::span<const VEXA_ValidatedSample> validated,
                                             std::span<const VEXA_SampleHit> hits, int offset, float deltaTime,
                                             VEXA_ContactMemory& memory, const VEXA_FallbackHit& fallback);

  // One wheel in one call: cache from the settings, validation, resolution.
  static VEXA_ContactResult Resolve(const VEXA_ContactSettings& settings, const VEXA_ContactFrame& frame,
                                    std::span<const VEXA_ContactSample> samples, std::span<const VEXA_SampleHit> hits,
                                    int offset, VEXA_ContactMemory& memory, float deltaTime,
                                    const VEXA_FallbackHit& fallback);

  // Vector operations.
  static platform::Vector3 RotateAbout(const platform::Vector3& v, const platform::Vector3& unitAxis, float radians);
  static platform::Vector3 Unit(const platform::Vector3& v);  // zero for |v| ≤ 1e-12
  static float Length(const platform::Vector3& v);
  static float AngleBetween(const platform::Vector3& a, const platform::Vector3& b);  // radians
  static platform::Vector3 SlerpUnit(const platform::Vector3& from, const platform::Vector3& to, float t);
  // n tilted towards the axis until it is at most maxAngleRadians from it.
  static platform::Vector3 ClampIntoCone(const platform::Vector3& n, const platform::Vector3& axis,
                                         float maxAngleRadians);
  static float Clamp(float v, float lo, float hi);
  static bool Finite(float v);
  static bool Finite(const platform::Vector3& v);
};

}  // namespace QuorvaneGames
