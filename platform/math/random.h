#pragma once
// Random numbers: RandomSource is a seedable xorshift128 generator with its
// own state, so each user can own a repeatable stream; the same seed always
// gives the same sequence. Random is the process-wide facade over one shared
// source (main thread only), reseeded with Random::InitState.

#include <cstdint>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"

namespace platform {

class RandomSource {
 public:
  // The generator's whole state; copy it out and back in to replay a stream.
  struct State {
    std::uint32_t s0 = 0;
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
    std::uint32_t s3 = 0;
    friend bool operator==(const State&, const State&) = default;
  };

  RandomSource() : RandomSource(0) {}
  explicit RandomSource(int seed) { InitState(seed); }

  void InitState(int seed);
  State state() const { return state_; }
  void SetState(const State& state);

  // Next raw 32-bit output.
  std::uint32_t NextUInt();
  // Uniform in [0, 1], both ends included.
  float value();
  // Uniform in [min, max) for integers; min when max <= min.
  int Range(int min, int max);
  // Uniform in [min, max], both ends included (also for min > max).
  float Range(float min, float max);
  Vector3 insideUnitSphere();
  Vector2 insideUnitCircle();
  Vector3 onUnitSphere();
  // A uniformly distributed rotation.
  Quaternion rotation();

 private:
  State state_;
};

struct Random {
  static RandomSource& Shared();
  static void InitState(int seed) { Shared().InitState(seed); }
  static RandomSource::State state() { return Shared().state(); }
  static void SetState(const RandomSource::State& s) { Shared().SetState(s); }
  static float value() { return Shared().value(); }
  static int Range(int min, int max) { return Shared().Range(min, max); }
  static float Range(float min, float max) { return Shared().Range(min, max); }
  static Vector3 insideUnitSphere() { return Shared().insideUnitSphere(); }
  static Vector2 insideUnitCircle() { return Shared().insideUnitCircle(); }
  static Vector3 onUnitSphere() { return Shared().onUnitSphere(); }
  static Quaternion rotation() { return Shared().rotation(); }
};

}  // namespace platform
