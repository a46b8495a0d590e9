/*
 * Places a fan of sphere sweeps along the lower arc of a wheel and reduces their hits to one
 * contact with a point, a normal, tyre directions and a hub position. Frame comes first, then
 * BuildSamples; once the sweeps have been run, ValidateSamples and ResolveValidated, or Resolve
 * for both, produce the result. These steps work out the sample count and offsets anew, so they
 * must all get the same settings, frame and offset. VEXA_ContactMemory carries the filtered
 * normal, the grounded flag and the wall latch from one resolve to the next, so each wheel needs
 * its own.
 */
#include "vexa/wheels/models/VEXA_WheelContact.h"

#include <cmath>

#include "vexa/wheels/models/VEXA_WheelNumerics.h"

namespace QuorvaneGames {

using platform::Vector3;
using namespace wheelmath;

// Radius and travel are stored as given; the routines that use them apply the lower limits.
VEXA_ContactSettings VEXA_ContactSettings::Create(float radius, float travel) {
  using C = VEXA_WheelContactConstants;
  VEXA_ContactSettings s;
  s.radius = radius;
  s.travel = travel;
  s.maxStepHeight = C::DefaultMaxStepHeight;
  s.contactPatchWidth = C::DefaultContactPatchWidth;
  s.contactMargin = C::DefaultContactMargin;
  s.startMargin = C::DefaultStartMargin;
  s.samples = C::DefaultSamples;
  s.wallSlopeDeg = C::DefaultWallSlopeDeg;
  s.maxDrivableSlopeDeg = C::DefaultMaxDrivableSlopeDeg;
  s.offAxisWeight = C::DefaultOffAxisWeight;
  s.normalSmoothTime = C::DefaultNormalSmoothTime;
  s.normalMaxRate = C::DefaultNormalMaxRate;
  return s;
}

// ---------------------------------------------------------------------------
// Vector operations

Vector3 VEXA_WheelContact::RotateAbout(const Vector3& v, const Vector3& k, float radians) {
  // Rodrigues' rotation, which holds only for a unit-length k. A zero k merely scales v by the
  // cosine.
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  return v * c + Vector3::Cross(k, v) * s + k * (Vector3::Dot(k, v) * (1.0f - c));
}

// Vectors too short to have a reliable direction become zero, so callers must expect a zero result
// as well as a unit one.
Vector3 VEXA_WheelContact::Unit(const Vector3& v) {
  const float length = v.magnitude();
  return length > UnitEpsilon ? v / length : Vector3::zero();
}

float VEXA_WheelContact::Length(const Vector3& v) { return v.magnitude(); }

// Expects unit vectors; the clamp keeps acos defined when rounding lifts the dot product slightly
// above 1.
float VEXA_WheelContact::AngleBetween(const Vector3& a, const Vector3& b) {
  return std::acos(wheelmath::Clamp(Vector3::Dot(a, b), -1.0f, 1.0f));
}

Vector3 VEXA_WheelContact::SlerpUnit(const Vector3& from, const Vector3& to, float t) {
  const float theta = AngleBetween(from, to);
  // At tiny angles sin(theta) is too small to divide by, and a normalised straight blend is
  // practically the same.
  if (theta < SlerpLinearAngle) return Unit(from + (to - from) * t);
  // Nearly opposite vectors define no single plane to turn in, so the target is taken at once.
  if (theta > SlerpOppositeAngle) return to;
  return (from * std::sin((1.0f - t) * theta) + to * std::sin(t * theta)) / std::sin(theta);
}

// Turns n towards the axis by just the excess angle, which leaves it on the cone's edge: 80°
// against a limit of 70° is turned by 10°.
Vector3 VEXA_WheelContact::ClampIntoCone(const Vector3& n, const Vector3& axis, float maxAngleRadians) {
  const float theta = AngleBetween(n, axis);
  if (theta <= maxAngleRadians) return n;
  const Vector3 k = Vector3::Cross(n, axis);
  const float kLength = k.magnitude();
  // Past the angle test, a vanishing cross product means n points almost straight against the
  // axis. There is no defined way to turn, so n is returned outside the cone.
  if (kLength < ConeAxisEpsilon) return n;
  return Unit(RotateAbout(n, k / kLength, theta - maxAngleRadians));
}

float VEXA_WheelContact::Clamp(float v, float lo, float hi) { return wheelmath::Clamp(v, lo, hi); }

bool VEXA_WheelContact::Finite(float v) { return std::isfinite(v); }

bool VEXA_WheelContact::Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// ---------------------------------------------------------------------------
// Frame and sample layout

VEXA_ContactFrame VEXA_WheelContact::Frame(const Vector3& anchor, const Vector3& axis, const Vector3& forward,
                                           float steerRadians) {
  VEXA_ContactFrame frame;
  frame.anchor = anchor;
  frame.axis = Unit(axis);
  const Vector3 steered = RotateAbout(forward, frame.axis, steerRadians);
  // The given forward need not be perpendicular to the axis; removing its axial part makes the
  // frame orthogonal. A forward parallel to the axis leaves both forward and side zero.
  frame.forward = Unit(steered - frame.axis * Vector3::Dot(frame.axis, steered));
  frame.side = Vector3::Cross(frame.axis, frame.forward);
  return frame;
}

// The count is made odd so that one sample points straight down, and kept within 1 to 9: 8 becomes
// 7, 12 becomes 9 and 0 becomes 1. MaxSamples sizes the fixed arrays below, so this upper limit
// also protects them.
int VEXA_WheelContact::SampleCount(const VEXA_ContactSettings& settings) {
  const int n = settings.samples;
  if (n <= 0) return 1;
  if (n >= MaxSamples + 1) return MaxSamples;
  return (n % 2 == 0) ? n - 1 : n;
}

float VEXA_WheelContact::SphereRadius(const VEXA_ContactSettings& settings) {
  // The cap of half the wheel radius is applied last and so beats the minimum on very small
  // wheels. It also keeps R − r positive in BuildSamples.
  return Min(Max(settings.contactPatchWidth * 0.5f, MinSphereRadius), Max(settings.radius, MinRadius) * 0.5f);
}

float VEXA_WheelContact::PhiMax(const VEXA_ContactSettings& settings) {
  const float R = Max(settings.radius, MinRadius);
  const float step = Min(Max(settings.maxStepHeight, 0.0f), MaxStepShareOfRadius * R);
  // At angle phi the tyre's circle lies R·(1 − cos phi) above its lowest point, so this is the
  // angle that reaches the step height. A 0.5 m wheel with a 0.15 m step gives acos(0.7), about
  // 45.6°.
  return Min(std::acos(wheelmath::Clamp(1.0f - step / R, -1.0f, 1.0f)), PhiCapRadians);
}

float VEXA_WheelContact::SampleAngle(int index, int count, float phiMax) {
  if (count < 2) return 0.0f;
  // Spreads the indices evenly from −phiMax to +phiMax. With 7 samples and 45.6° they are 15.2°
  // apart, and index 3 gets exactly 0.
  return phiMax * (2.0f * static_cast<float>(index) / static_cast<float>(count - 1) - 1.0f);
}

void VEXA_WheelContact::BuildSamples(const VEXA_ContactSettings& settings, const VEXA_ContactFrame& frame,
                                     std::span<VEXA_ContactSample> samples, int offset) {
  // Writes n entries from offset on, so the span must hold at least offset + n of them.
  const int n = SampleCount(settings);
  const float r = SphereRadius(settings);
  const float phiMax = PhiMax(settings);
  const float R = Max(settings.radius, MinRadius);
  const float travel = Max(settings.travel, MinTravel);
  const float startMargin = Max(0.0f, settings.startMargin);
  const float contactMargin = Max(0.0f, settings.contactMargin);
  // Starting the sweeps above the anchor leaves room to meet ground that is already close;
  // IsSampleValid takes the same margin out of the compression again.
  const Vector3 lifted = frame.anchor + frame.axis * startMargin;
  for (int i = 0; i < n; ++i) {
    const float phi = SampleAngle(i, n, phiMax);
    // The sphere touches the inside of the tyre's circle at angle phi from straight down.
    VEXA_ContactSample& sample = samples[static_cast<std::size_t>(offset + i)];
    sample.origin = lifted + (frame.forward * std::sin(phi) - frame.axis * std::cos(phi)) * (R - r);
    sample.radius = r;
    sample.direction = -frame.axis;
    sample.distance = travel + startMargin + contactMargin;
  }
}

// ---------------------------------------------------------------------------
// Validation

bool VEXA_WheelContact::IsSampleValid(const VEXA_WheelSettingsCache& cache, const VEXA_ContactFrame& frame,
                                      const VEXA_ContactSample& sample, const VEXA_SampleHit& hit, float& compression,
                                      Vector3& normal) {
  // The outputs are set before the first test, so a miss reports the axis as its normal.
  // ResolveWheel relies on this: such a sample is not mistaken for a wall.
  compression = 0.0f;
  normal = frame.axis;
  if (!hit.hit || !std::isfinite(hit.distance) || !(hit.distance > 0.0f) || !Finite(hit.point) ||
      !Finite(hit.normal)) {
    return false;
  }

  // From the contact point to the sphere's centre at impact: the surface normal there.
  const Vector3 c = sample.origin + sample.direction * hit.distance - hit.point;
  const float cLength = c.magnitude();
  if (!std::isfinite(cLength)) return false;
  // The centre direction is preferred to the reported normal because it turns gradually as the
  // sphere rolls over an edge. When centre and point nearly coincide it is meaningless, and the
  // reported normal steps in.
  normal = cLength > HitNormalEpsilon ? c / cLength : Unit(hit.normal);
  if (!Finite(normal)) return false;

  // The sweep began startMargin above the anchor, so that margin is added back: with 0.2 m travel
  // and a 0.05 m margin, a hit at 0.15 m means 0.1 m of compression.
  compression = cache.travel + cache.startMargin - hit.distance;
  if (!std::isfinite(compression) || compression < 0.0f || compression > cache.travel) return false;
  // A surface that is too steep fails here but keeps its normal in the output, which is how
  // ResolveWheel later recognises a wall.
  return Vector3::Dot(normal, frame.axis) >= cache.cosWall;
}

bool VEXA_WheelContact::IsSampleValid(const VEXA_ContactSettings& settings, const VEXA_ContactFrame& frame,
                                      const VEXA_ContactSample& sample, const VEXA_SampleHit& hit, float& compression,
                                      Vector3& normal) {
  VEXA_WheelSettingsCache cache;
  // The cache is rebuilt on every call; for many samples, use the overload that takes a ready
  // cache.
  cache.RefreshContact(settings);
  return IsSampleValid(cache, frame, sample, hit, compression, normal);
}

namespace {

// Validation and resolution over one wheel's samples, given from the wheel's first sample.
bool ValidateWheel(int n, const VEXA_WheelSettingsCache& cache, const VEXA_ContactFrame& frame,
                   const VEXA_ContactSample* samples, const VEXA_SampleHit* hits, VEXA_ValidatedSample* validated) {
  bool any = false;
  for (int i = 0; i < n; ++i) {
    float compression = 0.0f;
    Vector3 normal;
    const bool valid = VEXA_WheelContact::IsSampleValid(cache, frame, samples[i], hits[i], compression, normal);
    validated[i].valid = valid ? 1 : 0;
    validated[i].compression = compression;
    validated[i].normal = normal;
    any = any || valid;
  }
  return any;
}

VEXA_ContactResult Airborne(const VEXA_WheelSettingsCache& cache, const VEXA_ContactFrame& frame, bool wallContact,
                            VEXA_ContactMemory& memory) {
  // The hub hangs at full droop and the directions fall back to the frame's. The stored filtered
  // normal stays in memory, but clearing wasGrounded makes the next landing ignore it.
  VEXA_ContactResult result;
  result.grounded = false;
  result.tireCapable = false;
  result.bottomed = false;
  result.wallContact = wallContact;
  result.point = Vector3::zero();
  result.normal = frame.axis;
  result.rawNormal = frame.axis;
  result.frictionNormal = frame.axis;
  result.longitudinal = frame.forward;
  result.lateral = frame.side;
  result.hub = frame.anchor - frame.axis * cache.travel;
  result.compression = 0.0f;
  result.cosTheta = 0.0f;
  result.winningSample = -1;
  memory.wasGrounded = false;
  memory.wallLatched = wallContact;
  return result;
}

VEXA_ContactResult ResolveWheel(int n, const VEXA_ContactSettings& settings, const VEXA_WheelSettingsCache& cache,
                                const VEXA_ContactFrame& frame, const VEXA_ValidatedSample* validated,
                                const VEXA_SampleHit* hits, float deltaTime, VEXA_ContactMemory& memory,
                                const VEXA_FallbackHit& fallback) {
  using C = VEXA_WheelContactConstants;
  // After a step that ended against a wall the latched limit applies instead, so a slope near the
  // limit does not flip between wall and ground. A grounded step, or an airborne one without a
  // wall, releases the latch.
  const float threshold = memory.wallLatched ? cache.cosWallLatched : cache.cosWall;

  // Candidates: valid samples that are not walls under the current threshold.
  bool candidate[C::MaxSamples] = {};
  bool wallNoted = false;
  int winner = -1;
  for (int i = 0; i < n; ++i) {
    // The wall test comes before the valid flag, because samples rejected for steepness must still
    // be noted as walls.
    if (Less(Vector3::Dot(validated[i].normal, frame.axis), threshold)) {
      wallNoted = true;
    } else if (validated[i].valid != 0) {
      candidate[i] = true;
      // The deepest sample wins; on equal compression the lower index stays, as the comparison is
      // strict.
      if (winner < 0 || validated[i].compression > validated[winner].compression) winner = i;
    }
  }

  const bool useFallback = winner < 0 && fallback.valid != 0;
  if (winner < 0) {
    if (!useFallback) return Airborne(cache, frame, wallNoted, memory);
    // A fallback surface that is too steep counts as a wall and sets the latch.
    if (!GreaterEqual(Vector3::Dot(fallback.normal, frame.axis), threshold)) return Airborne(cache, frame, true, memory);
  }

  VEXA_ContactResult result;
  memory.wallLatched = false;
  // The fallback carries no compression here, so its contact counts as fully compressed and
  // therefore bottomed.
  const float best = useFallback ? cache.travel : validated[winner].compression;
  result.bottomed = best >= cache.travel;
  result.compression = Min(best, cache.travel);

  // Raw normal: the candidates within the compression band of the deepest one,
  // the centre sample at full weight.
  Vector3 raw;
  if (useFallback) {
    raw = fallback.normal;
  } else {
    const float band = Max(settings.contactMargin, C::MinBlendBand);
    const int centre = (n - 1) / 2;
    const float offAxis = Max(0.0f, settings.offAxisWeight);
    Vector3 sum = Vector3::zero();
    for (int i = 0; i < n; ++i) {
      if (!candidate[i]) continue;
      // The weight falls linearly to zero across the band. With a 0.005 m band, a sample 0.002 m
      // shallower than the best keeps 0.6, and an off-axis weight of 0.4 brings it to 0.24.
      const float weight = (i == centre ? 1.0f : offAxis) * Max(0.0f, 1.0f - (best - validated[i].compression) / band);
      sum = sum + validated[i].normal * weight;
    }
    // With an off-axis weight of 0 and the centre sample outside the band the sum is zero, and the
    // deepest sample's normal is used alone.
    raw = sum.magnitude() > C::BlendSumEpsilon ? VEXA_WheelContact::Unit(sum) : validated[winner].normal;
  }

  // Filter: turn towards the raw normal with a time constant and a rate limit.
  Vector3 normal = raw;
  // The first grounded step after being airborne takes the raw normal directly, since there is no
  // recent normal to turn from.
  if (memory.wasGrounded && memory.filteredNormal.magnitude() > C::FilterMinNormalLength &&
      Greater(settings.normalSmoothTime, 0.0f)) {
    const float dt = Max(deltaTime, 0.0f);
    const float alpha = 1.0f - std::exp(-dt / Max(settings.normalSmoothTime, C::FilterMinSmoothTime));
    const float theta = VEXA_WheelContact::AngleBetween(memory.filteredNormal, raw);
    // The largest share of the remaining angle the rate limit allows. At 10 rad/s, 0.02 s and 0.5
    // rad to go this is 0.4, less than the 0.49 from a 0.03 s time constant, so the normal turns
    // 0.2 rad.
    const float limit = Max(0.0f, settings.normalMaxRate) * dt / Max(theta, C::FilterMinAngle);
    normal = VEXA_WheelContact::Unit(VEXA_WheelContact::SlerpUnit(memory.filteredNormal, raw, Min(alpha, limit)));
  }
  // Stored before the cone clamp below, so the drivable slope limit affects the friction normal
  // but not the filter's history.
  memory.filteredNormal = normal;
  memory.wasGrounded = true;

  const Vector3 nf = VEXA_WheelContact::ClampIntoCone(normal, frame.axis, settings.maxDrivableSlopeDeg * C::Deg2Rad);
  result.frictionNormal = nf;

  // Tyre directions on the friction normal: the steered forward projected onto
  // the ground, or the side when the forward stands nearly on the normal.
  const Vector3 l = frame.forward - nf * Vector3::Dot(nf, frame.forward);
  // For unit vectors this length is the sine of the angle between forward and normal, so 0.1 is
  // reached at about 5.7°.
  if (l.magnitude() >= C::MinTireDirection) {
    result.longitudinal = VEXA_WheelContact::Unit(l);
    result.lateral = Vector3::Cross(nf, result.longitudinal);
    result.tireCapable = true;
  } else {
    Vector3 s = frame.side - nf * Vector3::Dot(nf, frame.side);
    // If the projected side is also too short, the unprojected side still fills the directions,
    // but the contact is marked as unable to carry tyre forces.
    result.tireCapable = s.magnitude() >= C::MinTireDirection;
    if (!result.tireCapable) s = frame.side;
    result.lateral = VEXA_WheelContact::Unit(s);
    result.longitudinal = Vector3::Cross(result.lateral, nf);
  }

  result.point = useFallback ? fallback.point : hits[winner].point;
  // The anchor is the hub's place at full compression: the hub hangs the whole travel below it and
  // rises by the compression.
  result.hub = frame.anchor - frame.axis * cache.travel + frame.axis * result.compression;
  result.normal = normal;
  result.cosTheta = Vector3::Dot(normal, frame.axis);
  result.rawNormal = raw;
  // −1 also marks an airborne result, so the grounded flag must be read to tell a fallback contact
  // from none.
  result.winningSample = useFallback ? -1 : winner;
  result.grounded = true;
  result.wallContact = false;
  return result;
}

}  // namespace

bool VEXA_WheelContact::ValidateSamples(const VEXA_ContactSettings& settings, const VEXA_WheelSettingsCache& cache,
                                        const VEXA_ContactFrame& frame, std::span<const VEXA_ContactSample> samples,
                                        std::span<const VEXA_SampleHit> hits, std::span<VEXA_ValidatedSample> validated,
                                        int offset) {
  // The offset selects one wheel's block in arrays that several wheels can share; subspan does not
  // check the range, so offset + n must lie within all three spans.
  const int n = SampleCount(settings);
  const auto o = static_cast<std::size_t>(offset);
  const auto count = static_cast<std::size_t>(n);
  return ValidateWheel(n, cache, frame, samples.subspan(o, count).data(), hits.subspan(o, count).data(),
                       validated.subspan(o, count).data());
}

// Expects the validated entries ValidateSamples wrote for these hits at the same offset, and
// updates the wheel's memory, so it should run once per wheel and step.
VEXA_ContactResult VEXA_WheelContact::ResolveValidated(const VEXA_ContactSettings& settings,
                                                       const VEXA_WheelSettingsCache& cache,
                                                       const VEXA_ContactFrame& frame,
                                                       std::span<const VEXA_ValidatedSample> validated,
                                                       std::span<const VEXA_SampleHit> hits, int offset,
                                                       float deltaTime, VEXA_ContactMemory& memory,
                                                       const VEXA_FallbackHit& fallback) {
  const int n = SampleCount(settings);
  const auto o = static_cast<std::size_t>(offset);
  const auto count = static_cast<std::size_t>(n);
  return ResolveWheel(n, settings, cache, frame, validated.subspan(o, count).data(), hits.subspan(o, count).data(),
                      deltaTime, memory, fallback);
}

VEXA_ContactResult VEXA_WheelContact::Resolve(const VEXA_ContactSettings& settings, const VEXA_ContactFrame& frame,
                                              std::span<const VEXA_ContactSample> samples,
                                              std::span<const VEXA_SampleHit> hits, int offset,
                                              VEXA_ContactMemory& memory, float deltaTime,
                                              const VEXA_FallbackHit& fallback) {
  VEXA_WheelSettingsCache cache;
  cache.RefreshContact(settings);
  const int n = SampleCount(settings);
  const auto o = static_cast<std::size_t>(offset);
  const auto count = static_cast<std::size_t>(n);
  // A stack array is enough because SampleCount never exceeds MaxSamples. Its entries start at
  // index 0, unlike the shared arrays, which are read from the offset.
  VEXA_ValidatedSample validated[MaxSamples];
  const VEXA_SampleHit* wheelHits = hits.subspan(o, count).data();
  ValidateWheel(n, cache, frame, samples.subspan(o, count).data(), wheelHits, validated);
  return ResolveWheel(n, settings, cache, frame, validated, wheelHits, deltaTime, memory, fallback);
}

}  // namespace QuorvaneGames
