#pragma once
// One vehicle's wheels over one physics step: tyre forces, wheel spin and the
// two impulses for the body. The step is cut into substeps; in each, every
// grounded wheel advances its relaxed slips, evaluates the tyre, adds tread
// damping, keeps the force inside the friction ellipse, spins the wheel with an
// implicit treatment of the tyre's stiffness and re-evaluates the tyre at the
// new spin. A private prediction of the body's velocities lets later substeps
// see the response to earlier ones; only the accumulated impulses leave.
// Static and allocation-free; per-wheel memory lives in VEXA_WheelState.

#include <span>

#include "vexa/platform/math/vector3.h"
#include "vexa/wheels/models/VEXA_BodyState.h"
#include "vexa/wheels/models/VEXA_Tire.h"
#include "vexa/wheels/models/VEXA_WheelConstants.h"
#include "vexa/wheels/models/VEXA_WheelRecords.h"

namespace QuorvaneGames {

// One wheel's input for the step, filled by the solver.
struct VEXA_WheelStepInput {
  bool grounded = false;             // live, on ground and with a tyre direction
  platform::Vector3 contactPoint;    // m, world
  platform::Vector3 forcePoint;      // m, world, where the wheel's force acts on the body
  platform::Vector3 axis;            // unit suspension axis
  platform::Vector3 longitudinal;    // unit tyre forward on the ground
  platform::Vector3 lateral;         // unit tyre sideways on the ground
  float suspensionForce = 0.0f;      // N along the axis, ≥ 0
  float normalLoad = 0.0f;           // N pressing the tyre onto the ground, ≥ 0
  float referenceLoad = 0.0f;        // N, load of the tyre's nominal grip
  float cornerMass = 0.0f;           // kg carried by the wheel
  float radius = 0.0f;               // m
  float inertia = 0.0f;              // kg·m², spin inertia
  float driveTorque = 0.0f;          // N·m
  float brakeTorque = 0.0f;          // N·m, ≥ 0
  float muScaleLongitudinal = 0.0f;  // surface friction scale, ≥ 0
  float muScaleLateral = 0.0f;       // surface friction scale, ≥ 0
  float camberRadians = 0.0f;        // camber against the road
  float camberStiffness = 0.0f;      // camber thrust strength, 0..5
  platform::Vector3 wheelForward;    // unit, aligned wheel forward
  platform::Vector3 wheelRight;      // unit, aligned wheel spin axis
};

// One wheel's result of the step.
struct VEXA_WheelStepOutput {
  platform::Vector3 impulse;          // N·s, the wheel's total impulse on the body
  float longitudinalForce = 0.0f;     // N along `longitudinal`, substep average
  float lateralForce = 0.0f;          // N along `lateral`, substep average
  float slipRatio = 0.0f;             // final longitudinal slip state
  float slipLateral = 0.0f;           // final lateral slip state (tan of the slip angle)
  float normalizedSlip = 0.0f;        // combined slip in peak units
  float effectiveSlipLateral = 0.0f;  // lateral slip with camber thrust, last substep
  float maxInertiaRatio = 1.0f;       // largest effective ÷ true spin inertia, ≥ 1
  float coneRatio = 0.0f;             // largest use of the friction ellipse, 0..1
  bool locked = false;                // the brake held the wheel still in the last spin update
};

struct VEXA_SpinInput {
  float omega = 0.0f;                  // rad/s
  float inertia = 0.0f;                // kg·m²
  float radius = 0.0f;                 // m
  float driveTorque = 0.0f;            // N·m
  float resistCapacity = 0.0f;         // N·m of brake and resistance, ≥ 0
  float tireForce = 0.0f;              // N, longitudinal tyre force at the rim
  float implicitSlipStiffness = 0.0f;  // N per unit slip, stiffening the spin implicitly
  float slipGain = 0.0f;               // slip change per m/s of rim speed over the substep
  float substep = 0.0f;                // s
};

struct VEXA_SpinResult {
  float omega = 0.0f;                // rad/s
  float inertiaEffective = 0.0f;     // kg·m²
  float lock01 = 0.0f;               // 0 turned .. 1 held firmly
  float appliedResistTorque = 0.0f;  // N·m
  bool locked = false;
};

// A wheel's rotational update with drive, brake, resistance and tyre torques.
struct VEXA_WheelSpin : VEXA_WheelSpinConstants {
  static VEXA_SpinResult Step(const VEXA_SpinInput& input);
};

struct VEXA_WheelIntegrator : VEXA_WheelIntegratorConstants {
  // Per-wheel values of one step, rebuilt every step.
  struct WheelCache {
    bool active = false;
    float decayX = 0.0f, phiX = 0.0f, decayY = 0.0f, phiY = 0.0f;
    float gain = 0.0f;            // longitudinal relaxation gain per substep
    float patchStiffness = 0.0f;  // N per unit slip, longitudinal contact patch
    float cornerMass = 0.0f;      // kg
    float reducedMass = 0.0f;     // kg, the wheel's rim and corner in series
    float lateralDamping = 0.0f;  // N·s/m
    float muX = 0.0f, muY = 0.0f; // friction coefficients with load and surface
  };

  // Substeps for a step: the wheel's spin-against-slip frequency resolved, 2..16.
  static int ResolveSubsteps(float deltaTime, float muMax, float staticLoad, float slipStiffness, float radius,
                             float inertia, float sigmaLongitudinal);
  static float DesignFrequency(float muMax, float staticLoad, float slipStiffness, float radius, float inertia,
                               float sigmaLongitudinal);
  static float StabilityMargin(float deltaTime, int substeps, float muMax, float staticLoad, float slipStiffness,
                               float radius, float inertia, float sigmaLongitudinal);

  // One vehicle's step over the ranges of its wheels (at most 8 used).
  static void Step(const VEXA_BodyState& body, std::span<const VEXA_WheelStepInput> inputs,
                   std::span<const VEXA_TireParams> tires, std::span<VEXA_WheelState> states, float deltaTime,
                   std::span<VEXA_WheelStepOutput> outputs, int count, int substeps,
                   platform::Vector3& linearImpulse, platform::Vector3& angularImpulse);

  static float Clamp01(float v);
  // Scales (fx, fy) back onto the friction ellipse of half-axes capX, capY when outside it.
  static void ClampIntoCone(float& fx, float& fy, float capX, float capY);
  // The body's angular acceleration for a torque.
  static platform::Vector3 InverseInertia(const VEXA_BodyState& body, const platform::Vector3& torque);
  static platform::Vector3 ClampLength(const platform::Vector3& v, float max);
};

}  // namespace QuorvaneGames
