// The open chassis rig's linkage kinematics and geometry validation.

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "vexa/effects/VEXA_OpenChassisRig.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/math/mathf.h"

namespace {

using QuorvaneGames::VEXA_OpenChassisRig;
using Geometry = VEXA_OpenChassisRig::Geometry;
using platform::Vector3;


// Checks the rig's static linkage functions on plain Geometry values, without a scene or a running
// frame. SolveRack turns a steering angle into a rack position, and SolveSteer turns that position
// and a suspension travel into a knuckle yaw. A NaN result stands for a pose that cannot be
// solved, while ValidateGeometry answers with text that is empty when the geometry is accepted.
// Cosine and RackAtCosine recompute the steering equation in double precision to find the edge of
// its domain.
bool AllNaN(Vector3 v) { return std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z); }

TEST(VEXA_OpenChassisRigGeometry, DefaultsValidateAndRestAtZero) {
  const Geometry g;
  EXPECT_EQ(VEXA_OpenChassisRig::ValidateGeometry(g), "");
  EXPECT_NEAR(VEXA_OpenChassisRig::TieLengthFor(g), 0.451f, 1e-5f);
  EXPECT_EQ(VEXA_OpenChassisRig::SolveSteer(g, -1, 0.0f, 0.0f), 0.0f);
  EXPECT_EQ(VEXA_OpenChassisRig::SolveSteer(g, 1, 0.0f, 0.0f), 0.0f);
  // Wheel index 0 is front left and 3 is rear right. Left is -X and forward is +Z, so the half
  // track is 0.825 m and the half wheelbase 1.45 m.
  const Vector3 fl = VEXA_OpenChassisRig::RestHub(g, 0);
  const Vector3 rr = VEXA_OpenChassisRig::RestHub(g, 3);
  EXPECT_NEAR(fl.x, -0.825f, 1e-6f);
  EXPECT_NEAR(fl.z, 1.45f, 1e-6f);
  EXPECT_NEAR(rr.x, 0.825f, 1e-6f);
  EXPECT_NEAR(rr.y, 0.36f, 1e-6f);
  EXPECT_NEAR(rr.z, -1.45f, 1e-6f);
  const Vector3 k = VEXA_OpenChassisRig::FrontKnuckle(g, -1, 0.0f);
  EXPECT_NEAR(k.x, -0.805f, 1e-6f);
  EXPECT_EQ(VEXA_OpenChassisRig::Mirror({0.3f, 0.1f, -0.2f}, -1), Vector3(-0.3f, 0.1f, -0.2f));
}

TEST(VEXA_OpenChassisRigGeometry, FrontKnuckleLeavesTheHingeCircleAsNaN) {
  const Geometry g;
  // The highest reachable lift lies between 0.5 and 0.51 m. Beyond it no point on the circle
  // exists, and all three coordinates turn NaN, not just X.
  const Vector3 reach = VEXA_OpenChassisRig::FrontKnuckle(g, 1, 0.5f);
  EXPECT_TRUE(std::isfinite(reach.x) && std::isfinite(reach.y) && std::isfinite(reach.z));
  EXPECT_TRUE(AllNaN(VEXA_OpenChassisRig::FrontKnuckle(g, 1, 0.51f)));
  // Raising the upright swings it inboard about the hinge and keeps its Z.
  const Vector3 raised = VEXA_OpenChassisRig::FrontKnuckle(g, 1, 0.08f);
  EXPECT_LT(raised.x, 0.805f);
  EXPECT_NEAR(raised.y, 0.44f, 1e-6f);
  EXPECT_NEAR(raised.z, 1.45f, 1e-6f);
}

TEST(VEXA_OpenChassisRigGeometry, TieLengthFollowsTheFrontTrack) {
  Geometry g;
  g.frontTrack = 1.8f;
  // The track grows by 0.15 m over the default 1.65 m, so the upright moves out by half of that
  // and the rod grows from 0.451 to 0.526 m.
  EXPECT_NEAR(VEXA_OpenChassisRig::TieLengthFor(g), 0.526f, 1e-5f);
}

TEST(VEXA_OpenChassisRigGeometry, SolveRackGivesAckermannYaws) {
  const Geometry g;
  struct Case {
    float center, rack, right, left;
  };
  // A positive angle needs a negative rack position and turns the car right, so the right wheel is
  // the inner one and yaws further: 21.45 against 18.90 degrees at 20. At -20 the two values swap
  // sides and signs.
  for (const Case& c : {Case{20.0f, -0.0645f, 21.45f, 18.90f}, Case{-20.0f, 0.0645f, -18.90f, -21.45f},
                        Case{10.0f, -0.0330f, 10.31f, 9.74f}, Case{28.0f, -0.0873f, 31.28f, 25.58f}}) {
    SCOPED_TRACE(c.center);
    const float rack = VEXA_OpenChassisRig::SolveRack(g, c.center);
    EXPECT_NEAR(rack, c.rack, 5e-4f);
    EXPECT_NEAR(VEXA_OpenChassisRig::SolveSteer(g, 1, 0.0f, rack) * platform::Mathf::Rad2Deg, c.right, 0.01f);
    EXPECT_NEAR(VEXA_OpenChassisRig::SolveSteer(g, -1, 0.0f, rack) * platform::Mathf::Rad2Deg, c.left, 0.01f);
  }
  EXPECT_EQ(VEXA_OpenChassisRig::SolveRack(20.0f), VEXA_OpenChassisRig::SolveRack(g, 20.0f));
}

TEST(VEXA_OpenChassisRigGeometry, SolveRackShortCutsClampsAndRefuses) {
  const Geometry g;
  EXPECT_EQ(VEXA_OpenChassisRig::SolveRack(g, 0.0f), 0.0f);
  EXPECT_EQ(VEXA_OpenChassisRig::SolveRack(g, 5e-5f), 0.0f);  // below 1e-6 rad
  // A geometry that cannot be evaluated still answers exactly 0 for a zero angle.
  Geometry broken;
  broken.rackTravel = std::nanf("");
  EXPECT_EQ(VEXA_OpenChassisRig::SolveRack(broken, 0.0f), 0.0f);
  EXPECT_TRUE(std::isnan(VEXA_OpenChassisRig::SolveRack(broken, 10.0f)));

  const float at45 = VEXA_OpenChassisRig::SolveRack(g, 45.0f);
  const float at90 = VEXA_OpenChassisRig::SolveRack(g, 90.0f);
  // Both 45 and 90 degrees clamp to the 28 degree limit before solving, so the results agree down
  // to the bits.
  EXPECT_EQ(std::memcmp(&at45, &at90, sizeof(float)), 0);
  EXPECT_EQ(at45, VEXA_OpenChassisRig::SolveRack(g, 28.0f));
  EXPECT_TRUE(std::isnan(VEXA_OpenChassisRig::SolveRack(g, std::nanf(""))));

  Geometry negative;
  negative.steeringLimit = -5.0f;
  EXPECT_TRUE(std::isnan(VEXA_OpenChassisRig::SolveRack(negative, 3.0f)));

  Geometry wide;
  wide.steeringLimit = 80.0f;  // turning radius 0.51 m, below half the front track
  EXPECT_TRUE(std::isnan(VEXA_OpenChassisRig::SolveRack(wide, 80.0f)));
}

TEST(VEXA_OpenChassisRigGeometry, DefaultOverloadClampsTravel) {
  const Geometry g;
  // The overload without a geometry clamps the travel to 0.08 m either way, so 0.3 is solved as
  // 0.08 and -0.3 as -0.08.
  EXPECT_EQ(VEXA_OpenChassisRig::SolveSteer(1, 0.3f, -0.02f), VEXA_OpenChassisRig::SolveSteer(g, 1, 0.08f, -0.02f));
  EXPECT_EQ(VEXA_OpenChassisRig::SolveSteer(-1, -0.3f, 0.02f), VEXA_OpenChassisRig::SolveSteer(g, -1, -0.08f, 0.02f));
}

// The cosine SolveSteer solves for, recomputed here in double precision.
double Cosine(const Geometry& g, int side, double rack) {
  auto d = [](float v) { return static_cast<double>(v); };
  const Vector3 k = VEXA_OpenChassisRig::FrontKnuckle(g, side, 0.0f);
  const double s = side;
  const double ax = s * d(g.steeringArm.x), ay = d(g.steeringArm.y), az = d(g.steeringArm.z);
  const double dx = d(k.x) - (d(g.frontAxleCenter.x) + s * d(g.rackInner.x) + rack);
  const double dy = d(k.y) - (d(g.frontAxleCenter.y) + d(g.rackInner.y));
  const double dz = d(k.z) - (d(g.frontAxleCenter.z) + d(g.rackInner.z));
  // With the arm yawed by t, the squared rod length is a constant plus 2 * (a * cos t + b * sin
  // t). The bracket equals sqrt(a * a + b * b) * cos(t - atan2(b, a)), so the value returned below
  // is that last cosine, and no yaw exists once it leaves -1 to 1.
  const double a = dx * ax + dz * az, b = dx * az - ax * dz;
  const double l = d(VEXA_OpenChassisRig::TieLengthFor(g));
  return (l * l - dx * dx - dz * dz - ax * ax - az * az - (dy + ay) * (dy + ay)) / 2.0 / std::sqrt(a * a + b * b);
}

// The rack position (right side) at which the cosine reaches `target`, by bisection.
float RackAtCosine(const Geometry& g, double target) {
  double lo = 0.0, hi = 0.5;
  // Comparing the ends first lets the bisection work whether the cosine rises or falls between 0
  // and 0.5 m. It relies on a single crossing of the target in that range.
  const bool rising = Cosine(g, 1, hi) > Cosine(g, 1, lo);
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2.0;
    if ((Cosine(g, 1, mid) < target) == rising)
      lo = mid;
    else
      hi = mid;
  }
  return static_cast<float>((lo + hi) / 2.0);
}

TEST(VEXA_OpenChassisRigGeometry, CosineJustAboveOneIsClamped) {
  // Moving the rack toward the right upright past about 0.34 m leaves the
  // rod too long to close the loop: the cosine passes 1 there.
  const Geometry g;
  ASSERT_GT(Cosine(g, 1, 0.4), 1.0);
  // An overshoot of 1.2e-6 counts as rounding and is solved as if the cosine were 1, while one of
  // 1e-5 means that the loop cannot close.
  const float accepted = RackAtCosine(g, 1.0000012);
  const float refused = RackAtCosine(g, 1.00001);
  const float yaw = VEXA_OpenChassisRig::SolveSteer(g, 1, 0.0f, accepted);
  EXPECT_TRUE(std::isfinite(yaw));
  EXPECT_TRUE(std::isnan(VEXA_OpenChassisRig::SolveSteer(g, 1, 0.0f, refused)));
}

TEST(VEXA_OpenChassisRigGeometry, KinematicsAllocateNothing) {
  const Geometry g;
  float sink = 0.0f;
  platform::AllocationScope scope;
  for (int i = -30; i <= 30; ++i) {
    sink += VEXA_OpenChassisRig::SolveRack(g, static_cast<float>(i));
    // The remainder keeps the sign of i, so the travel runs from -0.07 to 0.07 m and stays within
    // the 0.08 m limit. The mask i & 3 below gives a wheel index from 0 to 3 for negative i as
    // well.
    sink += VEXA_OpenChassisRig::SolveSteer(g, 1, 0.01f * static_cast<float>(i % 8), 0.001f * static_cast<float>(i));
    sink += VEXA_OpenChassisRig::FrontKnuckle(g, -1, 0.02f).x + VEXA_OpenChassisRig::RestHub(g, i & 3).y;
    sink += VEXA_OpenChassisRig::TieLengthFor(g) + VEXA_OpenChassisRig::SolveRack(90.0f);
  }
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_TRUE(std::isfinite(sink));
}

TEST(VEXA_OpenChassisRigGeometry, ValidationReportsTheFirstFailure) {
  struct Case {
    const char* what;
    std::function<void(Geometry&)> mutate;
    const char* message;
  };
  // Each entry breaks one thing in a default geometry, except the last, which breaks two to show
  // that the earlier check wins. Some sit right at a boundary, such as 13 segments against a limit
  // of 12, or equal joint heights. Entry 3 must stay the column case, because the final check
  // reads its message by index.
  const Case cases[] = {
      {"wheelbase 0", [](Geometry& g) { g.wheelbase = 0.0f; },
       "Dimensions and calibration distances must be finite and positive."},
      {"NaN hub offset", [](Geometry& g) { g.hubOffset.y = std::nanf(""); },
       "Attachment points and axes must be finite."},
      {"steering limit 0.5", [](Geometry& g) { g.steeringLimit = 0.5f; },
       "Invalid steering limit, height, pad travel or mechanism ratio."},
      {"13 column segments", [](Geometry& g) { g.columnSegments = 13; },
       "Use 1\u201312 column/leaf parts and nonzero spin/closing axes."},
      {"travel as wide as the axle", [](Geometry& g) { g.rearTrack = g.compression + g.droop; },
       "Rear travel exceeds the rigid axle's width."},
      {"equal joint heights", [](Geometry& g) { g.upperJointHeight = g.lowerJointHeight; },
       "Upper joint height must be above the lower joint height."},
      {"hinge outboard of the axle centre", [](Geometry& g) { g.suspensionPivot.x = -0.1f; },
       "Front suspension hinges must be inboard of the uprights."},
      {"rack travel 0.2", [](Geometry& g) { g.rackTravel = 0.2f; },
       "Rack travel is unreachable or crosses a steering branch. Reduce Rack Travel or change the attachment "
       "points."},
      {"rack travel 0.05", [](Geometry& g) { g.rackTravel = 0.05f; },
       "The rack cannot reach Steering Limit. Adjust the limit, rack travel or attachment points."},
      {"compression 0.45", [](Geometry& g) { g.compression = 0.45f; },
       "The front linkage cannot reach the configured steering and suspension travel together."},
      {"two failures", [](Geometry& g) { g.wheelbase = -1.0f, g.columnSegments = 0; },
       "Dimensions and calibration distances must be finite and positive."},
  };
  EXPECT_EQ(VEXA_OpenChassisRig::ValidateGeometry(nullptr), "Assign geometry.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Geometry g;
    c.mutate(g);
    EXPECT_EQ(VEXA_OpenChassisRig::ValidateGeometry(g), c.message);
  }
  // The en dash of the count message is U+2013.
  EXPECT_NE(std::string(cases[3].message).find("\xE2\x80\x93"), std::string::npos);
}

}  // namespace
