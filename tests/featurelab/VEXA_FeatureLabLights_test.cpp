// The lamps page on the shared test vehicle and on a bare vehicle: no lamp
// set, an empty lamp list, the signals switching each other off, the brake
// and reverse readout, and mixed breakable lamps with a broken one.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Lights.h"
#include "tests/featurelab/featurelab_test_support.h"

namespace featurelab_test {
namespace {

// Checks the lamp entries against the fields of the car's lamp set in both directions: toggles are
// written and the fields inspected, or fields are set and the entries read. Availability depends
// on two things, the lamp set itself and, for the breakable switch, a list that is not empty. The
// array lists the page's ids so that both availability tests walk the same set.
const char* const kLampIds[] = {"lights-low-beam",  "lights-high-beam",           "lights-indicator-left",
                                "lights-indicator-right", "lights-hazards", "lights-brake-reverse-status",
                                "lights-breakable"};

class LightsEntriesTest : public FeatureLabTest {
 protected:
  VEXA_Lights& lights() { return *car->Lights(); }
  const VEXA_FeatureLabToggle& toggle(const char* id) { return EntryAs<VEXA_FeatureLabToggle>(entries, id); }

  VEXA_CarController* car = nullptr;
  VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
};

TEST_F(LightsEntriesTest, WithoutALampSetEveryLampEntryIsUnavailable) {
  car = SpawnBareCar();
  for (const char* id : kLampIds) EXPECT_FALSE(Entry(entries, id).IsAvailable(&context)) << id;
}

TEST_F(LightsEntriesTest, AnEmptyLampListTakesAwayOnlyTheBreakableSwitch) {
  car = SpawnPlayer();
  // The lamp set stays in place and just its list is emptied, which separates entries that need
  // the set from the one that needs actual lamps.
  lights().lights.clear();
  for (const char* id : kLampIds)
    EXPECT_EQ(Entry(entries, id).IsAvailable(&context), std::string(id) != "lights-breakable") << id;
}

TEST_F(LightsEntriesTest, TurningASignalOnSwitchesTheOtherTwoOffAndOffTouchesOnlyItself) {
  car = SpawnPlayer();
  lights().indicatorsLeft = true;
  toggle("lights-hazards").set(context, true);
  EXPECT_FALSE(lights().indicatorsLeft);
  EXPECT_FALSE(lights().indicatorsRight);
  EXPECT_TRUE(lights().indicatorsAll);

  // Written to the field directly, past the switches, so that right and hazards are on together.
  // Switching left off must then leave both alone.
  lights().indicatorsRight = true;
  toggle("lights-indicator-left").set(context, false);
  EXPECT_FALSE(lights().indicatorsLeft);
  EXPECT_TRUE(lights().indicatorsRight);
  EXPECT_TRUE(lights().indicatorsAll);

  toggle("lights-indicator-right").set(context, true);
  EXPECT_TRUE(lights().indicatorsRight);
  EXPECT_FALSE(lights().indicatorsAll);
}

TEST_F(LightsEntriesTest, TheReadoutShowsTheBrakeAndReverseLamps) {
  car = SpawnPlayer();
  const auto& status = EntryAs<VEXA_FeatureLabReadout>(entries, "lights-brake-reverse-status");
  struct Case {
    bool brake, reverse;
    const char* text;
  };
  // Exactly one lamp is on in each row, so a readout with brake and reverse swapped would fail
  // both.
  for (const Case c : {Case{true, false, "Brake: ON   Reverse: off"}, Case{false, true, "Brake: off   Reverse: ON"}}) {
    lights().brakeLights = c.brake;
    lights().reverseLights = c.reverse;
    EXPECT_EQ(status.read(context), c.text);
  }
}

TEST_F(LightsEntriesTest, MixedBreakableLampsReadTrueAndABrokenLampStaysBroken) {
  car = SpawnPlayer();
  std::vector<VEXA_Light*> lamps;
  for (const auto& lamp : lights().lights) lamps.push_back(lamp.get());
  ASSERT_GE(lamps.size(), 2u);
  for (VEXA_Light* lamp : lamps) lamp->isBreakable = false;
  // One breakable lamp among others that are not is enough for the switch to read true.
  lamps[1]->isBreakable = true;
  lamps[0]->broken = true;
  const auto& breakable = toggle("lights-breakable");
  EXPECT_TRUE(breakable.get(context));

  // Writing back the value just read is not neutral: the mixed list becomes breakable throughout,
  // because the write goes to every lamp.
  breakable.set(context, breakable.get(context));
  for (VEXA_Light* lamp : lamps) EXPECT_TRUE(lamp->isBreakable);
  // The write reaches isBreakable and leaves the broken flag alone, so changing the switch does
  // not repair a lamp.
  EXPECT_TRUE(lamps[0]->broken);
  breakable.set(context, false);
  EXPECT_FALSE(breakable.get(context));
  EXPECT_TRUE(lamps[0]->broken);
}

}  // namespace
}  // namespace featurelab_test
