/*
 * Maps each friction curve onto a tire axis by scaling the road-car preset, then assembles the
 * contact, suspension and tire records around it. Both axes share one routine, which writes
 * through references straight into the tire being built. FromLegacy derives wheel data that can be
 * stored and edited, SyncTire refreshes it when the curves change, and Convert combines it with
 * the current wheel description. The copy of the curves kept in tireSource links these steps:
 * SyncTire compares against it to decide which axis to derive again.
 */
#include "vexa/wheels/models/VEXA_WheelConversion.h"

#include <cmath>

#include "vexa/wheels/models/VEXA_WheelNumerics.h"
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

namespace QuorvaneGames {

using namespace wheelmath;
using Flags = VEXA_ConversionFlags;

namespace {

// Clamps and raises the flag when the value was outside; a non-number stays a
// non-number, so the tire bake later replaces it by the preset.
float ClampFlagged(float value, float min, float max, Flags& flags, Flags flag) {
  // The flag is added to what is already set, so one variable collects the results of both axes.
  if (Less(value, min) || Greater(value, max)) flags |= flag;
  return std::isnan(value) ? value : Min(max, Max(min, value));
}

// One axis of the older friction curve and where its converted values go.
struct AxisCurve {
  float extremumSlip, extremumValue, asymptoteSlip, asymptoteValue;
};
struct AxisRule {
  float referenceSlip;   // the older model's default extremum slip
  float gripScale;       // peak grip per unit of extremum value
  float peakSlipScale;   // converted peak slip per preset peak slip
  float roadPeakSlip, roadSlideGrip, roadSharpness;
};
// Holds references into a VEXA_TireAuthoring, so passing it by value still writes the caller's
// tire; it must not outlive that tire.
struct AxisTire {
  float& peakGrip;
  float& peakSlip;
  float& slideGrip;
  float& sharpness;
};

// Peak slip and sharpness are relative to the preset, so the same code serves a slip ratio and an
// angle in degrees. The ratios come first and the invalid-curve fallbacks last, because the
// fallbacks overwrite earlier results.
void ConvertAxis(const AxisCurve& c, const AxisRule& rule, AxisTire t, Flags& flags) {
  using C = VEXA_WheelConversionConstants;
  t.peakGrip = c.extremumValue * rule.gripScale;
  // An extremum slip three times the reference gives a factor of 3, which is limited to 2 and
  // flagged.
  t.peakSlip = rule.roadPeakSlip * rule.peakSlipScale *
               ClampFlagged(c.extremumSlip / rule.referenceSlip, C::MinPeakSlipFactor, C::MaxPeakSlipFactor, flags,
                            Flags::PeakSlipClamped);
  // Ratios over a non-positive extremum are not formed: the invalid-curve
  // fallback below replaces what they would have produced.
  const bool valueValid = Greater(c.extremumValue, 0.0f);
  const bool slipValid = Greater(c.extremumSlip, 0.0f);
  if (valueValid) {
    // Sliding grip is a fraction of the peak: values 2.0 and 1.5 give 0.75, while 2.0 and 0.1 give
    // 0.05, which is raised to 0.25 and flagged.
    t.slideGrip = ClampFlagged(c.asymptoteValue / c.extremumValue, C::MinSlideGrip, C::MaxSlideGrip, flags,
                               Flags::SlideGripClamped);
  }
  if (slipValid) {
    // A curve whose slip ratio equals NeutralSlipRatio keeps the preset sharpness; only the
    // difference from that ratio shifts it.
    const float sharpness =
        rule.roadSharpness - C::SharpnessPerSlipRatio * (c.asymptoteSlip / c.extremumSlip - C::NeutralSlipRatio);
    // This clamp raises no flag, unlike those on peak slip and sliding grip.
    t.sharpness = std::isnan(sharpness) ? sharpness : Min(C::MaxSharpness, Max(0.0f, sharpness));
  }
  // Without a positive extremum value the axis gets zero peak grip, not the preset's grip; only
  // the sliding fraction comes from the preset.
  if (!valueValid) {
    t.peakGrip = 0.0f;
    t.slideGrip = rule.roadSlideGrip;
    flags |= Flags::InvalidCurve;
  }
  if (!slipValid) {
    t.peakSlip = rule.roadPeakSlip;
    t.sharpness = rule.roadSharpness;
    flags |= Flags::InvalidCurve;
  }
}

void ConvertLongitudinal(const VEXA_LegacyWheelData& w, const VEXA_TireAuthoring& road, VEXA_TireAuthoring& t,
                         Flags& flags) {
  using C = VEXA_WheelConversionConstants;
  // The braced lists fill the structs by position, so their order must match the member order of
  // AxisCurve, AxisRule and AxisTire.
  ConvertAxis({w.fwdExtremumSlip, w.fwdExtremumValue, w.fwdAsymptoteSlip, w.fwdAsymptoteValue},
              {C::ReferenceForwardSlip, C::LongitudinalGripScale, C::LongitudinalPeakSlipScale, road.peakSlipRatio,
               road.slideGripLongitudinal, road.sharpnessLongitudinal},
              {t.peakGripLongitudinal, t.peakSlipRatio, t.slideGripLongitudinal, t.sharpnessLongitudinal}, flags);
}

void ConvertLateral(const VEXA_LegacyWheelData& w, const VEXA_TireAuthoring& road, VEXA_TireAuthoring& t,
                    Flags& flags) {
  using C = VEXA_WheelConversionConstants;
  ConvertAxis({w.sideExtremumSlip, w.sideExtremumValue, w.sideAsymptoteSlip, w.sideAsymptoteValue},
              {C::ReferenceSidewaysSlip, C::LateralGripScale, C::LateralPeakSlipScale, road.peakSlipAngleDeg,
               road.slideGripLateral, road.sharpnessLateral},
              {t.peakGripLateral, t.peakSlipAngleDeg, t.slideGripLateral, t.sharpnessLateral}, flags);
}

}  // namespace

VEXA_TireSource VEXA_WheelConversion::SourceOf(const VEXA_LegacyWheelData& w) {
  return {w.fwdExtremumSlip,  w.fwdExtremumValue,  w.fwdAsymptoteSlip,  w.fwdAsymptoteValue,
          w.sideExtremumSlip, w.sideExtremumValue, w.sideAsymptoteSlip, w.sideAsymptoteValue};
}

// Overwrites flags instead of adding to them, so bits the caller set earlier are lost.
VEXA_TireAuthoring VEXA_WheelConversion::ConvertTire(const VEXA_LegacyWheelData& w, VEXA_ConversionFlags& flags) {
  flags = Flags::PeakSlipRelative | Flags::SharpnessRelative;
  const VEXA_TireAuthoring road = VEXA_TireAuthoring::RoadCar();
  // Starting from a full preset copy gives every field the curves don't determine a road-car
  // value.
  VEXA_TireAuthoring t = road;
  t.loadSensitivity = LoadSensitivity;
  ConvertLongitudinal(w, road, t, flags);
  ConvertLateral(w, road, t, flags);
  return t;
}

VEXA_WheelData VEXA_WheelConversion::FromLegacy(const VEXA_LegacyWheelData& w, VEXA_ConversionFlags& flags) {
  VEXA_WheelData d;
  d.tire = ConvertTire(w, flags);
  d.springProgression = SpringProgression;
  d.damperReboundRatio = DamperReboundRatio;
  d.bumpStopZone = BumpStopZone;
  d.droopStopZone = DroopStopZone;
  d.sprungMassOverride = SprungMassOverride;
  d.contactPatchWidth = ContactPatchWidth;
  d.maxStepHeight = MaxStepHeight;
  d.tireSource = SourceOf(w);
  return d;
}

// Uses exact comparison, so the smallest edit to a curve value replaces that axis's four tire
// values, including hand-edited ones. Load sensitivity and relaxation are left alone.
bool VEXA_WheelConversion::SyncTire(VEXA_WheelData& data, const VEXA_LegacyWheelData& w) {
  const VEXA_TireSource& s = data.tireSource;
  const bool forwardSame = w.fwdExtremumSlip == s.fwdExtremumSlip && w.fwdExtremumValue == s.fwdExtremumValue &&
                           w.fwdAsymptoteSlip == s.fwdAsymptoteSlip && w.fwdAsymptoteValue == s.fwdAsymptoteValue;
  const bool sidewaysSame = w.sideExtremumSlip == s.sideExtremumSlip && w.sideExtremumValue == s.sideExtremumValue &&
                            w.sideAsymptoteSlip == s.sideAsymptoteSlip &&
                            w.sideAsymptoteValue == s.sideAsymptoteValue;
  if (forwardSame && sidewaysSame) return false;

  // Scaling starts from the preset rather than from data.tire, so repeated syncs don't compound.
  const VEXA_TireAuthoring road = VEXA_TireAuthoring::RoadCar();
  Flags discarded = Flags::None;
  if (!forwardSame) ConvertLongitudinal(w, road, data.tire, discarded);
  if (!sidewaysSame) ConvertLateral(w, road, data.tire, discarded);
  // Recorded after the comparison, so the next call with the same curves returns false.
  data.tireSource = SourceOf(w);
  return true;
}

VEXA_ConvertedWheel VEXA_WheelConversion::Convert(const VEXA_LegacyWheelData& w, const VEXA_WheelData& data,
                                                  float sprungMass) {
  using CC = VEXA_WheelContactConstants;
  using SC = VEXA_SuspensionConstants;
  // The sign is dropped so that a mirrored wheel keeps a positive radius and travel. Step height,
  // patch width and the stop zones are copied without this scale.
  const float s = std::fabs(w.lossyScaleY);
  const float travel = s * w.suspensionDistance;
  VEXA_ConvertedWheel c;

  c.contact.radius = s * w.radius;
  c.contact.travel = travel;
  c.contact.maxStepHeight = data.maxStepHeight;
  c.contact.contactPatchWidth = data.contactPatchWidth;
  c.contact.contactMargin = CC::DefaultContactMargin;
  c.contact.startMargin = CC::DefaultStartMargin;
  c.contact.samples = CC::DefaultSamples;
  c.contact.wallSlopeDeg = CC::DefaultWallSlopeDeg;
  c.contact.maxDrivableSlopeDeg = CC::DefaultMaxDrivableSlopeDeg;
  c.contact.offAxisWeight = CC::DefaultOffAxisWeight;
  c.contact.normalSmoothTime = CC::DefaultNormalSmoothTime;
  c.contact.normalMaxRate = CC::DefaultNormalMaxRate;

  const float mass = VEXA_WheelSolverMath::SprungMassOrOverride(sprungMass, data.sprungMassOverride);
  // Create returns a whole record, so the individual settings below must be assigned after it.
  c.suspension = VEXA_SuspensionSettings::Create(travel, w.targetPosition, w.spring, w.damper, mass);
  c.suspension.springProgression = data.springProgression;
  c.suspension.damperReboundRatio = data.damperReboundRatio;
  c.suspension.bumpStopZone = data.bumpStopZone;
  c.suspension.droopStopZone = data.droopStopZone;
  c.suspension.damperBlendVelocity = SC::DefaultDamperBlendVelocity;
  c.suspension.damperRoadBlend = SC::DefaultDamperRoadBlend;
  c.suspension.angularMass = 0.0f;        // filled by the solver before use
  c.suspension.rollStiffnessExtra = 0.0f;

  c.tire = data.tire;
  // Uses the scaled radius, so doubling the scale quadruples the inertia.
  c.inertia = InertiaFactor * w.wheelMass * c.contact.radius * c.contact.radius;
  c.forceAppPointDistance = s * w.forceAppPointDistance;

  // Called only for its flags; the tire used is data.tire, so the flags describe the curves in w
  // even when the tire was edited by hand. It must run before the bump-stop check, since it resets
  // the flags.
  ConvertTire(w, c.flags);
  // With travel 0.3 and target position 0.5, 0.15 lies above rest and half of that is 0.075, so a
  // zone of 0.1 raises the flag. The stored zone is not changed here.
  if (Greater(data.bumpStopZone, travel * (1.0f - w.targetPosition) * SC::StopZoneTravelShare)) {
    c.flags |= Flags::BumpStopClamped;
  }
  return c;
}

VEXA_ConvertedWheel VEXA_WheelConversion::Convert(const VEXA_LegacyWheelData& w, float sprungMass) {
  Flags derived = Flags::None;
  const VEXA_WheelData data = FromLegacy(w, derived);
  VEXA_ConvertedWheel c = Convert(w, data, sprungMass);
  c.flags |= derived;
  return c;
}

void VEXA_WheelConversion::ScaleLateralRelaxation(VEXA_TireAuthoring& tire, float scale) {
  // A zero, negative or non-finite scale leaves the tire untouched and prevents a division by zero
  // below.
  if (!std::isfinite(scale) || !(scale > 0.0f)) return;
  tire.relaxationLengthLateral *= scale;
  // The longitudinal length is the lateral length times this ratio: 0.4 × 0.5 = 0.2, and after a
  // scale of 2, 0.8 × 0.25 is still 0.2.
  tire.relaxationRatioLongitudinal /= scale;
}

float VEXA_WheelConversion::AntiRollStiffness(float antirollForce, float suspensionDistance) {
  // A force of 5000 over 0.25 gives 20000; without positive travel the result is zero instead of a
  // division by zero.
  return Greater(suspensionDistance, 0.0f) ? antirollForce / suspensionDistance : 0.0f;
}

}  // namespace QuorvaneGames
