// The wheels page on the shared test vehicle: the spring written with each
// wheel's own damper kept and scaled by a later behaviour preset, the rest
// position clamped, deflating with a detached wheel, mixed skid-mark flags,
// and a vehicle without wheels.

#include <string>

#include <gtest/gtest.h>

#include "vexa/core/VEXA.h"
#include "tests/featurelab/featurelab_test_support.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace featurelab_test {
namespace {

// Writes through the wheels entries of the catalog and reads the outcome back from the four wheel
// colliders. Each test builds its own catalog, looks entries up by id and lets them reach the
// active car through the shared context. A car must be spawned before an entry is used, and the
// tests that look at single wheels must also store it in the fixture.
class WheelsEntriesTest : public FeatureLabTest {
 protected:
  // Nothing is checked on the way: the car must be set, i must be 0 to 3, and the named wheel must
  // exist.
  VEXA_WheelCollider& wheel(int i) {
    return *car->transform().Find(vehicle_test::kWheelNames[i])->gameObject().GetComponent<VEXA_WheelCollider>();
  }

  VEXA_CarController* car = nullptr;
  VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
};

TEST_F(WheelsEntriesTest, TheSpringKeepsEachWheelsDamperAndSurvivesAPresetScaled) {
  settings->behaviorTypes.resize(1);
  settings->behaviorTypes[0].suspensionSpringMultiplier = 1.5f;
  settings->behaviorTypes[0].suspensionDamperMultiplier = 1.0f;
  car = SpawnPlayer();
  // Two different damper values make it show if a spring write copied one wheel's damper to the
  // others.
  const float dampers[4] = {3000.0f, 3000.0f, 4500.0f, 4500.0f};
  for (int i = 0; i < 4; ++i) wheel(i).SetSuspensionForces(50000.0f, dampers[i]);
  const auto& spring = EntryAs<VEXA_FeatureLabSlider>(entries, "wheels-suspension-spring");

  spring.set(context, 80000.0f);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(wheel(i).SuspensionSpring(), 80000.0f);
    // The base value must follow the write, because a preset multiplies the base and not the live
    // spring.
    EXPECT_FLOAT_EQ(wheel(i).BaseSuspensionSpring, 80000.0f);
    EXPECT_FLOAT_EQ(wheel(i).SuspensionDamper(), dampers[i]);
  }
  EXPECT_FLOAT_EQ(spring.get(context), 80000.0f);

  VEXA::SetBehavior(0);
  Steps(3);
  // 80000 times the preset's 1.5 gives 120000. Scaling the earlier 50000 would give 75000.
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(wheel(i).SuspensionSpring(), 120000.0f) << i;

  // The damper mirrors it: each wheel keeps its own spring.
  wheel(0).SetSuspensionForces(70000.0f, 3000.0f);
  EntryAs<VEXA_FeatureLabSlider>(entries, "wheels-suspension-damper").set(context, 2500.0f);
  EXPECT_FLOAT_EQ(wheel(0).SuspensionSpring(), 70000.0f);
  EXPECT_FLOAT_EQ(wheel(1).SuspensionSpring(), 120000.0f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(wheel(i).BaseSuspensionDamper, 2500.0f) << i;
}

TEST_F(WheelsEntriesTest, TheRestPositionIsKeptWithinTheTravel) {
  car = SpawnPlayer();
  const auto& target = EntryAs<VEXA_FeatureLabSlider>(entries, "wheels-suspension-target-pos");
  struct Case {
    float written, stored;
  };
  // One value above the range, one below it and one inside, which must pass through unchanged.
  for (const Case c : {Case{1.3f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.4f, 0.4f}}) {
    target.set(context, c.written);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(wheel(i).SuspensionTargetPosition(), c.stored) << c.written << " " << i;
  }
}

TEST_F(WheelsEntriesTest, DeflatingSkipsADetachedWheelAndPressingAgainChangesNothing) {
  car = SpawnPlayer();
  const auto& deflate = EntryAs<VEXA_FeatureLabAction>(entries, "wheels-deflate");
  const auto& inflate = EntryAs<VEXA_FeatureLabAction>(entries, "wheels-inflate");
  EXPECT_EQ(deflate.status(context), "0/4 flat");
  inflate.invoke(context);
  EXPECT_EQ(inflate.status(context), "0/4 flat");

  // A detached wheel is skipped but still counts in the total, hence "3/4 flat" and not "3/3".
  wheel(1).DetachWheel();
  ASSERT_FALSE(wheel(1).IsLive());
  deflate.invoke(context);
  EXPECT_EQ(deflate.status(context), "3/4 flat");
  EXPECT_FALSE(wheel(1).deflated);
  // The radii are taken after the first press, so a second press that shrank a flat tyre again
  // would show.
  float radii[4];
  for (int i = 0; i < 4; ++i) radii[i] = wheel(i).Radius();
  deflate.invoke(context);
  EXPECT_EQ(deflate.status(context), "3/4 flat");
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(wheel(i).Radius(), radii[i]) << i;

  inflate.invoke(context);
  EXPECT_EQ(inflate.status(context), "0/4 flat");
}

TEST_F(WheelsEntriesTest, TheSkidMarkSwitchShowsTheFirstWheelAndSetsAll) {
  car = SpawnPlayer();
  const auto& skid = EntryAs<VEXA_FeatureLabToggle>(entries, "wheels-draw-skid");
  for (bool first : {true, false}) {
    SCOPED_TRACE(first);
    // With first true only wheel 0 is set; with first false all but wheel 0 are. A switch showing
    // "any wheel" would fail the second case, and one showing "all wheels" the first.
    for (int i = 0; i < 4; ++i) wheel(i).drawSkid = (i == 0) == first;
    EXPECT_EQ(skid.get(context), first);
    skid.set(context, !first);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(wheel(i).drawSkid, !first) << i;
  }
}

TEST_F(WheelsEntriesTest, AVehicleWithoutWheelsMakesEveryWheelsEntryUnavailable) {
  SpawnBareCar();
  // The context does have a vehicle, so the entries are unavailable for lack of wheels and not for
  // lack of a car.
  ASSERT_NE(context.V(), nullptr);
  int wheelsEntries = 0;
  for (const auto& entry : entries) {
    if (entry->category != VEXA_FeatureLabCategory::Wheels) continue;
    ++wheelsEntries;
    EXPECT_FALSE(entry->IsAvailable(&context)) << entry->id;
  }
  // Without this count the loop would also pass if no entry matched the category. It has to change
  // whenever a wheels entry is added or removed.
  EXPECT_EQ(wheelsEntries, 9);
}

}  // namespace
}  // namespace featurelab_test
