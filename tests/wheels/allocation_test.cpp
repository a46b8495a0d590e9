// The wheel models run for every wheel of every vehicle in each physics step:
// none of them may touch the heap.
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/app/allocation.h"
#include "vexa/wheels/VEXA_Wheels.h"

namespace QuorvaneGames {
namespace {

using platform::Vector3;

// Runs the wheel pipeline for four wheels over 20 steps and expects the heap allocation count to
// stay at zero. Each wheel goes from contact frame through samples, hits, validation and contact
// resolving to suspension force and alignment, and the results fill its step input. The integrator
// then steps all four inputs together. Buffers and baked tire data are made before counting
// starts, and a ground plane at y = 0 is worked out by hand, so no physics scene is needed.
TEST(WheelModels, PerStepWorkAllocatesNothing) {
  // Buffers sized once, as the solver world does.
  const VEXA_ContactSettings contact = VEXA_ContactSettings::Create(0.33f, 0.2f);
  VEXA_WheelSettingsCache cache;
  cache.RefreshContact(contact);
  // Entry i of samples, hits and validated belongs to the same probe. The buffers hold one wheel
  // at a time, so every wheel starts at index 0 and overwrites the previous one.
  std::vector<VEXA_ContactSample> samples(7);
  std::vector<VEXA_SampleHit> hits(7);
  std::vector<VEXA_ValidatedSample> validated(7);
  const VEXA_SuspensionSettings suspension = VEXA_SuspensionSettings::Create(0.2f, 0.4f, 50000.0f, 3500.0f, 300.0f);
  const VEXA_TireParams tire = VEXA_Tire::Bake(VEXA_TireAuthoring::RoadCar());
  std::vector<VEXA_WheelStepInput> inputs(4);
  std::vector<VEXA_TireParams> tires(4, tire);
  // Kept outside the step loop so that contact and suspension state carry over from step to step.
  std::vector<VEXA_WheelState> states(4);
  std::vector<VEXA_WheelStepOutput> outputs(4);
  VEXA_BodyState body;
  body.mass = 1200.0f;
  body.inertiaTensor = {1500.0f, 1700.0f, 500.0f};
  body.gravity = {0.0f, -9.81f, 0.0f};
  body.velocity = {0.0f, 0.0f, 15.0f};
  VEXA_WheelAlignmentInput alignment;
  alignment.enabled = true;
  alignment.camberDeg = -1.5f;
  alignment.toeDeg = 0.2f;

  // Counting starts here; moving the vectors or the tire bake below this line would count their
  // allocations.
  platform::AllocationScope scope;
  for (int step = 0; step < 20; ++step) {
    const VEXA_SuspensionDerived derived = VEXA_Suspension::Derive(suspension, 0.02f, 9.81f);
    for (std::size_t w = 0; w < 4; ++w) {
      // Even wheels are left and odd ones right, with 0 and 1 in front; toe takes side -1 or 1 to
      // match.
      const VEXA_ContactFrame frame = VEXA_WheelContact::Frame(
          {w % 2 == 0 ? -0.8f : 0.8f, 0.5f, w < 2 ? 1.3f : -1.3f}, Vector3::up(), Vector3::forward(),
          VEXA_WheelAlignment::ToeSteer(0.05f, alignment.toeDeg, w % 2 == 0 ? -1.0f : 1.0f));
      VEXA_WheelContact::BuildSamples(contact, frame, samples, 0);
      for (std::size_t i = 0; i < 7; ++i) {
        // Drop until the sphere touches y = 0: an origin at 0.6 with radius 0.33 gives 0.27. A
        // sphere already touching the plane gives t <= 0 and counts as no hit.
        const float t = samples[i].origin.y - samples[i].radius;
        hits[i] = {t > 0.0f && t < samples[i].distance, t, {samples[i].origin.x, 0.0f, samples[i].origin.z},
                   Vector3::up()};
      }
      VEXA_WheelContact::ValidateSamples(contact, cache, frame, samples, hits, validated, 0);
      VEXA_ContactResult c = VEXA_WheelContact::ResolveValidated(contact, cache, frame, validated, hits, 0, 0.02f,
                                                                 states[w].contact, VEXA_FallbackHit{});
      VEXA_SuspensionInput in{c.grounded, c.compression, 0.0f, 0.0f, 9.81f, 0.02f};
      const VEXA_SuspensionForce f = VEXA_Suspension::Evaluate(suspension, derived, in, states[w].suspension);
      Vector3 wheelForward, wheelRight;
      const float camber = VEXA_WheelAlignment::ApplyContact(alignment, c, frame.axis, Vector3::forward(), 0.05f,
                                                             0.08f, wheelForward, wheelRight);
      VEXA_WheelStepInput& wi = inputs[w];
      wi.grounded = c.grounded && c.tireCapable;
      wi.contactPoint = c.point;
      wi.forcePoint = c.point + frame.axis * 0.1f;
      wi.axis = frame.axis;
      wi.longitudinal = c.longitudinal;
      wi.lateral = c.lateral;
      wi.suspensionForce = f.total;
      wi.normalLoad = f.total * c.cosTheta;
      // A quarter of the car's weight: 1200 kg / 4 = 300 kg, times 9.81 is 2943 N.
      wi.referenceLoad = 2943.0f;
      wi.cornerMass = 300.0f;
      wi.radius = 0.33f;
      wi.inertia = 1.2f;
      wi.driveTorque = 300.0f;
      wi.muScaleLongitudinal = wi.muScaleLateral = 1.0f;
      wi.camberRadians = camber;
      wi.camberStiffness = 1.0f;
    }
    Vector3 linear, angular;
    // Load, radius and inertia repeat the values in the wheel inputs and must change with them.
    const int substeps = VEXA_WheelIntegrator::ResolveSubsteps(0.02f, 1.0f, 2943.0f, 32.0f, 0.33f, 1.2f, 0.25f);
    VEXA_WheelIntegrator::Step(body, inputs, tires, states, 0.02f, outputs, 4, substeps, linear, angular);
  }
  // Read before the assertions, so nothing they allocate can enter the count.
  const std::uint64_t allocations = scope.count();
  EXPECT_EQ(allocations, 0u);
  EXPECT_TRUE(outputs[0].longitudinalForce != 0.0f);  // the loop did real work
}

}  // namespace
}  // namespace QuorvaneGames
