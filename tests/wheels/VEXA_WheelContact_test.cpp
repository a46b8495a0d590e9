/*
 * Checks the wheel contact model from sample layout to resolved contact, feeding it hand-built
 * hits instead of running physics queries. The first tests call the static helpers directly. The
 * later ones share a fixture that goes through the stages in order: settings refresh the cache and
 * place the samples, validation judges the hits, and resolution turns the judged samples into one
 * contact. The contact memory lives in the fixture and survives from one resolve to the next,
 * which the latch and filter tests rely on. A test that edits the settings has to rebuild the
 * cache and samples before it resolves.
 */
#include "vexa/wheels/models/VEXA_WheelContact.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wheels/wheel_test_support.h"

namespace QuorvaneGames {
namespace {

using platform::Vector3;
using wheeltest::kNaN;

using wheeltest::ExpectVecNear;
using wheeltest::kDeg;

// A unit normal tilted from up towards -forward (a slope rising ahead) by the angle.
Vector3 Tilted(float degrees) { return {0.0f, std::cos(degrees * kDeg), -std::sin(degrees * kDeg)}; }

// ---------------------------------------------------------------------------
// Layout

struct CountCase {
  const char* name;
  int requested, used;
};

class ContactSampleCount : public ::testing::TestWithParam<CountCase> {};

// An odd count keeps one sample at the centre of the fan, so an even request drops to the odd
// number below it: 8 becomes 7. Requests under 1 still give one sample, and requests over 9 stay
// at 9.
TEST_P(ContactSampleCount, OddAndAtMostNine) {
  VEXA_ContactSettings s = VEXA_ContactSettings::Create(0.35f, 0.2f);
  s.samples = GetParam().requested;
  EXPECT_EQ(VEXA_WheelContact::SampleCount(s), GetParam().used);
}

INSTANTIATE_TEST_SUITE_P(Wheels, ContactSampleCount,
                         ::testing::Values(CountCase{"Negative", -3, 1}, CountCase{"Zero", 0, 1},
                                           CountCase{"One", 1, 1}, CountCase{"Two", 2, 1},
                                           CountCase{"Seven", 7, 7}, CountCase{"Eight", 8, 7},
                                           CountCase{"Nine", 9, 9}, CountCase{"Ten", 10, 9},
                                           CountCase{"Twelve", 12, 9}),
                         wheeltest::CaseName());

TEST(ContactLayout, FanOpensToTheStepHeightAndNeverBeyond75Degrees) {
  VEXA_ContactSettings s = VEXA_ContactSettings::Create(0.35f, 0.2f);
  // The opening angle is where the tyre circle stands one step height above its bottom: acos(1 −
  // 0.15 / 0.35) = acos(0.571), about 55°.
  EXPECT_NEAR(VEXA_WheelContact::PhiMax(s), std::acos(1.0f - 0.15f / 0.35f), 1e-6f);
  s.maxStepHeight = 0.34f;  // above 0.9 R: treated as 0.9 R, acos(0.1) = 84°, capped
  EXPECT_NEAR(VEXA_WheelContact::PhiMax(s), 75.0f * kDeg, 1e-6f);
  // A negative step height closes the fan to 0. Put into the formula as it is, it would give
  // acos(1 + 1 / 0.35), which is outside the domain of acos.
  s.maxStepHeight = -1.0f;
  EXPECT_EQ(VEXA_WheelContact::PhiMax(s), 0.0f);

  // A single sample has no spacing to divide by, so it sits at 0 whatever the opening angle. Seven
  // samples run from −1.2 to 1.2 in steps of 0.4, which puts index 3 exactly at 0.
  EXPECT_EQ(VEXA_WheelContact::SampleAngle(0, 1, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(VEXA_WheelContact::SampleAngle(0, 7, 1.2f), -1.2f);
  EXPECT_FLOAT_EQ(VEXA_WheelContact::SampleAngle(6, 7, 1.2f), 1.2f);
  EXPECT_EQ(VEXA_WheelContact::SampleAngle(3, 7, 1.2f), 0.0f);

  // The sphere radius is half the patch width, 0.2 / 2 = 0.1, held between 0.005 and half the
  // wheel radius, 0.35 / 2 = 0.175.
  EXPECT_FLOAT_EQ(VEXA_WheelContact::SphereRadius(s), 0.1f);
  s.contactPatchWidth = 0.001f;
  EXPECT_FLOAT_EQ(VEXA_WheelContact::SphereRadius(s), 0.005f);
  s.contactPatchWidth = 2.0f;
  EXPECT_FLOAT_EQ(VEXA_WheelContact::SphereRadius(s), 0.175f);
}

// Samples are written from a given offset, so the array may be larger than one wheel needs. Here
// seven samples from offset 2 fill slots 2 to 8 of ten.
TEST(ContactLayout, SamplesTouchTheTyreArcAndReachThroughTheTravel) {
  const VEXA_ContactSettings s = VEXA_ContactSettings::Create(0.35f, 0.2f);
  const VEXA_ContactFrame frame =
      VEXA_WheelContact::Frame({0.0f, 1.0f, 0.0f}, Vector3::up(), Vector3::forward(), 0.0f);
  std::vector<VEXA_ContactSample> samples(10);
  VEXA_WheelContact::BuildSamples(s, frame, samples, 2);
  const float r = 0.1f, R = 0.35f;
  // The frame's origin is at y = 1, and the sweeps start from a hub raised by the start margin of
  // 0.05.
  const Vector3 lifted{0.0f, 1.05f, 0.0f};

  ExpectVecNear(samples[2 + 3].origin, lifted - Vector3::up() * (R - r));  // centre: straight down
  for (int i = 0; i < 7; ++i) {
    const VEXA_ContactSample& sample = samples[static_cast<std::size_t>(2 + i)];
    EXPECT_FLOAT_EQ(sample.radius, r);
    EXPECT_TRUE(sample.direction.Equals(Vector3::down()));
    // Travel 0.2, start margin 0.05 and contact margin 0.005 make a sweep of 0.255.
    EXPECT_FLOAT_EQ(sample.distance, 0.2f + 0.05f + 0.005f);
    // The sphere centres lie on a circle of radius R − r = 0.25, so each sphere touches the tyre
    // circle from the inside.
    EXPECT_NEAR((sample.origin - lifted).magnitude(), R - r, 1e-6f);
  }
  // The outer spheres touch the tyre circle at the step height above its bottom.
  const Vector3 offset = samples[2 + 6].origin - lifted;
  // Stretching the centre's offset to length R gives the point where that sphere meets the tyre
  // circle.
  const Vector3 touch = lifted + offset / offset.magnitude() * R;
  EXPECT_NEAR(touch.y - (lifted.y - R), 0.15f, 1e-5f);
  EXPECT_GT(touch.z, 0.0f);  // the last sample is the front one
  EXPECT_TRUE(samples[0].origin.Equals(Vector3::zero()));  // nothing written before the offset
}

// The up vector of length 2 and the forward vector with a slight rise show that the frame
// normalises its axis and flattens forward onto the plane across it. Without that, the steered
// directions would not come out as exact unit axes.
TEST(ContactFrame, PositiveSteerTurnsTowardsTheRight) {
  const VEXA_ContactFrame frame =
      VEXA_WheelContact::Frame(Vector3::zero(), {0.0f, 2.0f, 0.0f}, {0.0f, 0.1f, 1.0f}, 90.0f * kDeg);
  ExpectVecNear(frame.axis, Vector3::up());
  ExpectVecNear(frame.forward, Vector3::right());
  ExpectVecNear(frame.side, Vector3::back());  // up × right
  const VEXA_ContactFrame straight = VEXA_WheelContact::Frame(Vector3::zero(), Vector3::up(), Vector3::forward(), 0);
  ExpectVecNear(straight.side, Vector3::right());
}

// ---------------------------------------------------------------------------
// Vector operations

TEST(ContactVectors, RotationSlerpAndCone) {
  ExpectVecNear(VEXA_WheelContact::RotateAbout(Vector3::forward(), Vector3::up(), 90.0f * kDeg), Vector3::right());
  // A vector too short to give a reliable direction becomes zero instead of being divided by its
  // tiny length.
  EXPECT_TRUE(VEXA_WheelContact::Unit({1e-13f, 0.0f, 0.0f}).Equals(Vector3::zero()));
  // Rounding can lift the dot product of two near-unit vectors just above 1, where acos returns
  // NaN. The angle has to come out as 0 instead.
  EXPECT_NEAR(VEXA_WheelContact::AngleBetween(Vector3::up(), {0.0f, 1.0000001f, 0.0f}), 0.0f, 1e-6f);

  const Vector3 half = VEXA_WheelContact::SlerpUnit(Vector3::up(), Vector3::forward(), 0.5f);
  ExpectVecNear(half, Tilted(-45.0f));
  // Opposite vectors define no single plane to turn in, so the target is returned whatever the
  // fraction, here 0.3.
  ExpectVecNear(VEXA_WheelContact::SlerpUnit(Vector3::up(), Vector3::down(), 0.3f), Vector3::down());

  // 80° from the axis is tilted back to 70°; inside the cone nothing changes.
  const Vector3 steep = Tilted(80.0f);
  const Vector3 clamped = VEXA_WheelContact::ClampIntoCone(steep, Vector3::up(), 70.0f * kDeg);
  EXPECT_NEAR(VEXA_WheelContact::AngleBetween(clamped, Vector3::up()), 70.0f * kDeg, 1e-5f);
  ExpectVecNear(clamped, Tilted(70.0f));
  EXPECT_TRUE(VEXA_WheelContact::ClampIntoCone(Tilted(30.0f), Vector3::up(), 70.0f * kDeg).Equals(Tilted(30.0f)));
  // Straight down is also opposite to the axis, which leaves no direction to tilt it back in, so
  // it comes back unchanged even though it lies far outside the cone.
  EXPECT_TRUE(VEXA_WheelContact::ClampIntoCone(Vector3::down(), Vector3::up(), 1.0f).Equals(Vector3::down()));
}

// ---------------------------------------------------------------------------
// Validation and resolution

struct ContactFixture : ::testing::Test {
  VEXA_ContactSettings settings = VEXA_ContactSettings::Create(0.35f, 0.2f);
  // Holds values taken from the settings, so after a change to the settings it is out of date
  // until Rebuild runs.
  VEXA_WheelSettingsCache cache;
  VEXA_ContactFrame frame = VEXA_WheelContact::Frame({0.0f, 1.0f, 0.0f}, Vector3::up(), Vector3::forward(), 0.0f);
  std::vector<VEXA_ContactSample> samples = std::vector<VEXA_ContactSample>(7);
  std::vector<VEXA_SampleHit> hits = std::vector<VEXA_SampleHit>(7);
  std::vector<VEXA_ValidatedSample> validated = std::vector<VEXA_ValidatedSample>(7);
  // Carries the grounded flag, the wall latch and the filtered normal from one Resolve to the
  // next. Clear it to make a case start as a first contact.
  VEXA_ContactMemory memory;
  VEXA_FallbackHit noFallback;

  void SetUp() override { Rebuild(); }
  void Rebuild() {
    cache.RefreshContact(settings);
    VEXA_WheelContact::BuildSamples(settings, frame, samples, 0);
  }

  // A hit of sample i implying this compression, on a surface with this normal.
  VEXA_SampleHit HitAt(int i, float compression, const Vector3& normal) const {
    const VEXA_ContactSample& s = samples[static_cast<std::size_t>(i)];
    VEXA_SampleHit h;
    h.hit = true;
    // The inverse of how compression is measured. A compression of 0.1 gives 0.2 + 0.05 − 0.1 =
    // 0.15 of sweep.
    h.distance = cache.travel + cache.startMargin - compression;
    // The sphere's centre at the hit, moved back along the normal by its radius, is the point
    // where it touches the surface.
    h.point = s.origin + s.direction * h.distance - normal * s.radius;
    h.normal = normal;
    return h;
  }

  // Every sample hitting flat ground at height g (where its sweep reaches it).
  void FlatGround(float g) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const VEXA_ContactSample& s = samples[i];
      // The sweep a sphere needs before its lowest point reaches the ground. At g = 0.55 the
      // centre sample needs 0.80 − 0.1 − 0.55 = 0.15. The outermost ones start at about 0.907 and
      // need 0.257, more than the sweep of 0.255, so they miss.
      const float t = s.origin.y - s.radius - g;
      // Clearing first matters when the helper runs twice: a sample that no longer reaches the
      // ground must not keep its old hit.
      hits[i] = VEXA_SampleHit{};
      if (t >= 0.0f && t <= s.distance) {
        hits[i] = {true, t, {s.origin.x, g, s.origin.z}, Vector3::up()};
      }
    }
  }

  // Runs the two stages in the order they depend on each other, since resolution reads what
  // validation wrote. Each call also updates the memory, so calling it twice simulates two steps
  // and not a repeat of the same one.
  VEXA_ContactResult Resolve(float dt = 0.02f, const VEXA_FallbackHit* fallback = nullptr) {
    VEXA_WheelContact::ValidateSamples(settings, cache, frame, samples, hits, validated, 0);
    return VEXA_WheelContact::ResolveValidated(settings, cache, frame, validated, hits, 0, dt, memory,
                                               fallback != nullptr ? *fallback : noFallback);
  }
};

struct ValidityCase {
  const char* name;
  float distance;       // 0 means: exactly the start margin
  bool hit;
  bool validExpected;
  float compressionExpected;
};

class ContactSampleValidity : public ContactFixture, public ::testing::WithParamInterface<ValidityCase> {};

TEST_P(ContactSampleValidity, DistanceAndNumbers) {
  const ValidityCase& c = GetParam();
  VEXA_SampleHit h = HitAt(3, 0.1f, Vector3::up());
  h.hit = c.hit;
  h.distance = c.distance;
  // A NaN distance must not leak into the point, or the case would no longer show that the
  // distance alone makes the sample invalid.
  h.point = samples[3].origin + samples[3].direction * (std::isfinite(c.distance) ? c.distance : 0.0f) -
            Vector3::up() * samples[3].radius;
  // Starting from −1 shows that the output is written even where the expected compression is 0.
  float compression = -1;
  Vector3 normal;
  EXPECT_EQ(VEXA_WheelContact::IsSampleValid(settings, frame, samples[3], h, compression, normal), c.validExpected);
  EXPECT_NEAR(compression, c.compressionExpected, 1e-6f);
  ExpectVecNear(normal, Vector3::up());
}

// Compression is travel plus start margin less distance, so MidTravel gives 0.25 − 0.15 = 0.1.
// Results outside the travel, −0.003 and 0.23, are still reported but make the sample invalid. A
// sweep that starts in overlap, a miss and a NaN report 0.
INSTANTIATE_TEST_SUITE_P(
    Wheels, ContactSampleValidity,
    ::testing::Values(ValidityCase{"AtStartMarginFullCompression", 0.05f, true, true, 0.2f},
                      ValidityCase{"MidTravel", 0.15f, true, true, 0.1f},
                      ValidityCase{"WithinContactMarginBeyondTravel", 0.253f, true, false, -0.003f},
                      ValidityCase{"OverlappingAtStart", 0.0f, true, false, 0.0f},
                      ValidityCase{"AboveFullCompression", 0.02f, true, false, 0.23f},
                      ValidityCase{"NoHit", 0.15f, false, false, 0.0f},
                      ValidityCase{"NotANumber", kNaN, true, false, 0.0f}),
    wheeltest::CaseName());

// At 76° the surface is past the wall angle of 75°. The sample cannot carry the wheel, but its
// normal and compression still come out, so a caller can tell a wall from a miss.
TEST_F(ContactFixture, SteepSampleIsInvalidButReportsItsNormal) {
  VEXA_SampleHit h = HitAt(3, 0.1f, Tilted(76.0f));
  float compression = 0;
  Vector3 normal;
  EXPECT_FALSE(VEXA_WheelContact::IsSampleValid(cache, frame, samples[3], h, compression, normal));
  ExpectVecNear(normal, Tilted(76.0f));
  EXPECT_NEAR(compression, 0.1f, 1e-6f);
  // With a NaN in the point the normal falls back to up, so no caller goes on with one from a
  // broken hit.
  h.point.y = kNaN;
  EXPECT_FALSE(VEXA_WheelContact::IsSampleValid(cache, frame, samples[3], h, compression, normal));
  ExpectVecNear(normal, Vector3::up());
}

TEST_F(ContactFixture, FlatGroundIsWonByTheCentreSample) {
  FlatGround(0.55f);  // wheel bottom 0.45 at droop, 0.65 fully compressed
  const VEXA_ContactResult r = Resolve();
  ASSERT_TRUE(r.grounded);
  // The spheres beside the centre sit higher on the arc and reach level ground with less
  // compression, so the centre sample has the greatest.
  EXPECT_EQ(r.winningSample, 3);
  EXPECT_NEAR(r.compression, 0.1f, 1e-5f);
  EXPECT_FALSE(r.bottomed);
  EXPECT_TRUE(r.tireCapable);
  EXPECT_FALSE(r.wallContact);
  ExpectVecNear(r.point, {0.0f, 0.55f, 0.0f});
  // The hub hangs below its top position by the unused travel: 1.0 − (0.2 − 0.1) = 0.9.
  ExpectVecNear(r.hub, {0.0f, 0.9f, 0.0f});
  ExpectVecNear(r.normal, Vector3::up());
  ExpectVecNear(r.longitudinal, Vector3::forward());
  ExpectVecNear(r.lateral, Vector3::right());
  EXPECT_NEAR(r.cosTheta, 1.0f, 1e-6f);
  EXPECT_TRUE(memory.wasGrounded);
  ExpectVecNear(memory.filteredNormal, Vector3::up());
}

// Samples 2 and 4 tie at 0.12, ahead of the centre at 0.05. The fixed tie rule keeps the winner
// the same from step to step.
TEST_F(ContactFixture, EqualCompressionsPickTheLowerIndex) {
  hits[2] = HitAt(2, 0.12f, Vector3::up());
  hits[4] = HitAt(4, 0.12f, Vector3::up());
  hits[3] = HitAt(3, 0.05f, Vector3::up());
  EXPECT_EQ(Resolve().winningSample, 2);
}

TEST_F(ContactFixture, OnlySamplesWithinTheBandBlendIntoTheNormal) {
  hits[3] = HitAt(3, 0.1f, Vector3::up());
  hits[4] = HitAt(4, 0.1f, Tilted(20.0f));   // same depth, weight 0.4
  hits[2] = HitAt(2, 0.09f, Tilted(-40.0f));  // 0.01 shallower, outside the 0.005 band
  const VEXA_ContactResult r = Resolve();
  // The neighbour's normal adds 0.4 of its length before normalising, which tilts the result by
  // roughly 5.7° instead of the full 20°. The sample at −40° must leave no trace in it.
  ExpectVecNear(r.rawNormal, VEXA_WheelContact::Unit(Vector3::up() + Tilted(20.0f) * 0.4f));
  ExpectVecNear(r.normal, r.rawNormal);  // first grounded step: no filter
}

// The steps depend on their order, because the latch is carried in the memory. The same 71° slope
// is a wall while latched and ground once the 69° step has released it.
TEST_F(ContactFixture, WallLatchNeedsFlatterGroundToRelease) {
  struct Step {
    float slopeDeg;
    bool grounded, wall, latched;
  };
  const Step steps[] = {
      {76.0f, false, true, true},   // steeper than the 75° wall angle
      {71.0f, false, true, true},   // flatter than 75° but not 5° flatter: still a wall
      {69.0f, true, false, false},  // ground again, latch cleared
      {71.0f, true, false, false},  // unlatched: 71° is ground
  };
  for (const Step& step : steps) {
    hits.assign(7, VEXA_SampleHit{});
    hits[3] = HitAt(3, 0.1f, Tilted(step.slopeDeg));
    const VEXA_ContactResult r = Resolve();
    EXPECT_EQ(r.grounded, step.grounded) << step.slopeDeg;
    EXPECT_EQ(r.wallContact, step.wall) << step.slopeDeg;
    EXPECT_EQ(memory.wallLatched, step.latched) << step.slopeDeg;
  }
}

// With every sweep missing, the fallback hit alone decides. It grounds the wheel at full
// compression, 0.2, and puts the hub at its top position. The winning sample stays −1 because no
// sample was involved.
TEST_F(ContactFixture, FallbackRayGroundsTheWheelBottomed) {
  VEXA_FallbackHit fallback{1, 0.3f, {0.1f, 0.62f, 0.0f}, Vector3::up()};
  const VEXA_ContactResult r = Resolve(0.02f, &fallback);
  ASSERT_TRUE(r.grounded);
  EXPECT_TRUE(r.bottomed);
  EXPECT_FLOAT_EQ(r.compression, 0.2f);
  EXPECT_EQ(r.winningSample, -1);
  ExpectVecNear(r.point, fallback.point);
  ExpectVecNear(r.rawNormal, Vector3::up());
  ExpectVecNear(r.hub, {0.0f, 1.0f, 0.0f});

  // Without this reset the second case would start as a wheel already on the ground, with a
  // filtered normal from the first.
  memory = {};
  fallback.normal = Tilted(80.0f);
  const VEXA_ContactResult wall = Resolve(0.02f, &fallback);
  EXPECT_FALSE(wall.grounded);
  EXPECT_TRUE(wall.wallContact);
  EXPECT_TRUE(memory.wallLatched);
}

TEST_F(ContactFixture, NothingBelowIsAirborne) {
  memory.wasGrounded = true;
  const VEXA_ContactResult r = Resolve();
  EXPECT_FALSE(r.grounded);
  EXPECT_FALSE(r.tireCapable);
  EXPECT_FALSE(r.wallContact);
  EXPECT_TRUE(r.point.Equals(Vector3::zero()));
  EXPECT_TRUE(r.normal.Equals(Vector3::up()));
  EXPECT_TRUE(r.frictionNormal.Equals(Vector3::up()));
  // Full droop puts the hub one travel below the top: 1.0 − 0.2 = 0.8.
  ExpectVecNear(r.hub, {0.0f, 0.8f, 0.0f});
  EXPECT_EQ(r.compression, 0.0f);
  EXPECT_EQ(r.cosTheta, 0.0f);
  EXPECT_EQ(r.winningSample, -1);
  EXPECT_FALSE(memory.wasGrounded);
}

TEST_F(ContactFixture, FrictionNormalStaysInsideTheDrivableCone) {
  // Raising the wall angle to 85° lets an 80° slope count as ground while the drivable limit stays
  // at 70°. The contact normal then keeps the true slope, and only the friction normal is tilted
  // back.
  settings.wallSlopeDeg = 85.0f;
  Rebuild();
  hits[3] = HitAt(3, 0.1f, Tilted(80.0f));
  const VEXA_ContactResult r = Resolve();
  ASSERT_TRUE(r.grounded);
  ExpectVecNear(r.normal, Tilted(80.0f));
  ExpectVecNear(r.frictionNormal, Tilted(70.0f));
  // The tyre directions lie on the friction normal.
  EXPECT_NEAR(Vector3::Dot(r.longitudinal, r.frictionNormal), 0.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Dot(r.lateral, r.frictionNormal), 0.0f, 1e-5f);
}

TEST_F(ContactFixture, FaceAheadTakesTheLateralDirection) {
  // A wall angle above 90° makes even a vertical face count as ground. The friction normal then
  // points almost straight back along the wheel, and flattening forward onto that surface leaves
  // only about sin(0.1°) = 0.0017 of it. The lateral direction must still come out as right.
  settings.wallSlopeDeg = 95.0f;
  settings.maxDrivableSlopeDeg = 89.9f;
  Rebuild();
  hits[3] = HitAt(3, 0.1f, Vector3::back());  // a vertical face across the wheel's path
  const VEXA_ContactResult r = Resolve();
  ASSERT_TRUE(r.grounded);
  EXPECT_TRUE(r.tireCapable);
  ExpectVecNear(r.lateral, Vector3::right(), 1e-4f);
  EXPECT_NEAR(Vector3::Dot(r.longitudinal, r.frictionNormal), 0.0f, 1e-5f);
}

TEST_F(ContactFixture, FilteredNormalTurnsAtMostAtItsRate) {
  // The first contact sets the filter to up without smoothing, so the next step has a known
  // starting normal.
  hits[3] = HitAt(3, 0.1f, Vector3::up());
  Resolve();
  hits[3] = HitAt(3, 0.1f, Tilted(30.0f));
  const VEXA_ContactResult r = Resolve(0.02f);
  // α = 1 − e^(−0.02/0.03) ≈ 0.49 exceeds the rate limit 10 rad/s × 0.02 s.
  EXPECT_NEAR(VEXA_WheelContact::AngleBetween(r.normal, Vector3::up()), 0.2f, 1e-4f);
  ExpectVecNear(r.rawNormal, Tilted(30.0f));

  // A slow turn follows the time constant instead.
  memory.filteredNormal = Vector3::up();
  // The wheel still counts as grounded, so the filter runs. The turn is about 0.49 × 2° = 0.97°,
  // or 0.017 rad, well under the limit of 0.2 rad.
  hits[3] = HitAt(3, 0.1f, Tilted(2.0f));
  const VEXA_ContactResult slow = Resolve(0.02f);
  const float alpha = 1.0f - std::exp(-0.02f / 0.03f);
  EXPECT_NEAR(VEXA_WheelContact::AngleBetween(slow.normal, Vector3::up()), alpha * 2.0f * kDeg, 1e-4f);
}

TEST_F(ContactFixture, ConvenienceResolveMatchesTheBatchedPath) {
  FlatGround(0.6f);
  std::vector<VEXA_ContactSample> shifted(9);
  std::vector<VEXA_SampleHit> shiftedHits(9);
  for (std::size_t i = 0; i < 7; ++i) {
    shifted[i + 2] = samples[i];
    shiftedHits[i + 2] = hits[i];
  }
  // A memory of its own lets the second path start from the same blank state as the first, so
  // neither run affects the other.
  VEXA_ContactMemory m2;
  const VEXA_ContactResult a = Resolve();
  const VEXA_ContactResult b =
      VEXA_WheelContact::Resolve(settings, frame, shifted, shiftedHits, 2, m2, 0.02f, noFallback);
  EXPECT_EQ(a.winningSample, b.winningSample);
  // Exact equality holds only if both paths do the same arithmetic and the offset of 2 is applied
  // to samples and hits alike.
  EXPECT_EQ(a.compression, b.compression);
  EXPECT_TRUE(a.point.Equals(b.point));
}

}  // namespace
}  // namespace QuorvaneGames
