/*
 * Checks that a gradient turns a time into a colour from two separate key lists, one for colour
 * and one for alpha. A shared builder gives each table row a new gradient, which is then evaluated
 * in its mode. A second test reads the stored keys back for order and clamping.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vexa/platform/math/gradient.h"

namespace {

using platform::Color;
using platform::Gradient;
using platform::GradientMode;

// The health glow's gradient: red at 0, yellow at 0.5, cyan at 1; alpha 1 at
// 0 falling to 0.2 at 1.
Gradient Health() {
  Gradient g;
  // The colour keys arrive in the order 1, 0, 0.5, so lookups depend on SetKeys sorting them.
  g.SetKeys({{Color(0, 1, 1, 1), 1.0f}, {Color(1, 0, 0, 1), 0.0f}, {Color(1, 1, 0, 1), 0.5f}},
            {{1.0f, 0.0f}, {0.2f, 1.0f}});
  return g;
}

TEST(GradientTest, EvaluatesBothModes) {
  struct Case {
    GradientMode mode;
    float time;
    float r, g, b, a;
  };
  // Blend at 0.25 is halfway from red to yellow, alpha 1 - 0.8 * 0.25 = 0.8. Fixed takes the next
  // key at or after the time. NaN reads as 0.
  const Case cases[] = {
      {GradientMode::Blend, 0.0f, 1, 0, 0, 1},
      {GradientMode::Blend, 0.25f, 1, 0.5f, 0, 0.8f},
      {GradientMode::Blend, 0.5f, 1, 1, 0, 0.6f},
      {GradientMode::Blend, 0.75f, 0.5f, 1, 0.5f, 0.4f},
      {GradientMode::Blend, 1.0f, 0, 1, 1, 0.2f},
      {GradientMode::Blend, -3.0f, 1, 0, 0, 1},
      {GradientMode::Blend, 7.0f, 0, 1, 1, 0.2f},
      {GradientMode::Blend, std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 1},
      {GradientMode::Fixed, 0.0f, 1, 0, 0, 1},
      {GradientMode::Fixed, 0.25f, 1, 1, 0, 0.2f},
      {GradientMode::Fixed, 0.5f, 1, 1, 0, 0.2f},
      {GradientMode::Fixed, 0.51f, 0, 1, 1, 0.2f},
      {GradientMode::Fixed, 1.0f, 0, 1, 1, 0.2f},
  };
  for (const Case& c : cases) {
    Gradient g = Health();
    g.SetMode(c.mode);
    const Color v = g.Evaluate(c.time);
    EXPECT_NEAR(v.r, c.r, 1e-6f) << c.time;
    EXPECT_NEAR(v.g, c.g, 1e-6f) << c.time;
    EXPECT_NEAR(v.b, c.b, 1e-6f) << c.time;
    EXPECT_NEAR(v.a, c.a, 1e-6f) << c.time;
  }
}

TEST(GradientTest, KeysAreSortedAndClampedAndEmptyListsFallBack) {
  Gradient g = Health();
  ASSERT_EQ(g.colorKeys().size(), 3u);
  EXPECT_EQ(g.colorKeys()[0].time, 0.0f);
  EXPECT_EQ(g.colorKeys()[2].time, 1.0f);
  g.SetAlphaKeys({{0.5f, 2.0f}, {0.25f, 0.5f}, {0.75f, 0.5f}});  // equal times keep their order
  EXPECT_EQ(g.alphaKeys().back().time, 1.0f);
  EXPECT_FLOAT_EQ(g.Evaluate(0.5f).a, 0.25f);
  // Past 0.5 the second equal key leads: halfway from 0.75 to 0.5.
  EXPECT_FLOAT_EQ(g.Evaluate(0.75f).a, 0.625f);
  g.SetKeys({}, {});
  const Color white = g.Evaluate(0.3f);
  EXPECT_EQ(white.r + white.g + white.b + white.a, 4.0f);
  const Color def = Gradient().Evaluate(0.5f);
  EXPECT_EQ(def.r + def.g + def.b + def.a, 4.0f);
}

}  // namespace
