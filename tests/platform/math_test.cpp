// Frame conventions, rotations and the scalar helpers that game code leans on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/math/vector4.h"
#include "tests/platform/math_test_support.h"

namespace {
using platform::Mathf;
using platform::Quaternion;
using platform::Vector2;
using platform::Vector3;
using platform::Vector4;

using math_test::ExpectNear;

// The same rotation, allowing for q and -q.
void ExpectSameRotation(Quaternion a, Quaternion b, float degrees, const char* label = "") {
  // Angle is in degrees and ignores the sign of the quaternion, so a component comparison is not
  // needed here.
  EXPECT_LE(Quaternion::Angle(a, b), degrees) << label;
}

// These rows fix the handedness and turn directions that the rest of the maths depends on. A
// flipped sign in one product would break them even where round trips still pass. In the
// composition row the right factor pitches up to forward, then the left factor yaws forward to
// right; the other order would leave the vector at forward.
TEST(MathConventionsTest, AxesAndTurnDirections) {
  struct Case {
    const char* label;
    Vector3 actual;
    Vector3 expected;
  };
  const Case cases[] = {
      {"yaw 90 turns forward to right", Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(),
       Vector3::right()},
      {"pitch 90 turns forward to down",
       Quaternion::AngleAxis(90, Vector3::right()) * Vector3::forward(), Vector3::down()},
      {"roll 90 turns up to left", Quaternion::AngleAxis(90, Vector3::forward()) * Vector3::up(),
       Vector3::left()},
      {"Euler yaw matches AngleAxis", Quaternion::Euler(0, 90, 0) * Vector3::forward(),
       Vector3::right()},
      {"Cross(up, forward) is right", Vector3::Cross(Vector3::up(), Vector3::forward()),
       Vector3::right()},
      {"Cross(right, up) is forward", Vector3::Cross(Vector3::right(), Vector3::up()),
       Vector3::forward()},
      {"inverse undoes", Quaternion::Inverse(Quaternion::Euler(30, 40, 50)) *
                             (Quaternion::Euler(30, 40, 50) * Vector3(1, 2, 3)),
       Vector3(1, 2, 3)},
      {"composition applies the right factor first",
       (Quaternion::AngleAxis(90, Vector3::up()) * Quaternion::AngleAxis(90, Vector3::right())) *
           Vector3::up(),
       Vector3::right()},
  };
  for (const Case& c : cases) ExpectNear(c.actual, c.expected, 1e-5f, c.label);
}

// Euler must equal the product of three single-axis turns. The rightmost factor acts first, so
// roll comes first, then pitch, then yaw.
TEST(MathConventionsTest, EulerAppliesZThenXThenY) {
  const Vector3 angles[] = {{10, 20, 30},  {-10, -20, -30}, {80, 190, 270}, {0, 0, 0},
                            {45, 0, 0},    {0, -90, 0},     {0, 0, 135},    {-89, 359, 1},
                            {30, 400, -45}};
  for (const Vector3& e : angles) {
    const Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up()) *
                                Quaternion::AngleAxis(e.x, Vector3::right()) *
                                Quaternion::AngleAxis(e.z, Vector3::forward());
    const Quaternion euler = Quaternion::Euler(e);
    // Components are compared directly, so the sign has to match as well. Both sides work from
    // half angles: a yaw of 400 has a half angle of 200, whose negative cosine must survive in
    // both.
    EXPECT_NEAR(euler.x, composed.x, 1e-6f);
    EXPECT_NEAR(euler.y, composed.y, 1e-6f);
    EXPECT_NEAR(euler.z, composed.z, 1e-6f);
    EXPECT_NEAR(euler.w, composed.w, 1e-6f);
  }
}

TEST(MathConventionsTest, EulerAnglesRoundTripInto0To360) {
  struct Case {
    Vector3 in;
    Vector3 out;
  };
  // The pitches stay between -90 and 90. Beyond that another set of angles describes the same
  // rotation, and the input would not come back. Negative and oversized angles return in 0 to 360:
  // -60 reads 300, 720 reads 0 and 361 reads 1.
  const Case cases[] = {
      {{10, 20, 30}, {10, 20, 30}},      {{-10, -20, -30}, {350, 340, 330}},
      {{0, 0, 0}, {0, 0, 0}},            {{0, -90, 0}, {0, 270, 0}},
      {{45, 180, 270}, {45, 180, 270}},  {{-60, 720, 361}, {300, 0, 1}},
      {{89, 10, 20}, {89, 10, 20}},      {{0, 359.99f, 0}, {0, 359.99f, 0}},
  };
  for (const Case& c : cases) {
    const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
    for (int i = 0; i < 3; ++i) {
      // The range includes 0 but not 360, so one direction has one reading.
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
      // Compare on the circle so 359.999 and 0 count as close.
      EXPECT_NEAR(Mathf::DeltaAngle(e[i], c.out[i]), 0.0f, 0.01f) << c.in.x << "," << c.in.y;
    }
  }
  // Straight up or down only y +- z is defined; the rotation must still match.
  for (const Vector3 e : {Vector3(90, 30, 10), Vector3(-90, 30, 10), Vector3(89.99f, 5, 70)}) {
    // At a pitch of ±90, yaw and roll turn about the same line, so many pairs give one rotation.
    // The angles read back may differ from the input, which is why the rotations are compared and
    // not the numbers.
    const Quaternion q = Quaternion::Euler(e);
    const Vector3 back = q.eulerAngles();
    ExpectSameRotation(Quaternion::Euler(back), q, 0.05f);
  }
  // An angle that rounds to 360 reads 0.
  EXPECT_EQ(Quaternion::Euler(0, -1e-6f, 0).eulerAngles().y, 0.0f);
}

// For each pair the rotated axes are checked against what was asked: forward must match exactly,
// while up can only come as close as staying perpendicular to forward allows.
TEST(QuaternionTest, LookRotation) {
  struct Case {
    Vector3 forward;
    Vector3 up;
  };
  // The inputs need not be unit length or perpendicular. The fourth row looks almost straight
  // down, where forward and up nearly line up and the sideways axis comes from a very short cross
  // product.
  const Case cases[] = {{{1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {0, 1, 0}}, {{1, 1, 1}, {0, 1, 0}},
                        {{0, -1, 0.01f}, {0, 1, 0}}, {{3, 0, 4}, {1, 1, 0}}};
  for (const Case& c : cases) {
    const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    // Forward wins over up, so it is compared with the normalised input directly.
    ExpectNear(q * Vector3::forward(), c.forward.normalized(), 1e-5f);
    const Vector3 up = q * Vector3::up();
    EXPECT_NEAR(Vector3::Dot(up, c.forward.normalized()), 0.0f, 1e-5f);
    // The up axis leans towards the asked up.
    EXPECT_GT(Vector3::Dot(up, c.up), 0.0f);
    // The right axis is perpendicular to both forward and the requested up. With the positive dot
    // product above, this leaves one possible rotation and rules out an upside-down or rolled one.
    EXPECT_NEAR(Vector3::Dot(q * Vector3::right(), c.up), 0.0f, 1e-5f);
  }
  // Without an up argument the result has no roll: looking forward is identity and looking right
  // is a plain yaw of 90.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::forward()), Quaternion::identity(), 1e-3f);
  ExpectSameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0), 1e-3f);
  // Degenerate inputs stay finite: zero forward, up parallel to forward.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity(), 0.0f);
  // No sideways axis can be found when up lines up with forward, so the roll is arbitrary and only
  // the forward direction is checked.
  ExpectNear(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up(), 1e-5f);
  ExpectNear(Quaternion::LookRotation(Vector3::forward(), Vector3::zero()) * Vector3::forward(),
             Vector3::forward(), 1e-5f);
}

TEST(QuaternionTest, FromToSlerpRotateTowards) {
  // The two opposite pairs have a zero cross product and so no natural axis. The fourth pair has
  // unequal lengths, and the last needs no turn at all.
  const Vector3 pairs[][2] = {{{1, 0, 0}, {0, 1, 0}},
                              {{0, 0, 1}, {0, 0, -1}},
                              {{1, 0, 0}, {-1, 0, 0}},
                              {{2, 3, 4}, {-1, 0.5f, 2}},
                              {{0, 1, 0}, {0, 1, 0}}};
  for (const auto& p : pairs) {
    // Only the turned direction is checked. For opposite vectors any perpendicular axis is valid,
    // so the quaternion itself is not pinned.
    ExpectNear(Quaternion::FromToRotation(p[0], p[1]) * p[0].normalized(), p[1].normalized(), 1e-5f);
  }
  ExpectSameRotation(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()),
                     Quaternion::identity(), 0.0f);

  // The two yaws are 100 degrees apart, which makes the expected results plain sums: half way is
  // 10 + 50 = 60, and 1.5 times the way is 10 + 150 = 160.
  const Quaternion a = Quaternion::Euler(0, 10, 0);
  const Quaternion b = Quaternion::Euler(0, 110, 0);
  ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 60, 0), 1e-3f);
  // Slerp clamps its factor, so 2 stops at b; the unclamped form on the next line goes past it.
  ExpectSameRotation(Quaternion::Slerp(a, b, 2.0f), b, 1e-3f);
  ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 1.5f), Quaternion::Euler(0, 160, 0), 1e-2f);
  ExpectSameRotation(Quaternion::Lerp(a, b, 0.0f), a, 1e-3f);
  // The short way round: -q is the same rotation as q.
  const Quaternion negB(-b.x, -b.y, -b.z, -b.w);
  // The dot product of a and negB is negative. Unless one of them is negated first, the blend goes
  // the long way round and misses 60.
  ExpectSameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 60, 0), 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(a, b), 100.0f, 1e-3f);
  // Exactly 0 is required, though rounding could leave the dot product just off 1.
  EXPECT_EQ(Quaternion::Angle(a, a), 0.0f);
  // The step is in degrees: 30 of the 100 gives yaw 40. A step larger than the gap stops at the
  // target.
  ExpectSameRotation(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 40, 0), 1e-3f);
  ExpectSameRotation(Quaternion::RotateTowards(a, b, 500), b, 1e-3f);
  // A nearly identical pair must not produce NaN through acos.
  const Quaternion c = Quaternion::Euler(0, 10.00001f, 0);
  // For such a small gap the sine that slerp divides by is close to zero, so this needs a path
  // that avoids the division.
  ExpectSameRotation(Quaternion::Slerp(a, c, 0.3f), a, 1e-3f);

  float angle = 0;
  Vector3 axis;
  // The axis has length 2 and must be normalised, or the quaternion would not be a unit one and
  // both angle and axis would come back wrong.
  Quaternion::AngleAxis(70, Vector3(0, 2, 0)).ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 70.0f, 1e-3f);
  ExpectNear(axis, Vector3::up(), 1e-5f);
  Quaternion::identity().ToAngleAxis(angle, axis);
  // A rotation by 0 has no particular axis, so nothing is asserted about the one returned.
  EXPECT_EQ(angle, 0.0f);
  // An axis without direction gives no turn, and a quaternion without length normalises to
  // identity instead of dividing by zero.
  ExpectSameRotation(Quaternion::AngleAxis(45, Vector3::zero()), Quaternion::identity(), 0.0f);
  ExpectSameRotation(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity(), 0.0f);
}

// In the first row the rate is 2 / smoothTime = 2, and the decay for 2 * 0.1 = 0.2 is about
// 0.818947. The velocity becomes 4 * 0.818947 = 3.2758 and the output 10 - 12 * 0.818947 = 0.1726.
// In the second row maxSpeed * smoothTime limits the distance considered to 5, half of the first
// row's, so both results are half as large.
TEST(MathfTest, SmoothDampMatchesHandComputedSteps) {
  // Expected values worked through the critically damped formula by hand in
  // single precision.
  struct Case {
    const char* label;
    // Velocity is state that the caller keeps between steps. The tables give it before the call
    // here and after the call in velocityAfter.
    float current, target, velocity, smoothTime, maxSpeed, dt;
    float output, velocityAfter;
  };
  // The overshoot row starts 0.01 short at speed 50, so it would pass the target within the step.
  // The rows with dt = 0 must not divide by it: at the target the velocity stays 0, and elsewhere
  // position and velocity are unchanged. A smooth time of 0 is raised to 0.0001, so the rate stays
  // finite.
  const Case cases[] = {
      {"approach from rest", 0, 10, 0, 1, Mathf::Infinity, 0.1f, 0.172634125f, 3.27578855f},
      {"speed limited to maxSpeed", 0, 100, 0, 1, 5, 0.1f, 0.0863170624f, 1.63789427f},
      {"overshoot snaps to target and stops", 9.99f, 10, 50, 0.3f, Mathf::Infinity, 0.02f, 10, 0},
      {"downwards", 5, 2, 0, 0.5f, Mathf::Infinity, 0.02f, 4.99115849f, -0.886269212f},
      {"moving away first", 10, 0, -3, 0.25f, Mathf::Infinity, 0.05f, 9.28383732f, -22.6565876f},
      {"zero step at the target", 3, 3, 0, 1, Mathf::Infinity, 0, 3, 0},
      {"zero step keeps the state", 1, 3, 2, 1, Mathf::Infinity, 0, 1, 2},
      {"smooth time floored at 0.0001", 0, 1, 0, 0, Mathf::Infinity, 0.02f, 0.999973476f, 0.529198468f},
  };
  for (const Case& c : cases) {
    // SmoothDamp writes the velocity back through its argument, so it gets a copy and the const
    // row keeps its start value.
    float velocity = c.velocity;
    const float out = Mathf::SmoothDamp(c.current, c.target, velocity, c.smoothTime, c.maxSpeed, c.dt);
    EXPECT_FLOAT_EQ(out, c.output) << c.label;
    EXPECT_FLOAT_EQ(velocity, c.velocityAfter) << c.label;
  }
  // Three steps chained through the velocity state.
  float current = 0;
  float velocity = 0;
  // Each step continues at the speed the last one reached. With the velocity reset every time,
  // three steps from rest would reach only about 0.51 instead of 1.21.
  for (int i = 0; i < 3; ++i) current = Mathf::SmoothDamp(current, 10, velocity, 1, Mathf::Infinity, 0.1f);
  EXPECT_FLOAT_EQ(current, 1.21204948f);
  EXPECT_FLOAT_EQ(velocity, 6.59096241f);
}

TEST(MathfTest, SmoothDampAngleAndVectorForms) {
  float velocity = 0;
  // The short way from 350 to 10 is +20. The result is not wrapped into 0 to 360, so it simply
  // grows past 350.
  const float a = Mathf::SmoothDampAngle(350, 10, velocity, 0.5f, Mathf::Infinity, 0.1f);
  EXPECT_GT(a, 350.0f);  // goes up through 360, not down through 180
  EXPECT_GT(velocity, 0.0f);

  // Along one axis the vector form is the scalar one.
  Vector3 v3;
  // The scalar call needs its own velocity, because each form updates the one it is given.
  float v1 = 0;
  const Vector3 out = Vector3::SmoothDamp(Vector3::zero(), Vector3(10, 0, 0), v3, 1, 5, 0.1f);
  EXPECT_FLOAT_EQ(out.x, Mathf::SmoothDamp(0, 10, v1, 1, 5, 0.1f));
  EXPECT_FLOAT_EQ(v3.x, v1);
  // The speed limit is a length, not per axis.
  Vector3 vd;
  // The target is about 141 away, and the limit cuts that to maxSpeed * smoothTime = 5 along the
  // diagonal. The long dt lets the motion settle there. Limiting each axis by itself would end at
  // about 7.07.
  const Vector3 diagonal = Vector3::SmoothDamp(Vector3::zero(), Vector3(100, 100, 0), vd, 1, 5, 1000);
  EXPECT_NEAR(diagonal.magnitude(), 5.0f, 1e-3f);
  // Overshoot snaps to the target and stops.
  Vector2 v2(50, 0);
  // The same numbers as the overshoot row of the scalar table, so both forms must stop alike.
  const Vector2 snapped = Vector2::SmoothDamp(Vector2(9.99f, 0), Vector2(10, 0), v2, 0.3f, Mathf::Infinity, 0.02f);
  EXPECT_TRUE(snapped.Equals(Vector2(10, 0)));
  EXPECT_TRUE(v2.Equals(Vector2::zero()));
  Vector3 still;
  // At the target with dt = 0 both the distance and the time are zero, and neither may be used as
  // a divisor.
  EXPECT_TRUE(Vector3::SmoothDamp(Vector3::one(), Vector3::one(), still, 1, Mathf::Infinity, 0).Equals(Vector3::one()));
}

// Pins edge cases where the standard functions or a simple formula would differ, mainly halves,
// negative input, zero lengths and arguments just out of range.
TEST(MathfTest, RoundingSignAndWrapping) {
  struct Case {
    const char* label;
    float actual;
    float expected;
  };
  // Halves round to the even neighbour: 2.5 to 2 and 3.5 to 4. Repeat stays at or above 0 for
  // negative input, so -1 over 3 is 2. PingPong(5, 2) has a period of 4, leaving 1. DeltaAngle
  // lies above -180 and up to 180, so a half turn reads +180. LerpAngle returns 350 + 10 = 360
  // unwrapped, while MoveTowardsAngle returns the target itself once the step covers the gap.
  const Case cases[] = {
      {"Round(2.5)", Mathf::Round(2.5f), 2},
      {"Round(3.5)", Mathf::Round(3.5f), 4},
      {"Round(-2.5)", Mathf::Round(-2.5f), -2},
      {"Round(0.5)", Mathf::Round(0.5f), 0},
      {"Round(2.6)", Mathf::Round(2.6f), 3},
      {"RoundToInt(2.5)", static_cast<float>(Mathf::RoundToInt(2.5f)), 2},
      {"RoundToInt(-3.5)", static_cast<float>(Mathf::RoundToInt(-3.5f)), -4},
      {"FloorToInt(-0.5)", static_cast<float>(Mathf::FloorToInt(-0.5f)), -1},
      {"CeilToInt(-0.5)", static_cast<float>(Mathf::CeilToInt(-0.5f)), 0},
      {"Sign(0)", Mathf::Sign(0), 1},
      {"Sign(-0)", Mathf::Sign(-0.0f), 1},
      {"Sign(-3)", Mathf::Sign(-3), -1},
      {"Repeat(7, 3)", Mathf::Repeat(7, 3), 1},
      {"Repeat(-1, 3)", Mathf::Repeat(-1, 3), 2},
      {"Repeat(-3, 3)", Mathf::Repeat(-3, 3), 0},
      {"Repeat(-370, 360)", Mathf::Repeat(-370, 360), 350},
      {"Repeat(5, 0)", Mathf::Repeat(5, 0), 0},
      {"PingPong(3, 2)", Mathf::PingPong(3, 2), 1},
      {"PingPong(-1, 2)", Mathf::PingPong(-1, 2), 1},
      {"PingPong(5, 2)", Mathf::PingPong(5, 2), 1},
      {"DeltaAngle(-170, 170)", Mathf::DeltaAngle(-170, 170), -20},
      {"DeltaAngle(170, -170)", Mathf::DeltaAngle(170, -170), 20},
      {"DeltaAngle(-720, 30)", Mathf::DeltaAngle(-720, 30), 30},
      {"DeltaAngle(0, -180)", Mathf::DeltaAngle(0, -180), 180},
      {"DeltaAngle(-10, -350)", Mathf::DeltaAngle(-10, -350), 20},
      {"MoveTowardsAngle(350, 10, 5)", Mathf::MoveTowardsAngle(350, 10, 5), 355},
      {"MoveTowardsAngle(350, 10, 50)", Mathf::MoveTowardsAngle(350, 10, 50), 10},
      {"LerpAngle(350, 10, 0.5)", Mathf::LerpAngle(350, 10, 0.5f), 360},
      {"MoveTowards(0, 10, 3)", Mathf::MoveTowards(0, 10, 3), 3},
      {"MoveTowards(0, -2, 3)", Mathf::MoveTowards(0, -2, 3), -2},
      {"InverseLerp(2, 2, 5)", Mathf::InverseLerp(2, 2, 5), 0},
      {"InverseLerp(10, 20, 12.5)", Mathf::InverseLerp(10, 20, 12.5f), 0.25f},
      {"Lerp clamps", Mathf::Lerp(0, 10, 1.5f), 10},
      {"LerpUnclamped", Mathf::LerpUnclamped(0, 10, 1.5f), 15},
      {"SmoothStep middle", Mathf::SmoothStep(0, 10, 0.5f), 5},
      {"SmoothStep quarter", Mathf::SmoothStep(0, 1, 0.25f), 0.15625f},
      {"Clamp tests min before max", Mathf::Clamp(5, 3, 1), 1},
      {"Acos above 1", Mathf::Acos(1.0000001f), 0},
      {"Asin below -1", Mathf::Asin(-1.0000001f), -Mathf::PI / 2},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.actual, c.expected) << c.label;
  // 3e9 is above the largest int, 2147483647. A plain cast would be undefined in C++, so the
  // conversion has to limit the value to the nearest int first.
  EXPECT_EQ(Mathf::RoundToInt(3e9f), INT_MAX);
  EXPECT_EQ(Mathf::FloorToInt(-3e9f), INT_MIN);
}

TEST(MathfTest, ApproximatelyAndPowersOfTwo) {
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
  EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-45f));
  EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-40f));
  EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));

  struct Case {
    int value;
    bool power;
    int next;
    int closest;
  };
  // The next power is the smallest one not below the value, so 5 gives 8, while the closest is 4.
  // A tie goes up: 3 lies midway between 2 and 4 and gives 4, and 6 gives 8. Zero and negatives
  // are not powers and give 0. 1 << 30 is the largest power an int can hold, so it must not be
  // doubled on the way.
  const Case cases[] = {{0, false, 0, 0},  {1, true, 1, 1},    {2, true, 2, 2},     {3, false, 4, 4},
                        {5, false, 8, 4},  {6, false, 8, 8},   {64, true, 64, 64},  {100, false, 128, 128},
                        {-4, false, 0, 0}, {1 << 30, true, 1 << 30, 1 << 30}};
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::IsPowerOfTwo(c.value), c.power) << c.value;
    EXPECT_EQ(Mathf::NextPowerOfTwo(c.value), c.next) << c.value;
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(c.value), c.closest) << c.value;
  }
}

TEST(MathfTest, PerlinNoiseIsBoundedSmoothAndRepeatable) {
  // Starting at the opposite ends of the range lets the samples pull both values inwards to what
  // was really seen.
  float lowest = 1;
  float highest = 0;
  for (int i = -200; i < 200; ++i) {
    for (int j = -50; j < 50; ++j) {
      // The steps are not whole numbers, so samples fall at varied places inside the noise cells.
      // x runs below zero to cover negative cells, while y sits near 1000.
      const float x = static_cast<float>(i) * 0.173f;
      const float y = static_cast<float>(j) * 0.291f + 1000.0f;
      const float n = Mathf::PerlinNoise(x, y);
      // ASSERT ends the test at the first bad sample, where EXPECT could report up to 40,000 of
      // them.
      ASSERT_GE(n, 0.0f);
      ASSERT_LE(n, 1.0f);
      lowest = Mathf::Min(lowest, n);
      highest = Mathf::Max(highest, n);
      // The same input must give exactly the same value, so the noise cannot keep state between
      // calls.
      EXPECT_EQ(n, Mathf::PerlinNoise(x, y));
      // A step of 0.001 may change the value by at most 0.01. This catches jumps at cell borders.
      EXPECT_NEAR(Mathf::PerlinNoise(x + 1e-3f, y), n, 0.01f);
    }
  }
  // A constant 0.5 would pass the checks in the loop; these two require a real spread.
  EXPECT_LT(lowest, 0.2f);
  EXPECT_GT(highest, 0.8f);
  // Gradient noise is zero at whole-number coordinates, and mapping it to 0..1 puts that at 0.5.
  EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3, 7), 0.5f);
  // These coordinates are beyond the range of int, so the cell index cannot come from a plain
  // cast.
  const float far = Mathf::PerlinNoise(1e10f, -3e9f);
  EXPECT_GE(far, 0.0f);
  EXPECT_LE(far, 1.0f);
}

TEST(VectorTest, LengthsAnglesAndProjections) {
  // Normalising zero or tiny vectors gives zero, not NaN.
  EXPECT_TRUE(Vector3::zero().normalized().Equals(Vector3::zero()));
  // Lengths this small count as zero, because dividing by them would mostly amplify rounding.
  EXPECT_TRUE(Vector3(1e-6f, 0, 0).normalized().Equals(Vector3::zero()));
  EXPECT_TRUE(Vector2(0, 0).normalized().Equals(Vector2::zero()));
  EXPECT_TRUE(Vector4().normalized().Equals(Vector4::zero()));
  EXPECT_FLOAT_EQ(Vector3(3, 0, 4).normalized().magnitude(), 1.0f);
  Vector3 n(0, 5, 0);
  // Normalize changes the vector in place, unlike normalized(), which returns the result.
  n.Normalize();
  EXPECT_TRUE(n.Equals(Vector3::up()));

  struct AngleCase {
    Vector3 from, to;
    float angle;
  };
  // A zero vector has no direction, and its angle is defined as 0. In the last row the products by
  // 3 are rounded, so the cosine may land slightly above 1, where an unclamped arc cosine gives
  // NaN.
  const AngleCase angles[] = {{{1, 0, 0}, {0, 0, 1}, 90}, {{1, 0, 0}, {-1, 0, 0}, 180},
                              {{1, 1, 0}, {1, 1, 0}, 0},  {{0, 0, 0}, {1, 0, 0}, 0},
                              {{0.1f, 0.2f, 0.3f}, {0.1f * 3, 0.2f * 3, 0.3f * 3}, 0}};
  // The arc cosine is steep near 1, where one float step in the cosine is already some hundredths
  // of a degree.
  for (const AngleCase& c : angles) EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 0.05f);
  // The sign depends on the turn about the given axis, so swapping the vectors flips it. In two
  // dimensions, right to up is positive.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::right(), Vector3::forward(), Vector3::up()), -90.0f, 1e-4f);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f, 1e-4f);

  // The target need not be a unit vector: the dot product 8 is divided by the squared length 4,
  // giving 2 * (0, 2, 0).
  ExpectNear(Vector3::Project(Vector3(3, 4, 5), Vector3(0, 2, 0)), Vector3(0, 4, 0), 1e-6f);
  ExpectNear(Vector3::Project(Vector3(3, 4, 5), Vector3::zero()), Vector3::zero(), 0);
  ExpectNear(Vector3::ProjectOnPlane(Vector3(3, 4, 5), Vector3::up()), Vector3(3, 0, 5), 1e-6f);
  // With no normal there is nothing to remove, so the vector comes back whole, while projecting
  // onto a zero vector gives zero.
  ExpectNear(Vector3::ProjectOnPlane(Vector3(3, 4, 5), Vector3::zero()), Vector3(3, 4, 5), 0);
  // Twice the part along the normal is taken away: y goes from -1 to -1 + 2 = 1.
  ExpectNear(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up()), Vector3(1, 1, 0), 1e-6f);
  ExpectNear(Vector3::ClampMagnitude(Vector3(0, 0, 10), 2), Vector3(0, 0, 2), 1e-6f);
  ExpectNear(Vector3::ClampMagnitude(Vector3(0, 0, 1), 2), Vector3(0, 0, 1), 0);
  ExpectNear(Vector3::MoveTowards(Vector3::zero(), Vector3(10, 0, 0), 4), Vector3(4, 0, 0), 1e-6f);
  // The allowed step of 4 is longer than the gap of 1, so the result stops on the target.
  ExpectNear(Vector3::MoveTowards(Vector3::zero(), Vector3(1, 0, 0), 4), Vector3(1, 0, 0), 0);
  // The gap is zero, so no direction can be formed by dividing by it.
  ExpectNear(Vector3::MoveTowards(Vector3::one(), Vector3::one(), 4), Vector3::one(), 0);
  ExpectNear(Vector3::Lerp(Vector3::zero(), Vector3::one(), 2), Vector3::one(), 0);
  ExpectNear(Vector3::LerpUnclamped(Vector3::zero(), Vector3::one(), 2), Vector3(2, 2, 2), 0);
  ExpectNear(Vector3::Scale(Vector3(1, 2, 3), Vector3(2, 3, 4)), Vector3(2, 6, 12), 0);
  ExpectNear(Vector3::Min(Vector3(1, 5, 3), Vector3(2, 3, 4)), Vector3(1, 3, 3), 0);
  ExpectNear(Vector3::Max(Vector3(1, 5, 3), Vector3(2, 3, 4)), Vector3(2, 5, 4), 0);
  EXPECT_FLOAT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f);
}

// Spherical interpolation of directions: the angle moves linearly, the
// length too; opposite and zero vectors give finite results.
TEST(VectorTest, SlerpTurnsAtAConstantRateAndBlendsTheLength) {
  // A third of a quarter turn is 30 degrees, giving (cos 30, sin 30) = (0.866, 0.5). Lengths 2 and
  // 4 blend to 3 at halfway. Equal directions have a zero sine to divide by, so only the length
  // changes. A zero start has no direction, and a straight blend gives 0.25 * 2 = 0.5.
  const struct {
    const char* name;
    Vector3 a, b;
    float t;
    Vector3 expected;
  } rows[] = {
      {"quarter turn, halfway", {1, 0, 0}, {0, 0, 1}, 0.5f, Vector3(1, 0, 1).normalized()},
      {"quarter turn, a third", {1, 0, 0}, {0, 1, 0}, 1.0f / 3.0f, {0.8660254f, 0.5f, 0}},
      {"length blends linearly", {2, 0, 0}, {0, 4, 0}, 0.5f, Vector3(1, 1, 0).normalized() * 3.0f},
      {"t clamped below", {1, 0, 0}, {0, 1, 0}, -1.0f, {1, 0, 0}},
      {"t clamped above", {1, 0, 0}, {0, 1, 0}, 2.0f, {0, 1, 0}},
      {"equal directions", {0, 0, 3}, {0, 0, 1}, 0.5f, {0, 0, 2}},
      {"zero start is linear", {0, 0, 0}, {0, 2, 0}, 0.25f, {0, 0.5f, 0}},
  };
  for (const auto& row : rows) {
    // Adds the row name to failures reported inside the helper, which is given no label here.
    SCOPED_TRACE(row.name);
    ExpectNear(Vector3::Slerp(row.a, row.b, row.t), row.expected, 1e-5f);
  }
  // Opposite directions turn through some perpendicular: halfway is
  // perpendicular to both and keeps the length.
  const Vector3 half = Vector3::Slerp({0, 0, 1}, {0, 0, -1}, 0.5f);
  EXPECT_NEAR(half.magnitude(), 1.0f, 1e-5f);
  // Only z is pinned, because any direction in the xy plane is a valid halfway point.
  EXPECT_NEAR(half.z, 0.0f, 1e-5f);
}

// == and != allow for rounding, while Equals compares exactly: a difference of about 0.000001 is
// equal for the first and not for the second. Code that needs exact identity has to use Equals.
TEST(VectorTest, EqualityIndexingAndConversions) {
  EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000001f));
  EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1, 2, 3.0001f));
  EXPECT_FALSE(Vector3(1, 2, 3).Equals(Vector3(1, 2, 3.000001f)));
  EXPECT_TRUE(Vector2(1, 2) == Vector2(1.000001f, 2));
  EXPECT_TRUE(Vector4(1, 2, 3, 4) != Vector4(1, 2, 3, 4.001f));
  // Quaternions get the same treatment: 0.0001 degrees apart is equal, one degree is not.
  EXPECT_TRUE(Quaternion::Euler(10, 0, 0) == Quaternion::Euler(10.0001f, 0, 0));
  EXPECT_TRUE(Quaternion::Euler(10, 0, 0) != Quaternion::Euler(11, 0, 0));

  Vector3 v(1, 2, 3);
  v[1] = 7;
  EXPECT_EQ(v[0] + v[1] + v[2], 11.0f);
  // Conversions between sizes are implicit. Narrowing drops the extra components without warning,
  // and widening fills them with 0, w included.
  const Vector2 flat = v;
  EXPECT_TRUE(flat.Equals(Vector2(1, 7)));
  const Vector3 widened = Vector2(4, 5);
  EXPECT_TRUE(widened.Equals(Vector3(4, 5, 0)));
  const Vector4 four = v;
  EXPECT_TRUE(four.Equals(Vector4(1, 7, 3, 0)));
  const Vector3 three = Vector4(1, 2, 3, 4);
  EXPECT_TRUE(three.Equals(Vector3(1, 2, 3)));
  EXPECT_TRUE((-Vector3(1, 2, 3) + Vector3(1, 1, 1) * 2 / 2).Equals(Vector3(0, -1, -2)));
  // Multiplying two Vector2 values works per component and is not a dot product.
  EXPECT_TRUE((Vector2(1, 2) * Vector2(3, 4)).Equals(Vector2(3, 8)));
  EXPECT_TRUE(Vector3::positiveInfinity().x == Mathf::Infinity);
}

}  // namespace

// Turning a vector: bounded by the angle, the length moving towards the
// target's, a full turn when the step covers the gap, opposite vectors turned
// about a perpendicular axis, and zero vectors moved straight.
TEST(Vector3Test, RotateTowards) {
  // RotateTowards takes its angle in radians, unlike Angle and the quaternion functions, so
  // degrees are converted first.
  const float deg = Mathf::Deg2Rad;
  // The gap is 90 degrees and 30 are allowed, so the turn stops at sin 30 and cos 30. The length
  // moves by its own limit, from 2 to 3.
  ExpectNear(Vector3::RotateTowards({0, 0, 2}, {4, 0, 0}, 30 * deg, 1.0f),
             Vector3(std::sin(30 * deg), 0, std::cos(30 * deg)) * 3.0f, 1e-4f, "bounded turn");
  ExpectNear(Vector3::RotateTowards({0, 0, 2}, {4, 0, 0}, 120 * deg, 10.0f), {4, 0, 0}, 1e-4f, "reaches target");
  // The directions already agree, so there is no axis to turn about and only the length changes,
  // by at most 0.5.
  ExpectNear(Vector3::RotateTowards({0, 0, 1}, {0, 0, 5}, 1.0f, 0.5f), {0, 0, 1.5f}, 1e-5f, "parallel: length only");
  ExpectNear(Vector3::RotateTowards({0, 0, 3}, {0, 0, 1}, 1.0f, 0.5f), {0, 0, 2.5f}, 1e-5f, "shrinks");
  // No axis is singled out for opposite vectors, so only the length and the angle turned can be
  // checked.
  const Vector3 opposite = Vector3::RotateTowards({0, 0, 1}, {0, 0, -1}, 90 * deg, 0.0f);
  EXPECT_NEAR(opposite.magnitude(), 1.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Angle({0, 0, 1}, opposite), 90.0f, 1e-2f) << "opposite: turned about a perpendicular axis";
  ExpectNear(Vector3::RotateTowards({0, 0, 1}, {1, 0, 0}, -30 * deg, 0.0f),
             Vector3(-std::sin(30 * deg), 0, std::cos(30 * deg)), 1e-4f, "negative angle turns away");
  // -3 radians is about -172 degrees. Added to the gap of 90 that would pass 180, so the turn
  // stops exactly opposite the target.
  EXPECT_NEAR(Vector3::Angle(Vector3::RotateTowards({0, 0, 1}, {1, 0, 0}, -3.0f, 0.0f), {1, 0, 0}), 180.0f, 1e-2f)
      << "never past opposite";
  // The length limit of 1 sets how far the zero vector moves towards (0, 3, 0); the angle limit
  // plays no part.
  ExpectNear(Vector3::RotateTowards(Vector3::zero(), {0, 3, 0}, 0.1f, 1.0f), {0, 1, 0}, 1e-5f, "zero moves straight");
}
