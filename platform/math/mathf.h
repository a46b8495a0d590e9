#pragma once
// Mathf: scalar helpers in single precision. Angles are degrees except in the
// trigonometric functions, which take and return radians. Every helper stays
// finite for finite inputs: none divides by zero or takes the root of a
// negative number on its own account.

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

struct Mathf {
  static constexpr float PI = 3.14159274f;
  static constexpr float Deg2Rad = PI * 2.0f / 360.0f;
  static constexpr float Rad2Deg = 1.0f / Deg2Rad;
  // The smallest positive float (a denormal), as game code expects.
  static constexpr float Epsilon = 1.401298E-45f;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

  // Clamps into [min, max], testing min first (so with min > max a value
  // below min reads min and any other value above max reads max).
  static constexpr float Clamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
  }
  static constexpr int Clamp(int value, int min, int max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
  }
  static constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

  static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
  static constexpr float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
  }
  static float MoveTowards(float current, float target, float maxDelta);
  // Like MoveTowards, taking the short way round the circle (degrees).
  static float MoveTowardsAngle(float current, float target, float maxDelta);
  // Shortest signed difference target - current in degrees, in (-180, 180].
  static float DeltaAngle(float current, float target);
  static float LerpAngle(float a, float b, float t);
  // t wrapped into [0, length] (length itself only by rounding); 0 when length is 0.
  static float Repeat(float t, float length);
  // t bouncing between 0 and length.
  static float PingPong(float t, float length);
  // Hermite ease between from and to with t clamped to [0, 1].
  static float SmoothStep(float from, float to, float t);
  static bool Approximately(float a, float b);

  // Critically damped spring towards target. velocity is the caller's state
  // (units per second); the result never passes the target.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                          float maxSpeed, float deltaTime);
  static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                               float maxSpeed, float deltaTime);

  static constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
  static constexpr float Abs(float f) { return f < 0.0f ? -f : f; }
  static constexpr int Abs(int v) { return v < 0 ? -v : v; }
  static constexpr float Min(float a, float b) { return a < b ? a : b; }
  static constexpr float Max(float a, float b) { return a > b ? a : b; }
  static constexpr int Min(int a, int b) { return a < b ? a : b; }
  static constexpr int Max(int a, int b) { return a > b ? a : b; }

  // Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
  static float Round(float f) { return std::nearbyint(f); }
  static float Floor(float f) { return std::floor(f); }
  static float Ceil(float f) { return std::ceil(f); }
  // Integer forms saturate at the int range instead of overflowing.
  static int RoundToInt(float f) { return SaturateToInt(std::nearbyint(f)); }
  static int FloorToInt(float f) { return SaturateToInt(std::floor(f)); }
  static int CeilToInt(float f) { return SaturateToInt(std::ceil(f)); }

  static float Sqrt(float f) { return std::sqrt(f); }
  static float Pow(float f, float p) { return std::pow(f, p); }
  static float Exp(float p) { return std::exp(p); }
  static float Log(float f) { return std::log(f); }
  static float Log(float f, float base) { return std::log(f) / std::log(base); }
  static float Log10(float f) { return std::log10(f); }

  static float Sin(float radians) { return std::sin(radians); }
  static float Cos(float radians) { return std::cos(radians); }
  static float Tan(float radians) { return std::tan(radians); }
  // Arguments are clamped to [-1, 1], so a cosine a rounding step above 1
  // gives 0 instead of NaN.
  static float Asin(float f) { return std::asin(Clamp(f, -1.0f, 1.0f)); }
  static float Acos(float f) { return std::acos(Clamp(f, -1.0f, 1.0f)); }
  static float Atan(float f) { return std::atan(f); }
  static float Atan2(float y, float x) { return std::atan2(y, x); }

  // True for 1, 2, 4, ...; false for 0 and negative values.
  static constexpr bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }
  // The smallest power of two >= value (0 for values <= 0).
  static constexpr int NextPowerOfTwo(int value) {
    if (value <= 0) return 0;
    std::uint32_t v = static_cast<std::uint32_t>(value) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1u);
  }
  static int ClosestPowerOfTwo(int value);

  // 2D gradient noise in [0, 1]; the same (x, y) always gives the same value.
  static float PerlinNoise(float x, float y);

  // The integer part of f, saturated at the int range; NaN gives 0. For any
  // float that comes from outside (a file, a path parameter) and becomes a count
  // or an index: a plain cast of one out of range is undefined.
  static int SaturateToInt(float f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
  }
};

}  // namespace platform
