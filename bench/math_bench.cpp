// Costs of the maths that runs per wheel and per step.
#include <benchmark/benchmark.h>

#include "vexa/platform/math/math.h"

namespace {
using namespace platform;

// The twelve keys sit at t = 0 to 11 with values 0, 1, 4, 2, 2, 4, 1, 0, 1, 4, 2, 2, and t sweeps
// across them in steps of 0.013, so the timing covers every segment of the curve.
void BM_CurveEvaluate(benchmark::State& state) {
  AnimationCurve curve;
  for (int i = 0; i < 12; ++i) curve.AddKey(static_cast<float>(i), static_cast<float>(i * i % 7));
  float t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.Evaluate(t));
    t += 0.013f;
    if (t > 11.0f) t = 0.0f;
  }
}
BENCHMARK(BM_CurveEvaluate);

void BM_QuaternionRotateVector(benchmark::State& state) {
  const Quaternion q = Quaternion::Euler(10, 20, 30);
  Vector3 v(1, 2, 3);
  for (auto _ : state) {
    // Each result is the next input, so the rotations form a dependent chain. A rotation keeps
    // length, so v stays near 3.74 long apart from rounding.
    v = q * v;
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_QuaternionRotateVector);

void BM_QuaternionSlerp(benchmark::State& state) {
  const Quaternion a = Quaternion::Euler(10, 20, 30);
  const Quaternion b = Quaternion::Euler(80, -40, 5);
  float t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Quaternion::Slerp(a, b, t));
    // The test comes before the step, so one call per sweep gets a t just above 1.
    t = t > 1.0f ? 0.0f : t + 0.01f;
  }
}
BENCHMARK(BM_QuaternionSlerp);

void BM_SmoothDamp(benchmark::State& state) {
  float value = 0.0f;
  float velocity = 0.0f;
  for (auto _ : state) {
    value = Mathf::SmoothDamp(value, 1000.0f, velocity, 0.35f, Mathf::Infinity, 0.02f);
    // Restarting short of the target keeps the value moving. The velocity is kept, so the next
    // climb starts with the speed left over.
    if (value > 999.0f) value = 0.0f;
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_SmoothDamp);

void BM_PerlinNoise(benchmark::State& state) {
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Mathf::PerlinNoise(x, 0.37f * x));
    x += 0.071f;
  }
}
BENCHMARK(BM_PerlinNoise);

}  // namespace
