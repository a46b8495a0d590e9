#pragma once
// The tire: one Magic Formula curve y = D·sin(C·atan(B·x − E·(B·x − atan(B·x))))
// per axis, baked once per wheel conversion from the authored peak grip, peak
// slip, slide grip and sharpness; combined slip through the normalised slip
// magnitude, grip falling with load, and rolling resistance growing with speed².
// Static, stateless and allocation-free; the bake runs in double precision, the
// evaluation in single precision. Every evaluation of the curve, one tyre's or
// four's, runs through one four-wide kernel compiled for the x86-64 baseline
// (SSE2), so a tyre's forces are the same bits on every x86-64 machine and
// whatever tyres share its evaluation.

#include "vexa/wheels/models/VEXA_WheelConstants.h"
#include "vexa/wheels/models/VEXA_WheelRecords.h"

namespace QuorvaneGames {

// One baked curve.
struct VEXA_TireAxis {
  float peakGrip = 0.0f;  // D before load and surface scaling, ≥ 0
  float peakSlip = 0.0f;  // slip at the peak (slip ratio, or tan of the slip angle), > 0
  float B = 0.0f;         // stiffness factor
  float C = 0.0f;         // shape factor, 1..2
  float E = 0.0f;         // curvature factor, −3..0.61
};

// One baked tire.
struct VEXA_TireParams {
  VEXA_TireAxis longitudinal;
  VEXA_TireAxis lateral;
  float loadSensitivity = 0.0f;         // 0..0.35
  float sigmaLongitudinal = 0.0f;       // m, longitudinal relaxation length ≥ 0.02
  float sigmaLateral = 0.0f;            // m, lateral relaxation length ≥ 0.02
  float treadDampingRatio = 0.0f;       // 0..1.4
  float rollingResistance = 0.0f;       // coefficient at zero speed, ≥ 0
  float rollingResistanceSpeed = 0.0f;  // s²/m², ≥ 0
  float breakawayResistance = 0.0f;     // 0..0.3
};

// Tire forces of one evaluation.
struct VEXA_TireForce {
  float longitudinal = 0.0f;       // N
  float lateral = 0.0f;            // N
  float longitudinalSlope = 0.0f;  // dFx/dκ, N per unit slip ratio
  float normalizedSlip = 0.0f;     // combined slip in peak units
};

// Four tyres' inputs for one evaluation, one tyre per lane. A lane without
// params is unused and reads zero forces.
struct VEXA_TireLanes {
  static constexpr int Width = 4;
  const VEXA_TireParams* params[Width] = {};
  float slipRatio[Width] = {};
  float slipLateral[Width] = {};
  float fz[Width] = {};
  float referenceLoad[Width] = {};
  float muScaleLongitudinal[Width] = {};
  float muScaleLateral[Width] = {};
};

struct VEXA_Tire : VEXA_TireConstants {
  static VEXA_TireParams Bake(const VEXA_TireAuthoring& authoring);
  static VEXA_TireAxis BakeAxis(float peakGrip, double peakSlip, float slideGrip, float sharpness);

  // Normalised curve value at slip s (−1..1) and its derivative with respect to s.
  static float Curve(float s, const VEXA_TireAxis& axis);
  static float CurveSlope(float s, const VEXA_TireAxis& axis);
  // Grip factor of the load: 1 at the reference load, below 1 above it.
  static float LoadFactor(float fz, float referenceLoad, float loadSensitivity);

  // Forces at slip ratio κ and lateral slip α (tan of the slip angle) under load fz.
  static VEXA_TireForce Evaluate(const VEXA_TireParams& params, float slipRatio, float slipLateral, float fz,
                                 float referenceLoad, float muScaleLongitudinal, float muScaleLateral);
  // The same forces without the slope (longitudinalSlope is 0).
  static VEXA_TireForce EvaluateForces(const VEXA_TireParams& params, float slipRatio, float slipLateral, float fz,
                                       float referenceLoad, float muScaleLongitudinal, float muScaleLateral);
  // Four tyres at once: each lane gets the bits Evaluate (or EvaluateForces)
  // gives that tyre alone, whatever the other lanes hold.
  static void Evaluate(const VEXA_TireLanes& lanes, VEXA_TireForce (&forces)[VEXA_TireLanes::Width]);
  static void EvaluateForces(const VEXA_TireLanes& lanes, VEXA_TireForce (&forces)[VEXA_TireLanes::Width]);

  // Slope at zero slip per unit load: B × C × peakGrip.
  static float SlipStiffness(const VEXA_TireAxis& axis);
  static float RollingResistanceCoefficient(const VEXA_TireParams& params, float speed);

  static double Finite(double value, double fallback);
  static double Clamp(double v, double lo, double hi);
};

// Relaxed slip states: each follows ds/dt = (v_slip − |v_x|·s) ÷ σ, advanced
// exactly over a substep with constant velocities.
struct VEXA_TireRelaxation : VEXA_TireRelaxationConstants {
  static void Coefficients(float absLongitudinalSpeed, float substep, float sigma, float& decay, float& phi);
  static float Gain(float substep, float sigma, float phi);
  static float Step(float state, float decay, float phi, float substep, float sigma, float slipVelocity);
  // Limited to ±4; 0 when not a number.
  static float ClampState(float state);
  // At walking speed the stored slip cannot exceed the larger of the curve's
  // linear range and the kinematic slip.
  static float LimitStoredSlip(float state, float absVx, float absVy, float B, float C);
  // Tread damping, full at standstill and fading out with rolling speed.
  static float TreadDampingRatio(float authoredRatio, float absVx, float sigma, float stiffness, float mass);
  // An airborne tire's stored slip decaying with a 0.19 s time constant.
  static float Bleed(float state, float deltaTime);
};

}  // namespace QuorvaneGames
