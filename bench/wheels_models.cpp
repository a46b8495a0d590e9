// Cost of the per-wheel models the solver runs every physics step: one tire
// evaluation with its slope, one suspension evaluation, one contact
// resolution over seven samples, and the substepped integrator of a car.
#include <benchmark/benchmark.h>

#include <vector>

#include "vexa/wheels/models/VEXA_Suspension.h"
#include "vexa/wheels/models/VEXA_Tire.h"
#include "vexa/wheels/models/VEXA_WheelContact.h"
#include "vexa/wheels/models/VEXA_WheelIntegrator.h"

namespace {

using namespace QuorvaneGames;

// Baking happens once, ahead of the timed loop, so the figure covers Evaluate alone.
void BM_TireEvaluate(benchmark::State& state) {
  const VEXA_TireParams tire = VEXA_Tire::Bake(VEXA_TireAuthoring::RoadCar());
  float kappa = 0.01f;
  for (auto _ : state) {
    const VEXA_TireForce f = VEXA_Tire::Evaluate(tire, kappa, 0.03f, 3200.0f, 3000.0f, 1.0f, 0.95f);
    benchmark::DoNotOptimize(f);
    // The first slip argument climbs from 0.01 in steps of 0.001 and wraps once it has passed 0.3,
    // so the loop cycles through roughly 290 inputs instead of timing one constant point.
    kappa = kappa > 0.3f ? 0.01f : kappa + 0.001f;
  }
}
BENCHMARK(BM_TireEvaluate);

void BM_SuspensionEvaluate(benchmark::State& state) {
  const VEXA_SuspensionSettings s = VEXA_SuspensionSettings::Create(0.2f, 0.4f, 50000.0f, 3500.0f, 300.0f);
  const VEXA_SuspensionDerived d = VEXA_Suspension::Derive(s, 0.02f, 9.81f);
  // One memory object serves the whole run, so each evaluation receives what the earlier ones left
  // in it.
  VEXA_SuspensionMemory memory;
  VEXA_SuspensionInput in{true, 0.08f, 0.1f, 0.1f, 9.81f, 0.02f};
  for (auto _ : state) {
    const VEXA_SuspensionForce f = VEXA_Suspension::Evaluate(s, d, in, memory);
    benchmark::DoNotOptimize(f);
    // Compression wraps to 0.01 after passing 0.19, which keeps it below the 0.2 given to Create.
    in.compression = in.compression > 0.19f ? 0.01f : in.compression + 0.001f;
  }
}
BENCHMARK(BM_SuspensionEvaluate);

void BM_ContactValidateAndResolve(benchmark::State& state) {
  const VEXA_ContactSettings settings = VEXA_ContactSettings::Create(0.35f, 0.2f);
  VEXA_WheelSettingsCache cache;
  cache.RefreshContact(settings);
  const VEXA_ContactFrame frame =
      VEXA_WheelContact::Frame({0.0f, 1.0f, 0.0f}, platform::Vector3::up(), platform::Vector3::forward(), 0.05f);
  // The three arrays are sized up front and share one index: hits[i] and validated[i] belong to
  // samples[i].
  std::vector<VEXA_ContactSample> samples(7);
  std::vector<VEXA_SampleHit> hits(7);
  std::vector<VEXA_ValidatedSample> validated(7);
  VEXA_WheelContact::BuildSamples(settings, frame, samples, 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Stands in for a downward sphere cast onto flat ground at height 0.55: t is how far the
    // sphere drops before its underside touches. An origin at height 1.0 with radius 0.1 gives t =
    // 0.35.
    const float t = samples[i].origin.y - samples[i].radius - 0.55f;
    // Samples that start at or below the ground, or cannot reach it within their distance, keep
    // their default-constructed hit.
    if (t > 0.0f && t < samples[i].distance) {
      hits[i] = {true, t, {samples[i].origin.x, 0.55f, samples[i].origin.z}, platform::Vector3::up()};
    }
  }
  VEXA_ContactMemory memory;
  const VEXA_FallbackHit fallback;
  for (auto _ : state) {
    // Validation must come first, since ResolveValidated reads the array it fills. Both are timed
    // together; frame, samples and hits stay fixed.
    VEXA_WheelContact::ValidateSamples(settings, cache, frame, samples, hits, validated, 0);
    const VEXA_ContactResult r =
        VEXA_WheelContact::ResolveValidated(settings, cache, frame, validated, hits, 0, 0.02f, memory, fallback);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ContactValidateAndResolve);

// One four-wheel car rolling at 20 m/s under drive, per physics step.
void BM_IntegratorStepFourWheels(benchmark::State& state) {
  // The substep count comes from the Arg values at the registration, so each value is reported as
  // its own run.
  const int substeps = static_cast<int>(state.range(0));
  VEXA_BodyState body;
  body.mass = 1200.0f;
  body.inertiaTensor = {1500.0f, 1700.0f, 500.0f};
  body.gravity = {0.0f, -9.81f, 0.0f};
  body.velocity = {0.0f, 0.0f, 20.0f};
  std::vector<VEXA_WheelStepInput> inputs(4);
  std::vector<VEXA_TireParams> tires(4, VEXA_Tire::Bake(VEXA_TireAuthoring::RoadCar()));
  std::vector<VEXA_WheelState> states(4);
  std::vector<VEXA_WheelStepOutput> outputs(4);
  const float x[] = {-0.8f, 0.8f, -0.8f, 0.8f};
  const float z[] = {1.3f, 1.3f, -1.3f, -1.3f};
  for (std::size_t i = 0; i < 4; ++i) {
    VEXA_WheelStepInput& in = inputs[i];
    in.grounded = true;
    in.contactPoint = {x[i], -0.5f, z[i]};
    in.forcePoint = {x[i], -0.4f, z[i]};
    in.axis = platform::Vector3::up();
    in.longitudinal = platform::Vector3::forward();
    in.lateral = platform::Vector3::right();
    // 2943 N is a quarter of the car's weight: 1200 kg / 4 = 300 kg, times 9.81.
    in.suspensionForce = in.normalLoad = in.referenceLoad = 2943.0f;
    in.cornerMass = 300.0f;
    in.radius = 0.33f;
    in.inertia = 1.2f;
    // Wheels 2 and 3 sit at z = -1.3, so only the rear pair is driven.
    in.driveTorque = i >= 2 ? 400.0f : 0.0f;
    in.muScaleLongitudinal = in.muScaleLateral = 1.0f;
    // Spin matches the body's 20 m/s at the 0.33 m radius, about 60.6 rad/s, so the wheels start
    // out rolling without slip.
    states[i].omega = 20.0f / 0.33f;
  }
  platform::Vector3 linear, angular;
  for (auto _ : state) {
    // The wheel states carry over from one iteration to the next, so later iterations do not
    // restart from the rolling state set above.
    VEXA_WheelIntegrator::Step(body, inputs, tires, states, 0.02f, outputs, 4, substeps, linear, angular);
    benchmark::DoNotOptimize(linear);
  }
}
BENCHMARK(BM_IntegratorStepFourWheels)->Arg(2)->Arg(6)->Arg(16);

}  // namespace
