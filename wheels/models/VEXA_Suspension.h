#pragma once
// The suspension of one wheel: a spring about its rest position plus a preload
// carrying the wheel's share of the body weight, a damper with bump and rebound
// rates blended by compression speed, and end stops at both ends of the travel.
// Every rate is limited so the solver's explicit step stays stable. Also the
// vehicle-level computations it needs: how the body mass is shared among the wheels,
// the body's smallest roll/pitch effective mass, and the anti-roll coupling.
// All operations are static, stateless and allocation-free.

#include <cstdint>
#include <span>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/wheels/models/VEXA_WheelConstants.h"
#include "vexa/wheels/models/VEXA_WheelRecords.h"

namespace QuorvaneGames {

// One wheel's suspension.
struct VEXA_SuspensionSettings {
  float travel = 0.0f;                      // m, > 0
  float targetPosition = 0.0f;              // rest compression, fraction of travel 0..1
  float spring = 0.0f;                      // N/m, ≥ 0
  float damper = 0.0f;                      // N·s/m, ≥ 0
  float springProgression = 0.0f;           // rate increase at full compression (cubic term), ≥ 0
  float damperReboundRatio = 0.0f;          // rebound ÷ bump rate, ≥ 1
  float damperBlendVelocity = 0.0f;         // m/s over which rebound blends into bump rate
  float damperRoadBlend = 0.0f;             // share of the filtered road rate in the damper velocity, 0..1
  float bumpStopZone = 0.0f;                // m at the compressed end, 0 off
  float bumpStopRateMultiplier = 0.0f;      // bump-stop stiffness ÷ spring rate
  float bumpStopDampingMultiplier = 0.0f;   // bump-stop damping ÷ damper rate
  float bumpStopExponent = 0.0f;            // force exponent over the zone, ≥ 1
  float bumpStopMaxG = 0.0f;                // stop force cap in sprung weights
  float droopStopZone = 0.0f;               // m at the extended end, 0 off
  float droopStopRateMultiplier = 0.0f;     // droop-stop stiffness ÷ spring rate
  float droopStopDampingMultiplier = 0.0f;  // droop-stop damping ÷ damper rate
  float sprungMass = 0.0f;                  // kg carried by this wheel
  float angularMass = 0.0f;                 // kg, the body's angular effective mass, 0 none
  float rollStiffnessExtra = 0.0f;          // N/m of the angular mode (twice the axle's anti-roll)

  static VEXA_SuspensionSettings Create(float travel, float targetPosition, float spring, float damper,
                                        float sprungMass);
};

// Rates derived for one step length and gravity.
struct VEXA_SuspensionDerived {
  float bumpZone = 0.0f;          // m
  float droopZone = 0.0f;         // m
  float bumpStiffness = 0.0f;     // N/m
  float bumpDamping = 0.0f;       // N·s/m
  float droopStiffness = 0.0f;    // N/m
  float droopDamping = 0.0f;      // N·s/m
  float stopForceCap = 0.0f;      // N
  float stabilityBudget = 0.0f;   // 3 − the explicit step's use of it; ≤ 0 unstable
  bool bumpZoneClamped = false;   // diagnostics from here on
  bool droopZoneClamped = false;
  bool stopRatesClamped = false;
  bool authoredRatesUnstable = false;
  float damperScale = 1.0f;       // ≤ 1, damper share kept for stability (read by the evaluation)
  std::uint8_t damperClamped = 0; // 1 when damperScale < 1
};

// Per wheel and step, formed by the solver.
struct VEXA_SuspensionInput {
  bool grounded = false;
  float compression = 0.0f;        // m, 0 fully extended
  float bodyRate = 0.0f;           // m/s compression rate of the body's motion at the contact
  float axisRate = 0.0f;           // m/s body motion along the axis as a compression rate (sign check)
  float gravityAlongAxis = 0.0f;   // m/s² pushing the wheel into compression
  float deltaTime = 0.0f;          // s
};

// Axial forces of one wheel in one step, N along the axis, positive pushing the body up.
struct VEXA_SuspensionForce {
  float total = 0.0f;
  float spring = 0.0f;
  float preload = 0.0f;
  float damper = 0.0f;
  float bumpStop = 0.0f;
  float droopStop = 0.0f;
  float compressionRate = 0.0f;  // m/s, the damper velocity
};

// How the body's mass is shared among its wheels.
struct VEXA_SprungMass : VEXA_SprungMassConstants {
  // Per-wheel sprung masses that sum to totalMass and balance about the centre of
  // mass; stations are anchors relative to it (x sideways, z forward). False
  // (with equal shares, or untouched on bad arguments) when it had to fall back.
  static bool Solve(const float* stationsX, const float* stationsZ, int count, float totalMass, float* result);
};

struct VEXA_Suspension : VEXA_SuspensionConstants {
  static VEXA_SuspensionDerived Derive(const VEXA_SuspensionSettings& settings, float deltaTime, float gravity);
  static VEXA_SuspensionForce Evaluate(const VEXA_SuspensionSettings& settings, const VEXA_SuspensionDerived& derived,
                                       const VEXA_SuspensionInput& input, VEXA_SuspensionMemory& memory);
  // The axle's two axial forces after the anti-roll bar; the bar never moves more
  // load than the less loaded wheel carries and an airborne wheel carries none.
  static void ApplyAntiRoll(float stiffness, float compressionLeft, float compressionRight, float preLeft,
                            float preRight, bool groundedLeft, bool groundedRight, float& left, float& right,
                            float& barForce);
  // The smallest angular effective mass of roll and pitch for these stations, or 0.
  static float AngularEffectiveMass(const platform::Vector3& inertia, const platform::Quaternion& inertiaRotation,
                                    std::span<const float> stationsX, std::span<const float> stationsZ);
  // Tightens derived.damperScale so one oscillation mode stays stable.
  static void LimitModeDamper(float mass, float stiffness, float cRebound, float deltaTime,
                              VEXA_SuspensionDerived& derived);

  // Finite and ≥ 0.000001, excluding 0.000001 itself.
  static bool PositiveFinite(float value);
  static float Clamp01(float v);
  static float Clamp(float v, float lo, float hi);
};

}  // namespace QuorvaneGames
