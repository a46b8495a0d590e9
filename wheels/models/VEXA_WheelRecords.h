#pragma once
// The plain value records that cross between a wheel component and the wheel
// solver: authored geometry and friction curves, authored suspension, contact
// and tire data, the solver's per-wheel state and constants and the probe
// cache. All records copy by value.

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/wheels/models/VEXA_WheelConstants.h"

namespace QuorvaneGames {

struct VEXA_ContactSettings;

// One friction curve of the older friction model, kept for calibration and conversion.
struct VEXA_WheelFriction {
  float extremumSlip = 0.0f;    // slip at peak grip, ≥ 0
  float extremumValue = 0.0f;   // peak grip multiplier, ≥ 0
  float asymptoteSlip = 0.0f;   // slip at sliding grip, ≥ 0
  float asymptoteValue = 0.0f;  // sliding grip multiplier, ≥ 0
  float stiffness = 0.0f;       // curve stiffness; the working copy carries the surface grip, ≥ 0

  // Field-by-field copies into and out of any curve record with these five fields.
  template <class Curve = VEXA_WheelFriction>
  Curve ToCurve() const {
    Curve c{};
    c.extremumSlip = extremumSlip;
    c.extremumValue = extremumValue;
    c.asymptoteSlip = asymptoteSlip;
    c.asymptoteValue = asymptoteValue;
    c.stiffness = stiffness;
    return c;
  }
  template <class Curve>
  static VEXA_WheelFriction FromCurve(const Curve& c) {
    return VEXA_WheelFriction{c.extremumSlip, c.extremumValue, c.asymptoteSlip, c.asymptoteValue, c.stiffness};
  }

  friend bool operator==(const VEXA_WheelFriction&, const VEXA_WheelFriction&) = default;
};

// Geometry, suspension and friction of one wheel, in the wheel's local units.
struct VEXA_WheelSettings {
  float radius = 0.0f;                       // m (local), > 0
  float mass = 0.0f;                         // kg, > 0
  platform::Vector3 center;                  // m, wheel centre relative to the component's transform
  float suspensionDistance = 0.0f;           // m (local), travel ≥ 0
  float spring = 0.0f;                       // N/m, ≥ 0
  float damper = 0.0f;                       // N·s/m, ≥ 0
  float targetPosition = 0.0f;               // rest position, fraction of travel 0..1
  float forceAppPointDistance = 0.0f;        // m above the resting wheel bottom
  float wheelDampingRate = 0.0f;             // older spin damping; unused by the solver
  float steerAngle = 0.0f;                   // degrees, initial steer
  VEXA_WheelFriction forwardFriction;        // longitudinal calibration
  VEXA_WheelFriction sidewaysFriction;       // lateral calibration

  static VEXA_WheelSettings Default();

  friend bool operator==(const VEXA_WheelSettings&, const VEXA_WheelSettings&) = default;
};

// The tire as authored; the ranges bound the editing controls, baking applies its own clamps.
struct VEXA_TireAuthoring {
  float peakGripLongitudinal = 0.0f;         // peak Fx ÷ load at the reference load, 0..3
  float peakGripLateral = 0.0f;              // peak Fy ÷ load at the reference load, 0..3
  float peakSlipRatio = 0.0f;                // slip ratio at the longitudinal peak, 0.02..0.60
  float peakSlipAngleDeg = 0.0f;             // degrees at the lateral peak, 2..30
  float slideGripLongitudinal = 0.0f;        // share of the peak left in a slide, 0.25..0.99
  float slideGripLateral = 0.0f;             // share of the peak left in a slide, 0.25..0.99
  float sharpnessLongitudinal = 0.0f;        // peak sharpness, 0 round .. 0.95
  float sharpnessLateral = 0.0f;             // peak sharpness, 0 round .. 0.95
  float loadSensitivity = 0.0f;              // grip loss with load, 0..0.35
  float relaxationLengthLateral = 0.0f;      // m, 0.02..1.5
  float relaxationRatioLongitudinal = 0.0f;  // longitudinal ÷ lateral length, 0.25..1
  float treadDampingRatio = 0.0f;            // contact-patch damping ratio at standstill, 0..1.4
  float rollingResistance = 0.0f;            // coefficient at zero speed, 0..0.15
  float breakawayResistance = 0.0f;          // load-scaled hold of a stopped tire, 0 off .. 0.3
  float rollingResistanceSpeed = 0.0f;       // s²/m², increase with speed², 0..0.00005

  static VEXA_TireAuthoring RoadCar();

  friend bool operator==(const VEXA_TireAuthoring&, const VEXA_TireAuthoring&) = default;
};

// The friction-curve values a tire was last derived from.
struct VEXA_TireSource {
  float fwdExtremumSlip = 0.0f;
  float fwdExtremumValue = 0.0f;
  float fwdAsymptoteSlip = 0.0f;
  float fwdAsymptoteValue = 0.0f;
  float sideExtremumSlip = 0.0f;
  float sideExtremumValue = 0.0f;
  float sideAsymptoteSlip = 0.0f;
  float sideAsymptoteValue = 0.0f;

  friend bool operator==(const VEXA_TireSource&, const VEXA_TireSource&) = default;
};

// Suspension, contact and tire data for the solver.
struct VEXA_WheelData {
  float springProgression = 0.0f;    // spring-rate increase at full compression, 0 linear .. 3
  float damperReboundRatio = 0.0f;   // rebound ÷ bump damping, 1..4
  float bumpStopZone = 0.0f;         // m (world), 0 off .. 0.10
  float droopStopZone = 0.0f;        // m (world), 0 off .. 0.08
  float sprungMassOverride = 0.0f;   // kg, 0 automatic, > 0 used as is
  float contactPatchWidth = 0.0f;    // m (world), 0.08..0.45
  float maxStepHeight = 0.0f;        // m (world), 0.02..0.5
  VEXA_TireAuthoring tire;           // tire values
  VEXA_TireSource tireSource;        // the curves `tire` was derived from

  friend bool operator==(const VEXA_WheelData&, const VEXA_WheelData&) = default;
};

// Per-wheel suspension memory.
struct VEXA_SuspensionMemory {
  float lastCompression = 0.0f;  // m
  float roadRate = 0.0f;         // m/s, low-passed compression rate
  bool wasGrounded = false;
};

// Per-wheel contact memory.
struct VEXA_ContactMemory {
  platform::Vector3 filteredNormal;  // smoothed contact normal, unit or zero
  bool wasGrounded = false;
  bool wallLatched = false;          // the contact is held as a wall contact
};

// The solver's integrated state of one wheel; survives every buffer rebuild.
struct VEXA_WheelState {
  float omega = 0.0f;              // rad/s
  float slipRatio = 0.0f;          // relaxed longitudinal slip state, ±4
  float slipLateral = 0.0f;        // relaxed lateral slip state (tan of the slip angle), ±4
  float lock01 = 0.0f;             // 0 turned .. 1 held still in the last substep
  bool tireGrounded = false;       // the tire touched ground in the last step
  float spinAngle = 0.0f;          // radians, [0, 2π)
  VEXA_SuspensionMemory suspension;
  VEXA_ContactMemory contact;

  void Reset();
};

// Per-wheel constants the solver derives when it converts a wheel.
struct VEXA_WheelSolverConstants {
  platform::Vector3 localAnchor;         // wheel centre at full compression, body space, m
  platform::Vector3 localAxis;           // suspension axis, body space, unit
  platform::Vector3 localForward;        // wheel forward axis, body space, unit
  platform::Vector3 localWheelPosition;  // wheel component position, body space, m
  float radius = 0.0f;                   // m (world)
  float travel = 0.0f;                   // m (world)
  float forceAppPointDistance = 0.0f;    // m (world)
  float inertia = 0.0f;                  // kg·m²
  float sprungMass = 0.0f;               // kg
  float antiRoll = 0.0f;                 // N/m, share of the axle's anti-roll stiffness
};

// Derived contact values the solver keeps per wheel.
struct VEXA_WheelSettingsCache {
  float travel = 0.0f;              // m, ≥ 0.001
  float startMargin = 0.0f;         // m, ≥ 0
  float cosWall = 0.0f;             // cos of the wall slope angle
  float cosWallLatched = 0.0f;      // cos of (wall slope − 5°), the threshold a latched wall must leave
  float sprungMassOverride = 0.0f;  // kg, as last seen

  void RefreshContact(const VEXA_ContactSettings& contact);
  // Stores the value; true when it differs from the stored one.
  bool RefreshSprungMassOverride(float value);
};

}  // namespace QuorvaneGames
