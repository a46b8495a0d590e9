#pragma once
// Conversion of wheels described only by the older friction model (two
// friction curves, a spring, a damper, a travel and a target position) into
// the solver's records: a Magic Formula tire, a suspension with stops and the
// contact-probe settings. Static and stateless; it never fails: invalid curves
// fall back to the road-car preset and out-of-range ratios are clamped, each
// with a flag saying so.

#include <cstdint>

#include "vexa/wheels/models/VEXA_Suspension.h"
#include "vexa/wheels/models/VEXA_WheelConstants.h"
#include "vexa/wheels/models/VEXA_WheelContact.h"
#include "vexa/wheels/models/VEXA_WheelRecords.h"

namespace QuorvaneGames {

// The older description of one wheel, in the wheel's local units.
struct VEXA_LegacyWheelData {
  float radius = 0.0f;                 // m (local)
  float suspensionDistance = 0.0f;     // m (local), travel
  float targetPosition = 0.0f;         // rest position, fraction of travel
  float spring = 0.0f;                 // N/m
  float damper = 0.0f;                 // N·s/m
  float forceAppPointDistance = 0.0f;  // m (local)
  float lossyScaleY = 0.0f;            // world scale of the wheel transform on y (sign ignored)
  float wheelMass = 0.0f;              // kg
  float fwdExtremumSlip = 0.0f;        // the eight curve values, laid out as VEXA_TireSource
  float fwdExtremumValue = 0.0f;
  float fwdAsymptoteSlip = 0.0f;
  float fwdAsymptoteValue = 0.0f;
  float sideExtremumSlip = 0.0f;
  float sideExtremumValue = 0.0f;
  float sideAsymptoteSlip = 0.0f;
  float sideAsymptoteValue = 0.0f;
};

// What a conversion had to assume or clamp.
enum class VEXA_ConversionFlags : std::uint32_t {
  None = 0,
  PeakSlipRelative = 1,   // peak slips scaled from the road-car preset (always in a converted tire)
  SharpnessRelative = 2,  // sharpness offset from the road-car preset (always in a converted tire)
  SlideGripClamped = 4,   // an asymptote ÷ extremum value ratio fell outside 0.25..0.99
  PeakSlipClamped = 8,    // an extremum slip ÷ its reference slip fell outside 0.5..2
  BumpStopClamped = 16,   // the bump-stop zone exceeds half the travel above the rest position
  InvalidCurve = 32,      // a curve's extremum value or extremum slip is not positive
};

constexpr VEXA_ConversionFlags operator|(VEXA_ConversionFlags a, VEXA_ConversionFlags b) {
  return static_cast<VEXA_ConversionFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr VEXA_ConversionFlags operator&(VEXA_ConversionFlags a, VEXA_ConversionFlags b) {
  return static_cast<VEXA_ConversionFlags>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr VEXA_ConversionFlags& operator|=(VEXA_ConversionFlags& a, VEXA_ConversionFlags b) { return a = a | b; }
constexpr bool HasFlag(VEXA_ConversionFlags set, VEXA_ConversionFlags flag) {
  return (set & flag) != VEXA_ConversionFlags::None;
}

// The solver's records for one wheel.
struct VEXA_ConvertedWheel {
  VEXA_ContactSettings contact;        // probe settings
  VEXA_SuspensionSettings suspension;  // suspension record
  VEXA_TireAuthoring tire;             // the tire to bake
  float inertia = 0.0f;                // kg·m², spin inertia
  float forceAppPointDistance = 0.0f;  // m (world)
  VEXA_ConversionFlags flags = VEXA_ConversionFlags::None;
};

struct VEXA_WheelConversion : VEXA_WheelConversionConstants {
  static VEXA_TireSource SourceOf(const VEXA_LegacyWheelData& w);
  // Complete wheel data derived from the curves.
  static VEXA_WheelData FromLegacy(const VEXA_LegacyWheelData& w, VEXA_ConversionFlags& flags);
  static VEXA_TireAuthoring ConvertTire(const VEXA_LegacyWheelData& w, VEXA_ConversionFlags& flags);
  // Derives again only the tire axes whose curve changed since data.tireSource;
  // true when anything changed. Hand-edited values of an unchanged axis stay.
  static bool SyncTire(VEXA_WheelData& data, const VEXA_LegacyWheelData& w);
  static VEXA_ConvertedWheel Convert(const VEXA_LegacyWheelData& w, const VEXA_WheelData& data, float sprungMass);
  static VEXA_ConvertedWheel Convert(const VEXA_LegacyWheelData& w, float sprungMass);
  // Lateral relaxation length × scale, keeping the longitudinal length.
  static void ScaleLateralRelaxation(VEXA_TireAuthoring& tire, float scale);
  static float AntiRollStiffness(float antirollForce, float suspensionDistance);
};

}  // namespace QuorvaneGames
