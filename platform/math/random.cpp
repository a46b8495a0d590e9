#include "vexa/platform/math/random.h"

#include <cmath>

#include "vexa/platform/math/mathf.h"

namespace platform {

void RandomSource::InitState(int seed) {
  // Each word follows from the previous by the Mersenne-Twister seeding step.
  state_.s0 = static_cast<std::uint32_t>(seed);
  state_.s1 = state_.s0 * 1812433253u + 1u;
  state_.s2 = state_.s1 * 1812433253u + 1u;
  state_.s3 = state_.s2 * 1812433253u + 1u;
}

void RandomSource::SetState(const State& state) {
  state_ = state;
  // An all-zero state would only ever produce zeros.
  if (state_.s0 == 0 && state_.s1 == 0 && state_.s2 == 0 && state_.s3 == 0) InitState(0);
}

std::uint32_t RandomSource::NextUInt() {
  const std::uint32_t t = state_.s0 ^ (state_.s0 << 11);
  state_.s0 = state_.s1;
  state_.s1 = state_.s2;
  state_.s2 = state_.s3;
  state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
  return state_.s3;
}

float RandomSource::value() {
  // 23 random bits over 2^23 - 1, so both 0 and 1 can come out.
  return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f;
}

int RandomSource::Range(int min, int max) {
  if (max <= min) return min;
  const std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
  return static_cast<int>(static_cast<std::int64_t>(min) + NextUInt() % span);
}

float RandomSource::Range(float min, float max) {
  // Weighted form: exact at both ends and no overflow for far-apart bounds.
  const float t = value();
  const float v = min * (1.0f - t) + max * t;
  return min <= max ? Mathf::Clamp(v, min, max) : Mathf::Clamp(v, max, min);
}

Vector3 RandomSource::onUnitSphere() {
  const float z = Range(-1.0f, 1.0f);
  const float angle = Range(0.0f, 2.0f * Mathf::PI);
  const float radius = std::sqrt(Mathf::Max(0.0f, 1.0f - z * z));
  return {radius * std::cos(angle), radius * std::sin(angle), z};
}

Vector3 RandomSource::insideUnitSphere() {
  const Vector3 direction = onUnitSphere();
  return direction * std::cbrt(value());
}

Vector2 RandomSource::insideUnitCircle() {
  const float angle = Range(0.0f, 2.0f * Mathf::PI);
  const float radius = std::sqrt(value());
  return {radius * std::cos(angle), radius * std::sin(angle)};
}

Quaternion RandomSource::rotation() {
  // Shoemake's uniform rotation from three uniform numbers.
  const float u1 = value();
  const float a = 2.0f * Mathf::PI * value();
  const float b = 2.0f * Mathf::PI * value();
  const float r1 = std::sqrt(Mathf::Max(0.0f, 1.0f - u1));
  const float r2 = std::sqrt(u1);
  return Quaternion(r1 * std::sin(a), r1 * std::cos(a), r2 * std::sin(b), r2 * std::cos(b)).normalized();
}

RandomSource& Random::Shared() {
  static RandomSource shared(0);
  return shared;
}

}  // namespace platform
