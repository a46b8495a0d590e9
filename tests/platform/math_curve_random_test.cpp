// Keyed curves and the seedable random source.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <set>

#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/random.h"

namespace {
using platform::AnimationCurve;
using platform::Keyframe;
using platform::Mathf;
using platform::Random;
using platform::RandomSource;
using platform::WrapMode;

// Each row is one curve and one time, so a failure names a single behaviour. The ease rows follow
// 3t² - 2t³: at t = 0.25 that is 0.1875 - 0.03125 = 0.15625. The scaled one has t = (2.5 - 2) / 2
// = 0.25 and gives 10 + 10 * 0.15625 = 11.5625. The unsorted row has tangents equal to its slope
// of 2, so it is a straight line once the keys are in order.
TEST(AnimationCurveTest, EvaluatesHermiteSegmentsAndSteps) {
  struct Case {
    const char* label;
    AnimationCurve curve;
    float time;
    float expected;
  };
  const Case cases[] = {
      {"no keys", AnimationCurve(), 3, 0},
      {"one key before", AnimationCurve({Keyframe(1, 7)}), -10, 7},
      {"one key after", AnimationCurve({Keyframe(1, 7)}), 10, 7},
      {"linear", AnimationCurve::Linear(0, 0, 1, 2), 0.25f, 0.5f},
      {"linear, equal times", AnimationCurve::Linear(1, 3, 1, 9), 5, 3},
      {"ease middle", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
      {"ease quarter", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
      {"ease scaled", AnimationCurve::EaseInOut(2, 10, 4, 20), 2.5f, 11.5625f},
      // h00 = 0.5, h10 = 0.125, h01 = 0.5, h11 = -0.125 at the midpoint;
      // tangents scaled by the 2 s segment: 0.125 * 4 + 0.5 + 0.125 * 2.
      {"hermite with tangents", AnimationCurve({Keyframe(0, 0, 0, 2), Keyframe(2, 1, -1, 0)}), 1, 1.25f},
      {"on a key", AnimationCurve({Keyframe(0, 0), Keyframe(1, 5), Keyframe(2, 1)}), 1, 5},
      {"last key", AnimationCurve({Keyframe(0, 0), Keyframe(1, 5), Keyframe(2, 1)}), 2, 1},
      {"step holds the left value",
       AnimationCurve({Keyframe(0, 1, 0, Mathf::Infinity), Keyframe(1, 5)}), 0.99f, 1},
      {"step reaches the right key",
       AnimationCurve({Keyframe(0, 1, 0, Mathf::Infinity), Keyframe(1, 5)}), 1, 5},
      {"infinite in-tangent steps too",
       AnimationCurve({Keyframe(0, 1), Keyframe(1, 5, Mathf::Infinity, 0)}), 0.5f, 1},
      {"constant", AnimationCurve::Constant(0, 3, 4), 1.7f, 4},
      {"unsorted keys are sorted", AnimationCurve({Keyframe(2, 4, 2, 2), Keyframe(0, 0, 2, 2)}), 1, 2},
  };
  // Evaluate is called on a const curve, so a lookup has to work without changing keys or modes.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.curve.Evaluate(c.time), c.expected) << c.label;
}

// Wrapping folds the time back into the key range of length 2 before the lookup. Loop at 4 gives 1
// + (3 mod 2) = 2, value 1; at -2.5 the offset -3.5 folds to 0.5, so time 1.5 and value 0.5.
// PingPong at 3.5 has offset 2.5, reflected to 4 - 2.5 = 1.5, so time 2.5 and value 1.5.
TEST(AnimationCurveTest, WrapModes) {
  struct Case {
    // The pre mode rules times before the first key and the post mode times after the last. The
    // two mixed rows show this: with Loop before and ClampForever after, 0.5 wraps while 3.5 holds
    // the end value.
    WrapMode pre, post;
    float time;
    float expected;
  };
  // A line from (1, 0) to (3, 2).
  const Case cases[] = {
      {WrapMode::ClampForever, WrapMode::ClampForever, -5, 0},
      {WrapMode::Clamp, WrapMode::Clamp, 9, 2},
      {WrapMode::Default, WrapMode::Once, 9, 2},
      {WrapMode::Loop, WrapMode::Loop, 4, 1},
      {WrapMode::Loop, WrapMode::Loop, 5.5f, 0.5f},
      {WrapMode::Loop, WrapMode::Loop, 0, 1},
      {WrapMode::Loop, WrapMode::Loop, -2.5f, 0.5f},
      {WrapMode::PingPong, WrapMode::PingPong, 3.5f, 1.5f},
      {WrapMode::PingPong, WrapMode::PingPong, 4, 1},
      {WrapMode::PingPong, WrapMode::PingPong, 5.5f, 0.5f},
      {WrapMode::PingPong, WrapMode::PingPong, 0.5f, 0.5f},
      {WrapMode::Loop, WrapMode::ClampForever, 0.5f, 1.5f},
      {WrapMode::Loop, WrapMode::ClampForever, 3.5f, 2},
  };
  for (const Case& c : cases) {
    AnimationCurve curve = AnimationCurve::Linear(1, 0, 3, 2);
    curve.SetPreWrapMode(c.pre);
    curve.SetPostWrapMode(c.post);
    // An absolute tolerance, because folding the time adds rounding that a comparison within a few
    // float steps might not absorb.
    EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5f) << "time " << c.time;
  }
  // Keys sharing one time: nothing to loop over, and nothing divides by zero.
  AnimationCurve flat = AnimationCurve::Constant(2, 2, 6);
  flat.SetPreWrapMode(WrapMode::Loop);
  flat.SetPostWrapMode(WrapMode::PingPong);
  // Time -1 goes through the Loop side and 9 through the PingPong side, so both folds meet a range
  // of length zero.
  EXPECT_EQ(flat.Evaluate(-1), 6.0f);
  EXPECT_EQ(flat.Evaluate(9), 6.0f);
}

// The steps build on each other: each AddKey, MoveKey and RemoveKey shifts indices that later
// lines rely on, so the order of these calls matters.
TEST(AnimationCurveTest, EditingKeysAndSmoothingTangents) {
  AnimationCurve curve({Keyframe(0, 0), Keyframe(2, 4)});
  // AddKey returns the index in time order, here between the keys at 0 and 2. A refused key
  // returns -1 and leaves the count alone, which the length check below confirms.
  EXPECT_EQ(curve.AddKey(1, 1), 1);
  EXPECT_EQ(curve.AddKey(1, 9), -1);  // a key already sits there
  // Landing in front pushes the key at time 1 from index 1 to index 2, where the following checks
  // look for it.
  EXPECT_EQ(curve.AddKey(Keyframe(-1, 3)), 0);
  ASSERT_EQ(curve.length(), 4);
  // The key added by time and value gets the mean of its neighbour slopes.
  EXPECT_FLOAT_EQ(curve[2].inTangent, 2.0f);
  // When the key went in, its neighbours were (0,0) and (2,4): slopes 1 and 3, mean 2. The later
  // key at -1 is not a neighbour and leaves the tangents as they were.
  EXPECT_FLOAT_EQ(curve[2].outTangent, 2.0f);

  // Moving onto an occupied time keeps the old time; otherwise re-sorts.
  EXPECT_EQ(curve.MoveKey(2, Keyframe(2, 8)), 2);
  // Time 2 belongs to the key at index 3, so only the value 8 is taken over.
  EXPECT_EQ(curve[2].time, 1.0f);
  EXPECT_EQ(curve[2].value, 8.0f);
  // Time 5 is past the last key, so the first key moves to the end and the other indices drop by
  // one.
  EXPECT_EQ(curve.MoveKey(0, Keyframe(5, 3)), 3);
  EXPECT_EQ(curve[3].time, 5.0f);
  EXPECT_EQ(curve.MoveKey(7, Keyframe(9, 9)), -1);
  // This removes the key just moved to time 5. The indices -1 and 10 are out of range and change
  // nothing, leaving three keys.
  curve.RemoveKey(3);
  curve.RemoveKey(-1);
  curve.RemoveKey(10);
  ASSERT_EQ(curve.length(), 3);
  for (int i = 1; i < curve.length(); ++i) EXPECT_LT(curve[i - 1].time, curve[i].time);

  // Slopes: (0,0) -> (1,1) is 1, (1,1) -> (3,7) is 3.
  AnimationCurve s({Keyframe(0, 0), Keyframe(1, 1), Keyframe(3, 7)});
  struct Case {
    int index;
    // Weight blends the two neighbour slopes: 0 takes their mean, 1 the incoming slope, -1 the
    // outgoing one. At index 1 that is (1 + 3) / 2 = 2, then 1, then 3. An end key has one
    // neighbour and takes that slope.
    float weight;
    float tangent;
  };
  const Case cases[] = {{1, 0, 2}, {1, 1, 1}, {1, -1, 3}, {0, 0, 1}, {2, 0, 3}};
  for (const Case& c : cases) {
    // The rows share one curve, so an expected tangent must not depend on what the row before left
    // behind.
    s.SmoothTangents(c.index, c.weight);
    EXPECT_FLOAT_EQ(s[c.index].inTangent, c.tangent) << c.index << " " << c.weight;
    EXPECT_FLOAT_EQ(s[c.index].outTangent, c.tangent) << c.index << " " << c.weight;
  }
  // Smoothed interior keys give a curve that is continuous in slope.
  const float h = 1e-3f;
  // The loop left index 1 with its weight -1 tangent of 3; this brings back the mean slope of 2.
  s.SmoothTangents(1, 0);
  const float left = (s.Evaluate(1) - s.Evaluate(1 - h)) / h;
  const float right = (s.Evaluate(1 + h) - s.Evaluate(1)) / h;
  // One-sided differences are off by an amount that shrinks with h, and rounding is divided by h,
  // so the two slopes agree only roughly.
  EXPECT_NEAR(left, right, 0.02f);
  AnimationCurve single({Keyframe(0, 5, 3, 3)});
  // With no neighbour there is no slope to take, so the old tangent of 3 is replaced by 0.
  single.SmoothTangents(0, 0);
  EXPECT_EQ(single[0].inTangent, 0.0f);
}

TEST(RandomTest, SeedsRepeatAndStatesReplay) {
  RandomSource a(42);
  // Exact outputs pin the algorithm. A changed seeding or step would still repeat itself and pass
  // the checks below, but would break any saved seed.
  EXPECT_EQ(a.NextUInt(), 4076870683u);
  EXPECT_EQ(a.NextUInt(), 2922739962u);
  EXPECT_EQ(a.NextUInt(), 1700172395u);

  RandomSource b(7);
  RandomSource c(7);
  RandomSource d(8);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const float x = b.value();
    EXPECT_EQ(x, c.value());
    // The || stops drawing from d once a difference is found, so d then falls behind b and c. One
    // difference is enough.
    differs = differs || x != d.value();
  }
  EXPECT_TRUE(differs);

  // The state is taken after 100 draws, so the replay starts in mid-sequence and not from the
  // seed.
  const RandomSource::State saved = b.state();
  const int first = b.Range(0, 1000);
  b.SetState(saved);
  EXPECT_EQ(b.Range(0, 1000), first);

  // The shared facade is the same generator.
  Random::InitState(42);
  RandomSource reference(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Random::value(), reference.value());
  // The generator is shared by all callers of the facade, so it is seeded again before each draw
  // that must match.
  Random::InitState(5);
  const float r1 = Random::Range(-3.0f, 3.0f);
  Random::InitState(5);
  EXPECT_EQ(Random::Range(-3.0f, 3.0f), r1);
}

TEST(RandomTest, RangesAndShapesStayInBounds) {
  // A fixed seed makes the whole run repeatable.
  RandomSource r(1);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = r.Range(-2, 3);
    EXPECT_GE(v, -2);
    EXPECT_LT(v, 3);  // the maximum is excluded
    seen.insert(v);
    const float f = r.Range(0.1f, 0.7f);
    EXPECT_GE(f, 0.1f);
    EXPECT_LE(f, 0.7f);
    // Float bounds may come in either order; the result lies between them. Integer bounds in the
    // wrong order behave differently, as the check with 9 and 2 shows.
    const float backwards = r.Range(5.0f, 1.0f);
    EXPECT_GE(backwards, 1.0f);
    EXPECT_LE(backwards, 5.0f);
    const float u = r.value();
    EXPECT_GE(u, 0.0f);
    EXPECT_LE(u, 1.0f);
    EXPECT_LE(r.insideUnitSphere().magnitude(), 1.0f + 1e-5f);
    EXPECT_LE(r.insideUnitCircle().magnitude(), 1.0f + 1e-5f);
    EXPECT_NEAR(r.onUnitSphere().magnitude(), 1.0f, 1e-5f);
    const auto q = r.rotation();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
  }
  // All five values must turn up, which catches a generator that stays in bounds but misses an
  // end.
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  EXPECT_EQ(r.Range(4, 4), 4);
  // An empty or reversed integer range returns its first argument.
  EXPECT_EQ(r.Range(9, 2), 9);
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
  for (int i = 0; i < 100; ++i) {
    // The width of this range is 2^32 - 1, too large for an int, so the span cannot be computed as
    // a signed difference.
    const int wide = r.Range(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);
    // The difference of these bounds overflows a float to infinity, so scaling a fraction by it
    // would not give a finite result.
    const float huge = r.Range(-FLT_MAX, FLT_MAX);
    // Comparisons with NaN are false, so this rejects NaN as well as infinities.
    EXPECT_TRUE(huge >= -FLT_MAX && huge <= FLT_MAX);
  }
}

}  // namespace
