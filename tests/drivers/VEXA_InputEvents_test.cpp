/*
 * Simulated keyboards, mice and gear shifters are pressed and released, and the events the input
 * manager raises are compared as lines of text. An EventLog subscribes to the events and turns
 * each into a line with its argument; Take hands over the lines gathered since the last call, so
 * every check covers just the steps before it. Besides the events, the tests follow
 * `hShifterGear`, the gate the manager believes is engaged, because it decides whether leaving a
 * gate means neutral. The last test checks that the static events do not carry listeners from one
 * runtime to the next.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/drivers/input/VEXA_InputManager.h"
#include "tests/drivers/input_manager_support.h"

namespace {

using namespace platform;
using QuorvaneGames::VEXA_Gearbox;
using QuorvaneGames::VEXA_InputManager;
using drivers_test::EventLog;
using drivers_test::InputManagerTest;
using Lines = std::vector<std::string>;

class InputEventsTest : public InputManagerTest {
 protected:
  InputEventsTest() {
    // The log subscribes before the manager is fetched, so an event raised early on is not lost.
    log.SubscribeAll();
    Manager();
  }
  EventLog log;
};

TEST_F(InputEventsTest, EveryButtonActionRaisesItsEventOnPressOnly) {
  struct Case {
    const char* key;
    const char* event;
  };
  // Number keys sit one above the gear they ask for: "1" gives gear 0 and "6" gives gear 5, while
  // "r" gives -1.
  const Case cases[] = {
      {"i", "StartEngine"},       {"l", "LowBeam"},         {"k", "HighBeam"},
      {"e", "RightIndicator"},    {"q", "LeftIndicator"},   {"z", "Indicators"},
      {"leftShift", "GearShiftedUp"}, {"leftCtrl", "GearShiftedDown"}, {"t", "TrailerDetach"},
      {"n", "GearShiftedToN"},    {"c", "ChangedCamera"},   {"b", "LookBack true"},
      {"f9", "Record"},           {"f10", "Replay"},        {"f2", "FeatureLab"},
      {"tab", "FeatureLab"},
      {"1", "GearShiftedTo 0"},   {"6", "GearShiftedTo 5"}, {"r", "GearShiftedTo -1"},
  };
  Keyboard& keys = input().AddDevice<Keyboard>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Press(keys, c.key);
    EXPECT_EQ(log.Take(), Lines{c.event});
    Release(keys, c.key);
    // Look back lasts as long as its key is held, so it alone in this table reports the release
    // too.
    if (std::string(c.key) == "b")
      EXPECT_EQ(log.Take(), Lines{"LookBack false"});
    else
      EXPECT_EQ(log.Take(), Lines{});
  }
  Mouse& mouse = input().AddDevice<Mouse>();
  input().Press(mouse.rightButton());
  // A frame runs between press and release so that the manager sees each as a change of its own.
  rt().Frame();
  input().Release(mouse.rightButton());
  rt().Frame();
  EXPECT_EQ(log.Take(), (Lines{"HoldOrbit true", "HoldOrbit false"}));
}

TEST_F(InputEventsTest, AKeyboardGearSelectsOnPressAndHoldsNoGate) {
  Keyboard& keys = input().AddDevice<Keyboard>();
  Press(keys, "3");
  EXPECT_EQ(log.Take(), Lines{"GearShiftedTo 2"});
  // Had the key been stored as a gate, letting go of it would count as leaving the gate and shift
  // to neutral.
  EXPECT_EQ(Manager().hShifterGear, VEXA_InputManager::NO_GATE);
  Release(keys, "3");
  EXPECT_EQ(log.Take(), Lines{});
}

// Shifter gate sequences: "+gear2" engages a gate, "-gear2" pulls out of it.
TEST_F(InputEventsTest, ShifterGatesSelectTheirGearAndReturnToNeutralWhenLeft) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    Lines events;
    int heldAfter;  // hShifterGear after the steps
  };
  // The cases share one shifter, and the second depends on the first leaving gate 3 engaged. In
  // the first, gate 2 stores 1 and gate 3 stores 2; the late release of gate 2 no longer matches
  // the stored gear, so it raises nothing.
  const Case cases[] = {
      {"gate 3 after gate 2, whose release comes late",
       {"+gear2", "+gear3", "-gear2"},
       {"GearShiftedTo 1", "GearShiftedTo 2"},
       2},
      {"out of gate 3 after that", {"-gear3"}, {"GearShiftedToN"}, VEXA_InputManager::NO_GATE},
      {"pulled out of the gate held", {"+gear2", "-gear2"}, {"GearShiftedTo 1", "GearShiftedToN"},
       VEXA_InputManager::NO_GATE},
      {"out of reverse", {"+reverse", "-reverse"}, {"GearShiftedTo -1", "GearShiftedToN"},
       VEXA_InputManager::NO_GATE},
  };
  HShifter& shifter = input().AddDevice<HShifter>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& step : c.steps) {
      // The first character chooses press or release, and the rest is the name of the control.
      if (step[0] == '+')
        Press(shifter, step.substr(1));
      else
        Release(shifter, step.substr(1));
    }
    EXPECT_EQ(log.Take(), c.events);
    EXPECT_EQ(Manager().hShifterGear, c.heldAfter);
  }
}

TEST_F(InputEventsTest, NeutralClearsTheHeldGate) {
  HShifter& shifter = input().AddDevice<HShifter>();
  Keyboard& keys = input().AddDevice<Keyboard>();
  Press(shifter, "gear4");
  EXPECT_EQ(Manager().hShifterGear, 3);
  Press(keys, "n");
  EXPECT_EQ(Manager().hShifterGear, VEXA_InputManager::NO_GATE);
  // The gate was already cleared by the key, so this release must not raise a second neutral
  // event.
  Release(shifter, "gear4");
  EXPECT_EQ(log.Take(), (Lines{"GearShiftedTo 3", "GearShiftedToN"}));
}

TEST_F(InputEventsTest, TypingSilencesPressesButNotTheReleaseOfHeldCameraButtons) {
  Keyboard& keys = input().AddDevice<Keyboard>();
  HShifter& shifter = input().AddDevice<HShifter>();
  // Both controls go down before typing starts, so their releases below have something to end. If
  // those were silenced, the camera would stay turned back and the gear engaged.
  Press(keys, "b");
  Press(shifter, "gear2");
  EXPECT_EQ(log.Take(), (Lines{"LookBack true", "GearShiftedTo 1"}));
  SetTyping(true);
  Press(keys, "c");
  Press(keys, "leftShift");
  Release(keys, "b");
  Release(shifter, "gear2");  // releases of gates are not guarded either
  EXPECT_EQ(log.Take(), (Lines{"LookBack false", "GearShiftedToN"}));
}

TEST_F(InputEventsTest, RaiseOperationsCarryTheirArguments) {
  VEXA_InputManager& m = Manager();
  m.ToggleGear(VEXA_Gearbox::TransmissionType::Automatic_DNRP);
  m.AutomaticGear(VEXA_Gearbox::SemiAutomaticDNRPGear::R);
  m.LookBackCamera(true);
  m.StopEngine();
  m.SteeringHelper();
  m.TractionHelper();
  m.AngularDragHelper();
  m.ABS();
  m.ESP();
  m.TCS();
  m.Options();
  // Enum arguments appear as numbers: `Automatic_DNRP` and `R` both print as 2.
  EXPECT_EQ(log.Take(), (Lines{"GearToggle 2", "AutomaticGear 2", "LookBack true", "StopEngine", "SteeringHelper",
                               "TractionHelper", "AngularDragHelper", "ABS", "ESP", "TCS", "Options"}));
}

TEST(InputEventsReset, HandlersOfAnEarlierRunAreGoneInTheNext) {
  // Declared outside both runtimes, so the log outlives the events' subscriptions to it.
  EventLog log;
  {
    // The inner scope ends this runtime before the next one starts, which is what makes them two
    // separate runs.
    Runtime first;
    log.SubscribeAll();
    EXPECT_EQ(VEXA_InputManager::OnGearShiftedTo.Count(), 1);
  }
  Runtime second;
  EXPECT_EQ(VEXA_InputManager::OnGearShiftedTo.Count(), 0);
  EXPECT_EQ(VEXA_InputManager::OnFeatureLab.Count(), 0);
  // Subscribes again so that ResetEvents has a listener to remove without a new runtime.
  VEXA_InputManager::OnGearShiftedUp.Subscribe(&log, &EventLog::GearShiftedUp);
  VEXA_InputManager::ResetEvents();
  EXPECT_FALSE(VEXA_InputManager::OnGearShiftedUp.HasListeners());
}

}  // namespace
