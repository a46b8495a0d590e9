/*
 * The sway calculation is fed invented velocities and positions, with no scene or physics, and its
 * offset and tilt are compared with fixed limits. Drive alternates Sample, which measures the
 * acceleration from successive poses, with Step, which moves the sway, and hands back both the
 * extremes and the motion object. The later tests continue from that object's state to check that
 * a jump in position, an unusable sample or a disabled setting clears it.
 */
#include "vexa/drivers/cameras/VEXA_HoodMotion.h"

#include <cmath>

#include <gtest/gtest.h>

namespace drivers_test {
namespace {

using QuorvaneGames::VEXA_HoodMotion;
using QuorvaneGames::VEXA_HoodMotionSettings;
using platform::Quaternion;
using platform::Vector3;

constexpr float kStep = 0.02f;  // s

// Drives the sway for `steps` physics steps at a constant local acceleration
// (m/s²) from 20 m/s forward, stepping once per physics step, and reports
// the largest offset and tilt seen.
struct SwayRun {
  Vector3 maxPosition, minPosition, maxTilt, minTilt;
  VEXA_HoodMotion motion;
};

// Samples the pose first and advances it afterwards, position with the old velocity. Successive
// samples therefore differ by exactly `accel * kStep`, and each position follows from the previous
// one without a jump.
SwayRun Drive(Vector3 accel, int steps, const VEXA_HoodMotionSettings& settings) {
  SwayRun run;
  Vector3 v(0.0f, 0.0f, 20.0f);
  Vector3 p = Vector3::zero();
  for (int i = 0; i < steps; ++i) {
    run.motion.Sample(v, p, Quaternion::identity(), true, kStep);
    run.motion.Step(&settings, kStep);
    run.maxPosition = Vector3::Max(run.maxPosition, run.motion.Position());
    run.minPosition = Vector3::Min(run.minPosition, run.motion.Position());
    run.maxTilt = Vector3::Max(run.maxTilt, run.motion.EulerAngles());
    run.minTilt = Vector3::Min(run.minTilt, run.motion.EulerAngles());
    p += v * kStep;
    v += accel * kStep;
  }
  return run;
}

TEST(HoodMotion, OneGTiltsAndShiftsUpToTheLimits) {
  VEXA_HoodMotionSettings settings;
  settings.enabled = true;
  const struct {
    const char* name;
    Vector3 accel;
    Vector3 position;  // settled offset, m
    Vector3 tilt;      // settled tilt, degrees
  } cases[] = {
      {"braking", {0.0f, 0.0f, -9.81f}, {0.0f, 0.0f, 0.04f}, {1.5f, 0.0f, 0.0f}},
      {"accelerating", {0.0f, 0.0f, 9.81f}, {0.0f, 0.0f, -0.03f}, {-1.0f, 0.0f, 0.0f}},
      {"cornering", {9.81f, 0.0f, 0.0f}, {-0.02f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
      {"hard braking", {0.0f, 0.0f, -30.0f}, {0.0f, 0.0f, 0.04f}, {1.5f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 60 steps of 0.02 s are 1.2 s, enough to settle. Hard braking takes the speed from 20 to -16
    // m/s in that time, but the acceleration stays constant, and the result equals that of 9.81
    // m/s² because the limits hold it.
    const SwayRun run = Drive(c.accel, 60, settings);
    EXPECT_NEAR(run.motion.Position().x, c.position.x, 1e-4f);
    EXPECT_NEAR(run.motion.Position().z, c.position.z, 1e-4f);
    EXPECT_NEAR(run.motion.EulerAngles().x, c.tilt.x, 1e-3f);
    EXPECT_NEAR(run.motion.EulerAngles().z, c.tilt.z, 1e-3f);
    // Never beyond the limits on the way there.
    EXPECT_LE(run.maxPosition.z, 0.04f);
    EXPECT_GE(run.minPosition.z, -0.03f);
    EXPECT_LE(run.maxTilt.x, 1.5f);
    EXPECT_GE(run.minTilt.x, -1.0f);
    EXPECT_LE(std::fabs(run.motion.Position().x), 0.02f);
  }
}

TEST(HoodMotion, TeleportResetsInsteadOfSpiking) {
  VEXA_HoodMotionSettings settings;
  settings.enabled = true;
  SwayRun run = Drive({0.0f, 0.0f, -9.81f}, 30, settings);
  ASSERT_GT(run.motion.Position().z, 0.01f);
  // The place the car would reach by simply carrying on. The 3 m added to it below is thus the
  // only irregularity, as the velocity is repeated unchanged.
  const Vector3 p = run.motion.previousPosition + run.motion.previousVelocity * kStep;
  run.motion.Sample(run.motion.previousVelocity, p + Vector3(3.0f, 0.0f, 0.0f), Quaternion::identity(), true, kStep);
  EXPECT_EQ(run.motion.LocalAcceleration(), Vector3::zero());
  // Zero straight after Sample, with no Step in between: the reset drops the built-up sway at once
  // and does not ease it out.
  EXPECT_EQ(run.motion.Position(), Vector3::zero());
  EXPECT_EQ(run.motion.EulerAngles(), Vector3::zero());
  EXPECT_TRUE(run.motion.hasSample);  // the new pose is the next sample's start
}

TEST(HoodMotion, UnusableSamplesAndSettingsMeasureNothing) {
  VEXA_HoodMotionSettings settings;
  settings.enabled = true;
  VEXA_HoodMotion motion;
  // A good sample comes first, so that the NaN velocity has a stored one to discard.
  motion.Sample({0.0f, 0.0f, 10.0f}, Vector3::zero(), Quaternion::identity(), true, kStep);
  const float nan = std::nanf("");
  motion.Sample({nan, 0.0f, 0.0f}, Vector3::zero(), Quaternion::identity(), true, kStep);
  EXPECT_FALSE(motion.hasSample);
  motion.Sample({0.0f, 0.0f, 10.0f}, Vector3::zero(), Quaternion::identity(), false, kStep);
  EXPECT_FALSE(motion.hasSample);
  EXPECT_EQ(motion.LocalAcceleration(), Vector3::zero());

  SwayRun run = Drive({0.0f, 0.0f, -9.81f}, 30, settings);
  // Switched off in mid-sway, a single Step must bring offset and tilt to zero.
  settings.enabled = false;
  run.motion.Step(&settings, kStep);
  EXPECT_EQ(run.motion.Position(), Vector3::zero());
  EXPECT_EQ(run.motion.EulerAngles(), Vector3::zero());
}

}  // namespace
}  // namespace drivers_test
