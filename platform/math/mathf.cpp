/*
 * Implements the longer scalar helpers: stepping, wrapping, easing, damping and power-of-two
 * rounding. Repeat is the base of the cyclic ones: PingPong folds its result, and DeltaAngle uses
 * it to find the short way round for the angle variants.
 */
#include "vexa/platform/math/mathf.h"

#include "vexa/platform/math/perlin.h"

namespace platform {

float Mathf::MoveTowards(float current, float target, float maxDelta) {
  // Landing on the target here prevents overshoot. A negative maxDelta never passes this test and
  // moves away from the target.
  if (Abs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  // Within reach the target is returned as given, otherwise the result continues from current: 350
  // towards 10 gives 355 for a step of 5 and 10 for a step of 30.
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::DeltaAngle(float current, float target) {
  // From 10 to 350 the difference 340 becomes -20; exactly 180 stays positive.
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float Mathf::LerpAngle(float a, float b, float t) {
  return a + DeltaAngle(a, b) * Clamp01(t);
}

float Mathf::Repeat(float t, float length) {
  if (length == 0.0f) return 0.0f;
  // floor rounds down, so negative t wraps upwards: -1 with length 3 gives 2. The clamp absorbs
  // rounding spill.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float Mathf::PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  // With length 2, t = 3 is on the way back and gives 2 - 1 = 1.
  return length - Abs(t - length);
}

float Mathf::SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

bool Mathf::Approximately(float a, float b) {
  // The tolerance is relative, with a tiny floor so that 0 and 0 still pass the strict comparison.
  return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                        float maxSpeed, float deltaTime) {
  smoothTime = Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates exp(-x) with a rational expression.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the gap caps the speed; target then moves to match, which is why the original is kept
  // for the overshoot test.
  const float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never pass the target: snap to it and stop. The stopped velocity is
  // (output - originalTo) / deltaTime = 0, written directly so a zero step
  // cannot divide by zero.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    velocity = 0.0f;
  }
  return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                             float maxSpeed, float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

int Mathf::ClosestPowerOfTwo(int value) {
  if (value <= 0) return 0;
  // Larger values would need 2^31 as the next power, which does not fit in an int.
  if (value >= (1 << 30)) return 1 << 30;
  const int next = NextPowerOfTwo(value);
  const int previous = next >> 1;
  // Ties go up: 5 gives 4, but 6 gives 8.
  return (value - previous < next - value) ? previous : next;
}

float Mathf::PerlinNoise(float x, float y) { return Perlin::Noise2D(x, y); }

}  // namespace platform
