/*
 * Pins down the plain records of the wheel code: default settings, the friction copy, state reset,
 * the airborne starting values and the derived settings cache. Each test builds its own objects,
 * so no state passes between them. Most float checks are exact, since the values are stored or
 * copied; the cosines have a tolerance because they are computed.
 */
#include "vexa/wheels/models/VEXA_WheelRecords.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vexa/wheels/VEXA_WheelPublished.h"
#include "vexa/wheels/models/VEXA_WheelContact.h"

namespace QuorvaneGames {
namespace {

TEST(WheelRecords, DefaultSettingsHoldTheAuthoredDefaults) {
  const VEXA_WheelSettings s = VEXA_WheelSettings::Default();
  EXPECT_EQ(s.radius, 0.5f);
  EXPECT_EQ(s.mass, 20.0f);
  EXPECT_TRUE(s.center.Equals(platform::Vector3::zero()));
  EXPECT_EQ(s.suspensionDistance, 0.2f);
  EXPECT_EQ(s.spring, 50000.0f);
  EXPECT_EQ(s.damper, 3500.0f);
  EXPECT_EQ(s.targetPosition, 0.4f);
  EXPECT_EQ(s.forceAppPointDistance, 0.1f);
  EXPECT_EQ(s.wheelDampingRate, 0.25f);
  EXPECT_EQ(s.steerAngle, 0.0f);
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(s.forwardFriction, (VEXA_WheelFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f}));
  EXPECT_EQ(s.sidewaysFriction, (VEXA_WheelFriction{0.35f, 1.0f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(s, VEXA_WheelSettings::Default());
}

// A curve record of the public accessors with the same five fields.
struct HostCurve {
  float extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness;
};

TEST(WheelRecords, FrictionCurveCopiesFieldByField) {
  // Five different values make a swapped pair visible. The direct field checks matter because a
  // round trip alone would still pass if both conversions swapped the same pair.
  const VEXA_WheelFriction f{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  const HostCurve c = f.ToCurve<HostCurve>();
  EXPECT_EQ(c.extremumSlip, 0.1f);
  EXPECT_EQ(c.asymptoteValue, 0.4f);
  EXPECT_EQ(c.stiffness, 0.5f);
  EXPECT_EQ(VEXA_WheelFriction::FromCurve(c), f);
  EXPECT_EQ(f.ToCurve(), f);
}

TEST(WheelRecords, StateResetZeroesEverything) {
  // Every field checked below first gets a non-default value; one left at zero would pass even if
  // Reset skipped it.
  VEXA_WheelState s;
  s.omega = 3;
  s.slipRatio = 0.2f;
  s.slipLateral = -0.1f;
  s.lock01 = 0.5f;
  s.tireGrounded = true;
  s.spinAngle = 1;
  s.suspension = {0.1f, 0.2f, true};
  s.contact.filteredNormal = platform::Vector3::up();
  s.contact.wasGrounded = true;
  s.contact.wallLatched = true;
  s.Reset();
  EXPECT_EQ(s.omega, 0.0f);
  EXPECT_EQ(s.slipRatio, 0.0f);
  EXPECT_EQ(s.slipLateral, 0.0f);
  EXPECT_EQ(s.lock01, 0.0f);
  EXPECT_FALSE(s.tireGrounded);
  EXPECT_EQ(s.spinAngle, 0.0f);
  EXPECT_EQ(s.suspension.lastCompression, 0.0f);
  EXPECT_EQ(s.suspension.roadRate, 0.0f);
  EXPECT_FALSE(s.suspension.wasGrounded);
  EXPECT_TRUE(s.contact.filteredNormal.Equals(platform::Vector3::zero()));
  EXPECT_FALSE(s.contact.wasGrounded);
  EXPECT_FALSE(s.contact.wallLatched);
}

TEST(WheelRecords, PublishedStartsAirborneWithoutCollider) {
  const VEXA_WheelPublished p;
  EXPECT_FALSE(p.grounded);
  EXPECT_TRUE(p.contactPoint.Equals(platform::Vector3::zero()));
  EXPECT_TRUE(p.contactCollider.IsUnset());
  EXPECT_FALSE(p.hasAlignment);
  // w = 1 is the identity rotation's scalar part; an all-zero quaternion would be no rotation.
  EXPECT_EQ(p.alignmentRotationLocal.w, 1.0f);
}

TEST(WheelSettingsCache, RefreshContactDerivesClampsAndWallCosines) {
  VEXA_ContactSettings contact = VEXA_ContactSettings::Create(0.35f, 0.2f);
  VEXA_WheelSettingsCache cache;
  cache.sprungMassOverride = 42.0f;
  cache.RefreshContact(contact);
  EXPECT_EQ(cache.travel, 0.2f);
  EXPECT_EQ(cache.startMargin, 0.05f);
  // cos 75° and, below, cos 70°: a latched wall is judged by a different angle than a new one.
  EXPECT_NEAR(cache.cosWall, 0.2588f, 1e-4f);
  EXPECT_NEAR(cache.cosWallLatched, 0.3420f, 1e-4f);
  EXPECT_EQ(cache.sprungMassOverride, 42.0f);  // untouched

  contact.travel = 0.0f;
  contact.startMargin = -1.0f;
  // The same cache is refreshed again, so the earlier 0.2 and 0.05 must give way to the lower
  // bounds.
  cache.RefreshContact(contact);
  EXPECT_EQ(cache.travel, 0.001f);
  EXPECT_EQ(cache.startMargin, 0.0f);
}

TEST(WheelSettingsCache, SprungMassOverrideReportsChanges) {
  VEXA_WheelSettingsCache cache;
  EXPECT_FALSE(cache.RefreshSprungMassOverride(0.0f));
  EXPECT_TRUE(cache.RefreshSprungMassOverride(350.0f));
  EXPECT_EQ(cache.sprungMassOverride, 350.0f);
  EXPECT_FALSE(cache.RefreshSprungMassOverride(350.0f));
  // A stored non-number does not report a change on every step.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN differs from itself, so a plain != would also return true for the second call.
  EXPECT_TRUE(cache.RefreshSprungMassOverride(nan));
  EXPECT_FALSE(cache.RefreshSprungMassOverride(nan));
}

}  // namespace
}  // namespace QuorvaneGames
