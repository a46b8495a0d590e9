// The open chassis rig's linkage kinematics: pure functions of one geometry
// record. Every result that cannot be reached is NaN, made without an invalid
// operation (no square root of a negative, no comparison with NaN), so callers
// test finiteness and the floating-point environment stays quiet.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexa/effects/VEXA_OpenChassisRig.h"
#include "vexa/platform/math/mathf.h"

namespace QuorvaneGames {

using platform::Vector3;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Degrees into (-180, 180]: x - floor(x / 360) * 360, clamped to [0, 360], minus 360 above 180.
float WrapDegrees(float degrees) {
  // An input of -180 gives floor(-0.5) = -1 and comes out as 180, while 190 comes out as -170. A
  // tiny negative angle can round to exactly 360 here, which the last step turns into 0.
  float wrapped = degrees - std::floor(degrees / 360.0f) * 360.0f;
  wrapped = std::clamp(wrapped, 0.0f, 360.0f);
  return wrapped > 180.0f ? wrapped - 360.0f : wrapped;
}

// The finiteness test comes first, so the comparison never sees a NaN.
bool Positive(float value) { return std::isfinite(value) && value > 0.0f; }
bool NotNegative(float value) { return std::isfinite(value) && value >= 0.0f; }

}  // namespace

const VEXA_OpenChassisRig::Geometry VEXA_OpenChassisRig::DefaultGeometry{};

bool VEXA_OpenChassisRig::Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Bit 0 of the index picks the side (odd is +x) and indices from 2 up are the rear pair, so wheel
// 3 rests at x = c.x + rearTrack / 2, z = c.z - wheelbase. The rear y is rearHubHeight itself, not
// an offset from the front axle centre.
Vector3 VEXA_OpenChassisRig::RestHub(const Geometry& g, int wheel) {
  const float s = (wheel & 1) != 0 ? 1.0f : -1.0f;
  const Vector3& c = g.frontAxleCenter;
  if (wheel >= 2) return {c.x + g.rearTrack * s / 2.0f, g.rearHubHeight, c.z - g.wheelbase};
  return c + Vector3(1.0f, 0.0f, 0.0f) * (g.frontTrack * s / 2.0f);
}

// Swings the knuckle on a circle about a hinge parallel to z. The neutral pose fixes the arm
// length, height changes the vertical leg and Pythagoras gives the horizontal one. With the
// neutral point 5 out and level with the hinge, a height of 3 leaves sqrt(25 - 9) = 4, so the
// knuckle moves inward as it rises. The side must be -1 or 1, because it also mirrors the x
// offsets.
Vector3 VEXA_OpenChassisRig::FrontKnuckle(const Geometry& g, int side, float height) {
  const float s = static_cast<float>(side);
  const Vector3& c = g.frontAxleCenter;
  const Vector3& p = g.suspensionPivot;
  const Vector3& h = g.hubOffset;
  const float hingeX = c.x + s * p.x;
  const float hingeY = c.y + p.y;
  const Vector3 neutral = RestHub(g, side > 0 ? 1 : 0) - Vector3(s * h.x, h.y, h.z);
  const float dx = neutral.x - hingeX;
  const float dy = neutral.y - hingeY;
  const float armSquared = dx * dx + dy * dy;
  const float lifted = dy + height;
  const float r = armSquared - lifted * lifted;
  // Out of reach (or a NaN anywhere above): the upright cannot be placed.
  if (!(std::isgreater(r, 0.0f))) return {kNaN, kNaN, kNaN};
  // The square root has no sign, so the rest pose decides on which side of the hinge the knuckle
  // stays.
  const float sigma = std::isless(dx, 0.0f) ? -1.0f : 1.0f;
  return {hingeX + sigma * std::sqrt(r), neutral.y + height, neutral.z};
}

// Measured on the +x side at rest height, with the rack centred and no yaw. The other side is its
// mirror image and shares the length, and zero yaw therefore solves the centred linkage.
float VEXA_OpenChassisRig::TieLengthFor(const Geometry& g) {
  return (FrontKnuckle(g, 1, 0.0f) + g.steeringArm - (g.frontAxleCenter + g.rackInner)).magnitude();
}

// Finds the yaw about +Y, in radians, that puts the outer end of the tie rod exactly one rod
// length from the rack joint. Height is not clamped here; an unreachable knuckle arrives as NaN
// and leaves as NaN.
float VEXA_OpenChassisRig::SolveSteer(const Geometry& g, int side, float height, float rackPosition) {
  const float s = static_cast<float>(side);
  const Vector3 k = FrontKnuckle(g, side, height);
  const Vector3 a(s * g.steeringArm.x, g.steeringArm.y, g.steeringArm.z);
  const Vector3& c = g.frontAxleCenter;
  // The joint's offset is mirrored by side but the rack shift is not: both inner joints move the
  // same way along x, which steers both wheels together.
  const Vector3 inner(c.x + s * g.rackInner.x + rackPosition, c.y + g.rackInner.y, c.z + g.rackInner.z);
  const float length = TieLengthFor(g);
  const Vector3 d = k - inner;
  const float cosTerm = d.x * a.x + d.z * a.z;
  const float sinTerm = d.x * a.z - a.x * d.z;
  const float r = std::sqrt(cosTerm * cosTerm + sinTerm * sinTerm);
  // With r near zero, yaw no longer changes the rod's length and the division below would blow up.
  // A NaN knuckle also leaves here.
  if (!std::isfinite(r) || r < 1e-7f) return kNaN;
  const float dy = d.y + a.y;
  // The rod-length condition |d + rot(+Y, θ)·a| = L as A·cos θ + B·sin θ = R·cosine.
  const float cosine = (length * length - d.x * d.x - d.z * d.z - a.x * a.x - a.z * a.z - dy * dy) / 2.0f / r;
  // The small excess over 1 admits a fully stretched linkage whose cosine was rounded up; the
  // clamp then keeps acos in its domain.
  if (!std::isfinite(cosine) || std::abs(cosine) > 1.000002f) return kNaN;
  const float phi = std::atan2(sinTerm, cosTerm);
  const float beta = std::acos(std::clamp(cosine, -1.0f, 1.0f));
  // Both candidates must be wrapped before they are compared. With phi = 170 and beta = 175
  // degrees, the sum 345 becomes -15 and the difference is -5, so -5 is chosen.
  const float plus = WrapDegrees((phi + beta) * platform::Mathf::Rad2Deg);
  const float minus = WrapDegrees((phi - beta) * platform::Mathf::Rad2Deg);
  // The branch nearest zero yaw; on a tie the φ − β candidate.
  const float chosen = std::abs(plus) < std::abs(minus) ? plus : minus;
  return chosen * platform::Mathf::Deg2Rad;
}

// Uses rest height on both sides; a NaN from either side carries through the sum.
float VEXA_OpenChassisRig::MeanSteer(const Geometry& g, float rackPosition) {
  return (SolveSteer(g, -1, 0.0f, rackPosition) + SolveSteer(g, 1, 0.0f, rackPosition)) / 2.0f;
}

// Turns a centre steering angle in degrees into a rack offset. The angle is clamped to the limit
// and converted to the mean of the two ideal wheel angles, and bisection then finds the rack
// position whose MeanSteer matches it.
float VEXA_OpenChassisRig::SolveRack(const Geometry& g, float centerDegrees) {
  // A negative limit has no interval to clamp into: unreachable, like a non-finite one.
  if (!std::isfinite(centerDegrees) || !std::isfinite(g.steeringLimit) || g.steeringLimit < 0.0f) return kNaN;
  const float delta = std::clamp(centerDegrees, -g.steeringLimit, g.steeringLimit) * platform::Mathf::Deg2Rad;
  if (std::abs(delta) < 1e-6f) return 0.0f;
  const float radius = g.wheelbase / std::tan(std::abs(delta));
  const float halfTrack = g.frontTrack / 2.0f;
  // The turn centre must lie outside the track, or the inner wheel's denominator below would be
  // zero or negative.
  if (!std::isgreater(radius, halfTrack)) return kNaN;
  // Each front wheel gets its own angle about the shared turn centre. For a wheelbase of 2.5, a
  // track of 1.5 and 45 degrees, the radius is 2.5, the wheels need about 55.0 and 37.6 degrees,
  // and the target is about 46.3.
  const float ideal = (std::atan(g.wheelbase / (radius - halfTrack)) + std::atan(g.wheelbase / (radius + halfTrack))) / 2.0f;
  const float target = delta < 0.0f ? -ideal : ideal;
  float lo = -g.rackTravel;
  float hi = g.rackTravel;
  const float mLo = MeanSteer(g, lo);
  const float mHi = MeanSteer(g, hi);
  if (!std::isfinite(mLo) || !std::isfinite(mHi)) return kNaN;
  // Bisection needs the target between the two end values; a demand beyond them is reported as
  // NaN, not held at the rack's end.
  if (!std::isfinite(target) || target < std::min(mLo, mHi) || target > std::max(mLo, mHi)) return kNaN;
  const bool falling = mHi <= mLo;
  for (int step = 0; step < 24; ++step) {
    const float mid = (lo + hi) / 2.0f;
    const float m = MeanSteer(g, mid);
    if (!std::isfinite(m)) return kNaN;
    // Mean yaw may rise or fall with rack position. When rising, a value below the target moves lo
    // up; when falling, the same result moves hi down.
    if (falling != (m < target))
      lo = mid;
    else
      hi = mid;
  }
  return (lo + hi) / 2.0f;
}

// Unlike the overload taking a geometry, this one limits height to the default suspension travel.
// A non-finite height skips the clamp and ends as NaN.
float VEXA_OpenChassisRig::SolveSteer(int side, float height, float rackPosition) {
  const Geometry& g = DefaultGeometry;
  const float clamped = std::isfinite(height) ? std::clamp(height, -g.droop, g.compression) : height;
  return SolveSteer(g, side, clamped, rackPosition);
}

float VEXA_OpenChassisRig::SolveRack(float centerDegrees) { return SolveRack(DefaultGeometry, centerDegrees); }

// Returns the first failure as a message, or an empty string when the geometry is accepted. The
// plain range checks come first, so the linkage solves further down start from finite dimensions.
std::string VEXA_OpenChassisRig::ValidateGeometry(const Geometry* geometry) {
  if (geometry == nullptr) return "Assign geometry.";
  const Geometry& g = *geometry;
  for (float value : {g.wheelbase, g.frontTrack, g.rearTrack, g.compression, g.droop, g.rackTravel, g.pinionRadius,
                      g.springShapeDistance, g.leafShapeDistance, g.hoseShapeDistance, g.shackleLength,
                      g.leafHalfSpacing}) {
    if (!Positive(value)) return "Dimensions and calibration distances must be finite and positive.";
  }
  for (const Vector3& point : {g.frontAxleCenter, g.suspensionPivot, g.hubOffset, g.steeringArm, g.rackInner,
                               g.rackOrigin, g.padAxis, g.columnAxis}) {
    if (!Finite(point)) return "Attachment points and axes must be finite.";
  }
  if (!std::isfinite(g.rearHubHeight) || !std::isfinite(g.steeringLimit) || g.steeringLimit < 1.0f ||
      g.steeringLimit > 70.0f || !NotNegative(g.padTravel) || !NotNegative(g.shackleResponse) ||
      !NotNegative(g.driveshaftRatio))
    return "Invalid steering limit, height, pad travel or mechanism ratio.";
  if (g.columnSegments < 1 || g.columnSegments > 12 || g.leavesPerSide < 1 || g.leavesPerSide > 12 ||
      g.padAxis.sqrMagnitude() < 1e-4f || g.columnAxis.sqrMagnitude() < 1e-4f)
    return "Use 1\u201312 column/leaf parts and nonzero spin/closing axes.";
  // Opposite extremes of rear travel differ by compression + droop. Keeping that below the track
  // keeps the sine of the axle's roll below 1 in Pose.
  if (!(g.compression + g.droop < g.rearTrack)) return "Rear travel exceeds the rigid axle's width.";
  if (!std::isfinite(g.lowerJointHeight) || !std::isfinite(g.upperJointHeight) ||
      !(g.upperJointHeight > g.lowerJointHeight))
    return "Upper joint height must be above the lower joint height.";
  // This makes the arm's horizontal leg positive on the +x side at rest, so FrontKnuckle has a
  // reachable neutral pose.
  if (g.suspensionPivot.x < 0.0f || !(g.suspensionPivot.x < g.frontTrack / 2.0f - g.hubOffset.x))
    return "Front suspension hinges must be inboard of the uprights.";

  // The rack sweep: the mean knuckle yaw must be finite and strictly monotonic
  // over the whole rack travel, so no position crosses a steering branch.
  const char* sweepMessage =
      "Rack travel is unreachable or crosses a steering branch. Reduce Rack Travel or change the attachment points.";
  const float mLo = MeanSteer(g, -g.rackTravel);
  const float mHi = MeanSteer(g, g.rackTravel);
  std::array<float, 13> samples{};
  for (int i = 0; i <= 12; ++i) {
    // Thirteen even steps: i = 0 is full negative travel, 6 the centre and 12 full positive
    // travel.
    samples[static_cast<std::size_t>(i)] = MeanSteer(g, -g.rackTravel + 2.0f * g.rackTravel * static_cast<float>(i) / 12.0f);
    if (!std::isfinite(samples[static_cast<std::size_t>(i)])) return sweepMessage;
  }
  if (!std::isfinite(mLo) || !std::isfinite(mHi)) return sweepMessage;
  const float direction = mHi - mLo < 0.0f ? -1.0f : 1.0f;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    // A flat step fails as well as a reversal, since the bisection in SolveRack relies on one
    // direction throughout.
    if (!((samples[i] - samples[i - 1]) * direction > 0.0f)) return sweepMessage;
  }

  for (float center : {-g.steeringLimit, 0.0f, g.steeringLimit}) {
    const float rack = SolveRack(g, center);
    if (!std::isfinite(rack))
      return "The rack cannot reach Steering Limit. Adjust the limit, rack travel or attachment points.";
    // SolveRack works at rest height only, so each rack position is tried again at full droop,
    // rest and full compression on both sides.
    for (float travel : {-g.droop, 0.0f, g.compression}) {
      for (int side : {-1, 1}) {
        if (!Finite(FrontKnuckle(g, side, travel)) || !std::isfinite(SolveSteer(g, side, travel, rack)))
          return "The front linkage cannot reach the configured steering and suspension travel together.";
      }
    }
  }
  return {};
}

}  // namespace QuorvaneGames
