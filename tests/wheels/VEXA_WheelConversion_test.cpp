/*
 * Checks how wheel data of the older model becomes tire, suspension and contact settings. Curves
 * are first turned into tire values, with flags that record what was clamped or invalid. Those
 * values are stored together with a copy of the curve numbers they came from, and a later sync
 * compares that copy with the current curves to decide which axis to derive again. The last step
 * combines the legacy wheel and the stored data into settings scaled to world size.
 */
#include "vexa/wheels/models/VEXA_WheelConversion.h"

#include <gtest/gtest.h>

#include "tests/wheels/wheel_test_support.h"
#include "vexa/wheels/models/VEXA_Tire.h"

namespace QuorvaneGames {
namespace {

using Flags = VEXA_ConversionFlags;

// A wheel of the older model with the default curves.
VEXA_LegacyWheelData DefaultLegacy() {
  // Each test starts from these numbers and changes only what it is about. The ratios matter most:
  // the forward asymptote slip is twice the extremum slip, and its value is half the extremum
  // value.
  VEXA_LegacyWheelData w;
  w.radius = 0.35f;
  w.suspensionDistance = 0.2f;
  w.targetPosition = 0.4f;
  w.spring = 50000.0f;
  w.damper = 3500.0f;
  w.forceAppPointDistance = 0.1f;
  w.lossyScaleY = 1.0f;
  w.wheelMass = 20.0f;
  w.fwdExtremumSlip = 0.4f;
  w.fwdExtremumValue = 1.0f;
  w.fwdAsymptoteSlip = 0.8f;
  w.fwdAsymptoteValue = 0.5f;
  w.sideExtremumSlip = 0.35f;
  w.sideExtremumValue = 1.0f;
  w.sideAsymptoteSlip = 0.5f;
  w.sideAsymptoteValue = 0.75f;
  return w;
}

TEST(WheelConversion, DefaultCurvesGiveTheReferenceTire) {
  Flags flags = Flags::None;
  const VEXA_TireAuthoring t = VEXA_WheelConversion::ConvertTire(DefaultLegacy(), flags);
  EXPECT_FLOAT_EQ(t.peakGripLongitudinal, 0.98f);
  EXPECT_FLOAT_EQ(t.peakSlipRatio, 0.21f);
  EXPECT_FLOAT_EQ(t.slideGripLongitudinal, 0.5f);
  EXPECT_FLOAT_EQ(t.sharpnessLongitudinal, 0.95f);
  EXPECT_FLOAT_EQ(t.peakGripLateral, 0.69f);
  EXPECT_FLOAT_EQ(t.peakSlipAngleDeg, 12.6f);
  EXPECT_FLOAT_EQ(t.slideGripLateral, 0.75f);
  // Sharpness falls by 0.1 for each unit that the slip ratio asymptote / extremum lies above 2.
  // Here it is 0.5 / 0.35 = 1.43, below 2, so the sharpness rises from 0.6 to 0.657.
  EXPECT_NEAR(t.sharpnessLateral, 0.6f - 0.1f * (0.5f / 0.35f - 2.0f), 1e-6f);
  EXPECT_NEAR(t.sharpnessLateral, 0.657f, 1e-3f);
  EXPECT_FLOAT_EQ(t.loadSensitivity, 0.25f);
  EXPECT_EQ(static_cast<std::uint32_t>(flags), 3u);
  // What the conversion does not derive keeps the road-car preset.
  const VEXA_TireAuthoring road = VEXA_TireAuthoring::RoadCar();
  EXPECT_EQ(t.relaxationLengthLateral, road.relaxationLengthLateral);
  EXPECT_EQ(t.treadDampingRatio, road.treadDampingRatio);
  EXPECT_EQ(t.breakawayResistance, road.breakawayResistance);
}

struct ClampCase {
  const char* name;
  // Both are plain function pointers, so the lambdas in the table cannot capture anything. That is
  // why the preset they compare with is a constant at namespace scope.
  void (*edit)(VEXA_LegacyWheelData&);
  void (*check)(const VEXA_TireAuthoring&);
  Flags flags;
};

class WheelConversionClamps : public ::testing::TestWithParam<ClampCase> {};

TEST_P(WheelConversionClamps, ValuesAndFlags) {
  const ClampCase& c = GetParam();
  VEXA_LegacyWheelData w = DefaultLegacy();
  c.edit(w);
  Flags flags = Flags::None;
  const VEXA_TireAuthoring t = VEXA_WheelConversion::ConvertTire(w, flags);
  c.check(t);
  // The two relative flags are expected from every conversion. A case lists only what its edit
  // adds, and equality also catches a flag that should not be there.
  EXPECT_EQ(flags, Flags::PeakSlipRelative | Flags::SharpnessRelative | c.flags);
}

const VEXA_TireAuthoring kRoad = VEXA_TireAuthoring::RoadCar();

INSTANTIATE_TEST_SUITE_P(
    Wheels, WheelConversionClamps,
    ::testing::Values(
        ClampCase{"PeakSlipClamped", [](VEXA_LegacyWheelData& w) { w.fwdExtremumSlip = 2.0f; w.fwdAsymptoteSlip = 4.0f; },
                  [](const VEXA_TireAuthoring& tire) { EXPECT_FLOAT_EQ(tire.peakSlipRatio, 0.42f); },
                  Flags::PeakSlipClamped},
        ClampCase{"LateralPeakSlipClampedLow", [](VEXA_LegacyWheelData& w) { w.sideExtremumSlip = 0.1f; },
                  [](const VEXA_TireAuthoring& tire) { EXPECT_FLOAT_EQ(tire.peakSlipAngleDeg, 9.0f * 1.4f * 0.5f); },
                  Flags::PeakSlipClamped},
        ClampCase{"SlideGripClamped", [](VEXA_LegacyWheelData& w) { w.fwdAsymptoteValue = 0.1f; },
                  [](const VEXA_TireAuthoring& tire) { EXPECT_FLOAT_EQ(tire.slideGripLongitudinal, 0.25f); },
                  Flags::SlideGripClamped},
        ClampCase{"SlideGripAboveExtremum", [](VEXA_LegacyWheelData& w) { w.sideAsymptoteValue = 1.2f; },
                  [](const VEXA_TireAuthoring& tire) { EXPECT_FLOAT_EQ(tire.slideGripLateral, 0.99f); },
                  Flags::SlideGripClamped},
        ClampCase{"ZeroExtremumValue", [](VEXA_LegacyWheelData& w) { w.fwdExtremumValue = 0.0f; },
                  [](const VEXA_TireAuthoring& tire) {
                    // With an extremum value of 0 the slide ratio has no divisor, so the preset's
                    // slide grip stays. The peak grip is a plain product and does become 0.
                    EXPECT_EQ(tire.peakGripLongitudinal, 0.0f);
                    EXPECT_EQ(tire.slideGripLongitudinal, kRoad.slideGripLongitudinal);
                    EXPECT_FLOAT_EQ(tire.peakSlipRatio, 0.21f);  // the slip side is still valid
                  },
                  Flags::InvalidCurve},
        ClampCase{"NegativeLateralExtremumSlip", [](VEXA_LegacyWheelData& w) { w.sideExtremumSlip = -0.2f; },
                  [](const VEXA_TireAuthoring& tire) {
                    // A negative extremum slip spoils both values that depend on slip, the peak
                    // angle and the sharpness, so they keep the preset. The grip comes from the
                    // curve's values and is still converted.
                    EXPECT_EQ(tire.peakSlipAngleDeg, kRoad.peakSlipAngleDeg);
                    EXPECT_EQ(tire.sharpnessLateral, kRoad.sharpnessLateral);
                    EXPECT_FLOAT_EQ(tire.peakGripLateral, 0.69f);
                  },
                  Flags::InvalidCurve | Flags::PeakSlipClamped},
        ClampCase{"SharpnessFromAWideCurve", [](VEXA_LegacyWheelData& w) { w.fwdAsymptoteSlip = 4.0f; },
                  [](const VEXA_TireAuthoring& tire) { EXPECT_FLOAT_EQ(tire.sharpnessLongitudinal, 0.15f); },
                  Flags::None}),
    wheeltest::CaseName());

TEST(WheelConversion, FromLegacyFillsTheSuspensionAndContactDefaults) {
  Flags flags = Flags::None;
  const VEXA_LegacyWheelData w = DefaultLegacy();
  const VEXA_WheelData d = VEXA_WheelConversion::FromLegacy(w, flags);
  EXPECT_EQ(d.springProgression, 0.0f);
  EXPECT_EQ(d.damperReboundRatio, 1.0f);
  EXPECT_EQ(d.bumpStopZone, 0.03f);
  EXPECT_EQ(d.droopStopZone, 0.02f);
  EXPECT_EQ(d.sprungMassOverride, 0.0f);
  EXPECT_EQ(d.contactPatchWidth, 0.2f);
  EXPECT_EQ(d.maxStepHeight, 0.15f);
  // The stored copy of the curves is what lets a later sync see that nothing has changed since the
  // conversion.
  EXPECT_EQ(d.tireSource, VEXA_WheelConversion::SourceOf(w));
  EXPECT_EQ(d.tireSource.sideAsymptoteValue, 0.75f);
  EXPECT_EQ(static_cast<std::uint32_t>(flags), 3u);
}

// A sync derives a whole axis again when one of its curve numbers differs from the stored copy.
// Hand edits survive on the other axis and in values that no curve provides, such as load
// sensitivity and relaxation length.
TEST(WheelConversion, SyncTireRederivesOnlyTheChangedAxis) {
  VEXA_LegacyWheelData w = DefaultLegacy();
  Flags flags = Flags::None;
  VEXA_WheelData data = VEXA_WheelConversion::FromLegacy(w, flags);
  data.tire.peakGripLongitudinal = 1.3f;  // hand edits
  data.tire.sharpnessLongitudinal = 0.4f;
  data.tire.peakGripLateral = 1.1f;
  data.tire.loadSensitivity = 0.05f;
  data.tire.relaxationLengthLateral = 0.8f;

  const VEXA_WheelData before = data;
  EXPECT_FALSE(VEXA_WheelConversion::SyncTire(data, w));
  EXPECT_EQ(data, before);

  w.sideExtremumValue = 1.2f;
  EXPECT_TRUE(VEXA_WheelConversion::SyncTire(data, w));
  // The hand-edited 1.1 gives way to 1.2 × 0.69 = 0.828, and the slide grip follows as 0.75 / 1.2
  // = 0.625.
  EXPECT_FLOAT_EQ(data.tire.peakGripLateral, 1.2f * 0.69f);
  EXPECT_FLOAT_EQ(data.tire.slideGripLateral, 0.75f / 1.2f);
  EXPECT_EQ(data.tire.peakGripLongitudinal, 1.3f);
  EXPECT_EQ(data.tire.sharpnessLongitudinal, 0.4f);
  EXPECT_EQ(data.tire.loadSensitivity, 0.05f);
  EXPECT_EQ(data.tire.relaxationLengthLateral, 0.8f);
  EXPECT_EQ(data.tireSource, VEXA_WheelConversion::SourceOf(w));
  // The sync also updated the stored copy, so a second call finds no difference. Otherwise each
  // call would wipe later hand edits again.
  EXPECT_FALSE(VEXA_WheelConversion::SyncTire(data, w));

  w.fwdExtremumSlip = 0.8f;
  EXPECT_TRUE(VEXA_WheelConversion::SyncTire(data, w));
  EXPECT_FLOAT_EQ(data.tire.peakSlipRatio, 0.42f);
  // Only the slip changed, yet the hand-edited grip of 1.3 is gone too, because the axis is
  // derived as a unit.
  EXPECT_FLOAT_EQ(data.tire.peakGripLongitudinal, 0.98f);
  EXPECT_FLOAT_EQ(data.tire.peakGripLateral, 1.2f * 0.69f);  // lateral untouched this time
}

TEST(WheelConversion, ConvertScalesGeometryByTheWorldScale) {
  VEXA_LegacyWheelData w = DefaultLegacy();
  // A mirrored object has a negative scale. Only its size counts, so lengths double: radius 0.35
  // becomes 0.7 and travel 0.2 becomes 0.4.
  w.lossyScaleY = -2.0f;
  Flags flags = Flags::None;
  VEXA_WheelData data = VEXA_WheelConversion::FromLegacy(w, flags);
  data.maxStepHeight = 0.2f;
  data.springProgression = 0.5f;
  const VEXA_ConvertedWheel c = VEXA_WheelConversion::Convert(w, data, 310.0f);
  EXPECT_FLOAT_EQ(c.contact.radius, 0.7f);
  EXPECT_FLOAT_EQ(c.contact.travel, 0.4f);
  EXPECT_FLOAT_EQ(c.forceAppPointDistance, 0.2f);
  // The solid disc formula ½ m r² uses the scaled radius: 0.5 × 20 × 0.49 = 4.9.
  EXPECT_FLOAT_EQ(c.inertia, 0.5f * 20.0f * 0.7f * 0.7f);
  // The step height passes through unscaled, unlike the radius and travel, and so does the spring
  // rate below.
  EXPECT_EQ(c.contact.maxStepHeight, 0.2f);
  EXPECT_EQ(c.contact.samples, 7);
  EXPECT_EQ(c.contact.wallSlopeDeg, 75.0f);
  EXPECT_EQ(c.contact.startMargin, 0.05f);
  EXPECT_FLOAT_EQ(c.suspension.travel, 0.4f);
  EXPECT_EQ(c.suspension.spring, 50000.0f);
  EXPECT_EQ(c.suspension.springProgression, 0.5f);
  EXPECT_EQ(c.suspension.bumpStopExponent, 3.0f);
  EXPECT_EQ(c.suspension.sprungMass, 310.0f);
  EXPECT_EQ(c.tire, data.tire);
  EXPECT_EQ(static_cast<std::uint32_t>(c.flags), 3u);

  // A usable override replaces the mass passed in. An override of 0, as above, or an infinite one
  // leaves the passed 310 in force.
  data.sprungMassOverride = 420.0f;
  EXPECT_EQ(VEXA_WheelConversion::Convert(w, data, 310.0f).suspension.sprungMass, 420.0f);
  data.sprungMassOverride = wheeltest::kInf;
  EXPECT_EQ(VEXA_WheelConversion::Convert(w, data, 310.0f).suspension.sprungMass, 310.0f);
}

TEST(WheelConversion, BumpStopZoneBeyondHalfTheTravelAboveRestIsFlagged) {
  const VEXA_LegacyWheelData w = DefaultLegacy();  // travel 0.2, target 0.4: up to 0.06
  Flags flags = Flags::None;
  VEXA_WheelData data = VEXA_WheelConversion::FromLegacy(w, flags);
  // At the target of 0.4 the wheel rests with 0.2 × (1 − 0.4) = 0.12 of travel above it, and half
  // of that is 0.06. The limit itself is allowed, and only a longer zone raises the flag.
  data.bumpStopZone = 0.06f;
  EXPECT_FALSE(HasFlag(VEXA_WheelConversion::Convert(w, data, 300.0f).flags, Flags::BumpStopClamped));
  data.bumpStopZone = 0.061f;
  EXPECT_TRUE(HasFlag(VEXA_WheelConversion::Convert(w, data, 300.0f).flags, Flags::BumpStopClamped));
}

TEST(WheelConversion, ConvertFromCurvesAloneCombinesBothSteps) {
  VEXA_LegacyWheelData w = DefaultLegacy();
  w.fwdAsymptoteValue = 0.1f;
  const VEXA_ConvertedWheel c = VEXA_WheelConversion::Convert(w, 300.0f);
  EXPECT_FLOAT_EQ(c.tire.slideGripLongitudinal, 0.25f);
  // The clamp happens while the curves are converted, and its flag must still be present in the
  // final result.
  EXPECT_EQ(c.flags, Flags::PeakSlipRelative | Flags::SharpnessRelative | Flags::SlideGripClamped);
  EXPECT_EQ(c.suspension.bumpStopZone, 0.03f);
}

// The conversion must not hide a NaN behind a clamp bound, because the bake can only replace a
// value it can still recognise as broken.
TEST(WheelConversion, NonFiniteCurvesReachTheBakeAsNonFinite) {
  VEXA_LegacyWheelData w = DefaultLegacy();
  w.fwdAsymptoteValue = wheeltest::kNaN;
  w.sideAsymptoteSlip = wheeltest::kNaN;
  Flags flags = Flags::None;
  const VEXA_TireAuthoring t = VEXA_WheelConversion::ConvertTire(w, flags);
  EXPECT_TRUE(std::isnan(t.slideGripLongitudinal));
  EXPECT_TRUE(std::isnan(t.sharpnessLateral));
  // ... where the bake replaces them by the preset.
  const VEXA_TireParams baked = VEXA_Tire::Bake(t);
  // The values for grip, slip and sharpness are the converted ones. Only the third, 0.55, stands
  // in for the NaN.
  const VEXA_TireAxis preset = VEXA_Tire::BakeAxis(0.98f, 0.21, 0.55f, 0.95f);
  EXPECT_FLOAT_EQ(baked.longitudinal.C, preset.C);
}

TEST(WheelConversion, RelaxationScaleAndAntiRoll) {
  VEXA_TireAuthoring t = VEXA_TireAuthoring::RoadCar();
  VEXA_WheelConversion::ScaleLateralRelaxation(t, 2.0f);
  EXPECT_FLOAT_EQ(t.relaxationLengthLateral, 1.0f);
  // The longitudinal length is the lateral length times the ratio, so doubling the first has to
  // halve the second for the product to stay at 0.25.
  EXPECT_FLOAT_EQ(t.relaxationLengthLateral * t.relaxationRatioLongitudinal, 0.25f);  // longitudinal kept
  const VEXA_TireAuthoring before = t;
  // A factor of 0 or NaN would destroy the lengths for good, so such a call leaves the tire as it
  // was.
  VEXA_WheelConversion::ScaleLateralRelaxation(t, 0.0f);
  VEXA_WheelConversion::ScaleLateralRelaxation(t, wheeltest::kNaN);
  EXPECT_EQ(t, before);

  EXPECT_FLOAT_EQ(VEXA_WheelConversion::AntiRollStiffness(5000.0f, 0.2f), 25000.0f);
  // A second argument of 0 gives no stiffness instead of a division by zero.
  EXPECT_EQ(VEXA_WheelConversion::AntiRollStiffness(5000.0f, 0.0f), 0.0f);
}

}  // namespace
}  // namespace QuorvaneGames
