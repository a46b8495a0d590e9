/*
 * Checks how toe, camber, caster and steer turn into wheel axes, contact directions and the extra
 * slip that camber causes. ToeSteer and CamberAtCompression are tested as plain numbers; Axes then
 * builds the forward and right directions, which ApplyContact combines with the contact's normal.
 * Alignment angles go in as degrees, while steer angles and resulting cambers are in radians. In
 * these tests a NaN input acts as 0, so a broken setting cannot spread into the axes.
 */
#include "vexa/wheels/models/VEXA_WheelAlignment.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/wheels/wheel_test_support.h"

namespace QuorvaneGames {
namespace {

using platform::Vector3;
using wheeltest::kInf;
using wheeltest::kNaN;

using wheeltest::ExpectVecNear;
using wheeltest::kDeg;

struct ToeCase {
  const char* name;
  // The result is steer − side · toe, with side +1 for a right wheel and −1 for a left one, so
  // positive toe turns both towards the middle of the car. Toe is in degrees, the other angles in
  // radians.
  float steer, toeDeg, side, expected;
};

class AlignmentToe : public ::testing::TestWithParam<ToeCase> {};

TEST_P(AlignmentToe, ToeTurnsBothWheelsInwardsWithinTenDegrees) {
  const ToeCase& c = GetParam();
  EXPECT_NEAR(VEXA_WheelAlignment::ToeSteer(c.steer, c.toeDeg, c.side), c.expected, 1e-6f);
}

// Infinite toe is dropped to 0 and not clamped to 10 like the finite 12, and a NaN steer still
// leaves the toe in effect.
INSTANTIATE_TEST_SUITE_P(Wheels, AlignmentToe,
                         ::testing::Values(ToeCase{"RightWheelToeIn", 0.0f, 2.0f, 1.0f, -2.0f * kDeg},
                                           ToeCase{"LeftWheelToeIn", 0.0f, 2.0f, -1.0f, 2.0f * kDeg},
                                           ToeCase{"AddsToSteer", 0.1f, -1.0f, 1.0f, 0.1f + 1.0f * kDeg},
                                           ToeCase{"TwelveActsAsTen", 0.0f, 12.0f, 1.0f, -10.0f * kDeg},
                                           ToeCase{"NaNToe", 0.2f, kNaN, 1.0f, 0.2f},
                                           ToeCase{"NaNSteer", kNaN, 1.0f, -1.0f, 1.0f * kDeg},
                                           ToeCase{"InfiniteToe", 0.0f, kInf, 1.0f, 0.0f}),
                         wheeltest::CaseName());

TEST(Alignment, CamberFollowsCompressionWithinThirtyDegrees) {
  EXPECT_FLOAT_EQ(VEXA_WheelAlignment::CamberAtCompression(-2.0f, 0.0f, 0.15f, 0.08f), -2.0f);
  EXPECT_FLOAT_EQ(VEXA_WheelAlignment::CamberAtCompression(-2.0f, 0.0f, 0.0f, 0.08f), -2.0f);
  // The gain acts on the compression beyond the last argument: −2 − 20 · (0.18 − 0.08) = −4.
  EXPECT_NEAR(VEXA_WheelAlignment::CamberAtCompression(-2.0f, -20.0f, 0.18f, 0.08f), -4.0f, 1e-5f);
  // Two limits in turn: the gain of −500 becomes −100, the sum is −2 − 50 = −52, and that stops at
  // −30.
  EXPECT_FLOAT_EQ(VEXA_WheelAlignment::CamberAtCompression(-2.0f, -500.0f, 0.5f, 0.0f), -30.0f);  // gain ±100, ±30
  EXPECT_FLOAT_EQ(VEXA_WheelAlignment::CamberAtCompression(45.0f, 0.0f, 0.0f, 0.0f), 30.0f);
  EXPECT_FLOAT_EQ(VEXA_WheelAlignment::CamberAtCompression(kNaN, kNaN, kNaN, kNaN), 0.0f);
}

TEST(Alignment, CasterTiltsTheSteeringAxisOnly) {
  Vector3 f, r;
  VEXA_WheelAlignment::Axes(f, r, Vector3::up(), Vector3::forward(), 0.0f, 0.0f, 8.0f);
  ExpectVecNear(f, Vector3::forward());  // no effect at zero steer
  ExpectVecNear(r, Vector3::right());

  Vector3 f20, r20, f15, r15;
  // A caster of 20° has to give the same axes as 15°, which shows the limit without depending on
  // the axis formula.
  VEXA_WheelAlignment::Axes(f20, r20, Vector3::up(), Vector3::forward(), 0.4f, 0.0f, 20.0f);
  VEXA_WheelAlignment::Axes(f15, r15, Vector3::up(), Vector3::forward(), 0.4f, 0.0f, 15.0f);
  EXPECT_TRUE(f20.Equals(f15));
  EXPECT_TRUE(r20.Equals(r15));
  // Steering about a tilted axis tips the spin axis: with positive caster the
  // wheel steered right gains camber.
  EXPECT_GT(std::fabs(r15.y), 1e-3f);
  // Tilting must not skew the wheel: forward and right stay perpendicular.
  EXPECT_NEAR(Vector3::Dot(f15, r15), 0.0f, 1e-5f);

  Vector3 fNaN, rNaN;
  VEXA_WheelAlignment::Axes(fNaN, rNaN, Vector3::up(), Vector3::forward(), kNaN, kNaN, kNaN);
  ExpectVecNear(fNaN, Vector3::forward());
  ExpectVecNear(rNaN, Vector3::right());
}

TEST(Alignment, RoadCamberOfACamberedWheel) {
  Vector3 f, r;
  VEXA_WheelAlignment::Axes(f, r, Vector3::up(), Vector3::forward(), 0.0f, -3.0f, 0.0f);
  // Negative camber tips the wheel's right axis below the horizontal by 3°. RoadCamber measures
  // the same tilt with the opposite sign, hence +3° below.
  EXPECT_NEAR(r.y, std::sin(-3.0f * kDeg), 1e-6f);
  EXPECT_NEAR(VEXA_WheelAlignment::RoadCamber(r, Vector3::up()), 3.0f * kDeg, 1e-5f);
}

TEST(Alignment, ApplyContactBuildsDirectionsOnTheGroundOrTheAxis) {
  VEXA_WheelAlignmentInput input;
  input.enabled = true;
  input.camberDeg = -2.0f;
  input.side = -1.0f;  // a left wheel: the signed camber is +2

  VEXA_ContactResult contact;
  contact.grounded = false;
  contact.compression = 0.0f;
  contact.longitudinal = Vector3::right();  // placeholders the call replaces
  contact.lateral = Vector3::up();
  Vector3 wf, wr;
  const float airborneCamber =
      VEXA_WheelAlignment::ApplyContact(input, contact, Vector3::up(), Vector3::forward(), 0.0f, 0.0f, wf, wr);
  // Without ground there is no surface to lie on, so the directions and the camber refer to the
  // suspension axis instead.
  ExpectVecNear(contact.longitudinal, Vector3::forward());  // against the suspension axis
  ExpectVecNear(contact.lateral, Vector3::right());
  EXPECT_NEAR(airborneCamber, -2.0f * kDeg, 1e-5f);

  // On a road banked by 2° the same wheel stands upright against it.
  contact.grounded = true;
  // The normal is turned about the forward axis by the same 2° and the same way as the wheel, so
  // their relative camber cancels to 0.
  contact.frictionNormal = VEXA_WheelContact::RotateAbout(Vector3::up(), Vector3::forward(), 2.0f * kDeg);
  const float groundCamber =
      VEXA_WheelAlignment::ApplyContact(input, contact, Vector3::up(), Vector3::forward(), 0.0f, 0.0f, wf, wr);
  EXPECT_NEAR(groundCamber, 0.0f, 1e-5f);
  // Both directions must lie in the contact plane, or friction forces applied along them would
  // gain a part along the normal.
  EXPECT_NEAR(Vector3::Dot(contact.longitudinal, contact.frictionNormal), 0.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Dot(contact.lateral, contact.frictionNormal), 0.0f, 1e-5f);
}

TEST(Alignment, CamberSlipFadesInWithSpeed) {
  const VEXA_TireParams tire = VEXA_Tire::Bake(VEXA_TireAuthoring::RoadCar());
  // The lateral force per unit of slip and load near zero slip. Dividing the camber thrust, 2 ·
  // sin(camber), by it gives the slip that would produce the same force.
  const float a = tire.lateral.B * tire.lateral.C * tire.lateral.peakGrip;
  const float camber = 3.0f * kDeg;
  const float full = 2.0f * std::sin(camber) / a;
  EXPECT_EQ(VEXA_WheelAlignment::CamberSlip(camber, 2.0f, 0.0f, tire), 0.0f);
  // The camber slip is 0 at standstill, half of full at 1 m/s, and uses the speed's magnitude, so
  // reversing gives the same value.
  EXPECT_NEAR(VEXA_WheelAlignment::CamberSlip(camber, 2.0f, 1.0f, tire), 0.5f * full, 1e-6f);
  EXPECT_NEAR(VEXA_WheelAlignment::CamberSlip(camber, 2.0f, -1.0f, tire), 0.5f * full, 1e-6f);
  EXPECT_NEAR(VEXA_WheelAlignment::CamberSlip(camber, 2.0f, 1e6f, tire), full, 1e-5f);
  EXPECT_EQ(VEXA_WheelAlignment::CamberSlip(camber, 0.0f, 20.0f, tire), 0.0f);
  EXPECT_EQ(VEXA_WheelAlignment::CamberSlip(0.0f, 2.0f, 20.0f, tire), 0.0f);
  // A camber stiffness of 9 is cut to 5, and 5 / 2 gives the factor of 2.5.
  EXPECT_NEAR(VEXA_WheelAlignment::CamberSlip(camber, 9.0f, 1e6f, tire), full * 2.5f, 1e-5f);  // stiffness ≤ 5
  EXPECT_EQ(VEXA_WheelAlignment::CamberSlip(kNaN, kNaN, kNaN, tire), 0.0f);
  // A parameter set that was never baked gives no camber slip.
  EXPECT_EQ(VEXA_WheelAlignment::CamberSlip(camber, 2.0f, 20.0f, VEXA_TireParams{}), 0.0f);
}

}  // namespace
}  // namespace QuorvaneGames
