/*
 * Fills the wheel and tyre records with their default values, resets a wheel's running state and
 * refreshes the values cached from the contact settings. The size checks at the top tie the
 * records to their flat float layout.
 */
#include "vexa/wheels/models/VEXA_WheelRecords.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "vexa/wheels/models/VEXA_WheelContact.h"
#include "vexa/wheels/models/VEXA_WheelNumerics.h"

namespace QuorvaneGames {

// The records are stored and copied as flat blocks of 32-bit floats.
static_assert(sizeof(VEXA_WheelFriction) == 5 * sizeof(float));
// Twelve floats of wheel and suspension values, with center taking three, plus two friction curves
// of five. The checks catch an added or removed field, but not two swapped ones.
static_assert(sizeof(VEXA_WheelSettings) == 22 * sizeof(float));
static_assert(sizeof(VEXA_TireAuthoring) == 15 * sizeof(float));
static_assert(sizeof(VEXA_TireSource) == 8 * sizeof(float));
static_assert(sizeof(VEXA_WheelData) == 30 * sizeof(float));

VEXA_WheelSettings VEXA_WheelSettings::Default() {
  using D = VEXA_WheelSettingsDefaults;
  VEXA_WheelSettings s;
  s.radius = D::Radius;
  s.mass = D::Mass;
  s.center = platform::Vector3::zero();
  s.suspensionDistance = D::SuspensionDistance;
  s.spring = D::Spring;
  s.damper = D::Damper;
  s.targetPosition = D::TargetPosition;
  s.forceAppPointDistance = D::ForceAppPointDistance;
  s.wheelDampingRate = D::WheelDampingRate;
  s.steerAngle = D::SteerAngle;
  // The braces fill the curve by position, so this order must follow the member order of
  // VEXA_WheelFriction.
  s.forwardFriction = {D::ForwardExtremumSlip, D::ForwardExtremumValue, D::ForwardAsymptoteSlip,
                       D::ForwardAsymptoteValue, D::ForwardStiffness};
  s.sidewaysFriction = {D::SidewaysExtremumSlip, D::SidewaysExtremumValue, D::SidewaysAsymptoteSlip,
                        D::SidewaysAsymptoteValue, D::SidewaysStiffness};
  return s;
}

VEXA_TireAuthoring VEXA_TireAuthoring::RoadCar() {
  using R = VEXA_RoadCarTire;
  VEXA_TireAuthoring t;
  t.peakGripLongitudinal = R::PeakGripLongitudinal;
  t.peakGripLateral = R::PeakGripLateral;
  t.peakSlipRatio = R::PeakSlipRatio;
  t.peakSlipAngleDeg = R::PeakSlipAngleDeg;
  t.slideGripLongitudinal = R::SlideGripLongitudinal;
  t.slideGripLateral = R::SlideGripLateral;
  t.sharpnessLongitudinal = R::SharpnessLongitudinal;
  t.sharpnessLateral = R::SharpnessLateral;
  t.loadSensitivity = R::LoadSensitivity;
  t.relaxationLengthLateral = R::RelaxationLengthLateral;
  t.relaxationRatioLongitudinal = R::RelaxationRatioLongitudinal;
  t.treadDampingRatio = R::TreadDampingRatio;
  t.rollingResistance = R::RollingResistance;
  t.breakawayResistance = R::BreakawayResistance;
  t.rollingResistanceSpeed = R::RollingResistanceSpeed;
  return t;
}

// Assigning a whole fresh record also resets fields added later.
void VEXA_WheelState::Reset() { *this = VEXA_WheelState{}; }

void VEXA_WheelSettingsCache::RefreshContact(const VEXA_ContactSettings& contact) {
  using C = VEXA_WheelSettingsCacheConstants;
  constexpr float deg2rad = std::numbers::pi_v<float> / 180.0f;
  // Max drops a NaN, so travel falls back to MinTravel and startMargin to zero.
  travel = wheelmath::Max(contact.travel, C::MinTravel);
  startMargin = wheelmath::Max(0.0f, contact.startMargin);
  cosWall = std::cos(contact.wallSlopeDeg * deg2rad);
  // The latched limit sits WallReleaseDeg below the wall slope. With 60 and 5 degrees the two
  // cosines are 0.5 and about 0.574, a gap that gives hysteresis.
  cosWallLatched = std::cos((contact.wallSlopeDeg - C::WallReleaseDeg) * deg2rad);
}

bool VEXA_WheelSettingsCache::RefreshSprungMassOverride(float value) {
  // Bitwise comparison, so a stored NaN compares equal to itself.
  const bool changed = std::memcmp(&value, &sprungMassOverride, sizeof value) != 0;
  // Stored after the comparison, which needs the old value. Being bitwise, it also reports a
  // change from 0 to -0.
  sprungMassOverride = value;
  return changed;
}

}  // namespace QuorvaneGames
