/*
 * Input events are raised directly on the manager, and the tests check what a vehicle's input
 * handlers do with them: the changed switch on the lights, stability, engine, gearbox, trailer or
 * recorder, and the text sent to the informer. The events are static and reach each vehicle that
 * listens, so two vehicles are spawned and only the one the scene manager names as the player's
 * may react. Texts collect in a static list that Take empties, so a check sees what was said since
 * the one before. Handlers must stay quiet when the car is externally controlled, its input stage
 * is disabled or it is not the player's.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/demo/VEXA_DemoTrailer.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "tests/core/vehicle_test_support.h"

namespace {

using namespace QuorvaneGames;
using M = VEXA_InputManager;
using Lines = std::vector<std::string>;
using GearState = VEXA_Gearbox::GearState;

// Held in a function-local static because the informer's listener is a plain function and cannot
// reach the fixture.
std::vector<std::string>& Informed() {
  static std::vector<std::string> lines;
  return lines;
}
void RecordInformer(const std::string& text) { Informed().push_back(text); }

// Returns a reference to the pointer so that a test can set it. It has to be set before
// RecordEngineState is subscribed, as that listener dereferences it for each text.
VEXA_Engine*& AnnouncedEngine() {
  static VEXA_Engine* engine = nullptr;
  return engine;
}
std::vector<bool>& RunningWhenAnnounced() {
  static std::vector<bool> states;
  return states;
}
void RecordEngineState(const std::string&) { RunningWhenAnnounced().push_back(AnnouncedEngine()->engineRunning); }

// Two test vehicles, the first the scene's player vehicle, with the informer
// switch on and every informer text recorded.
class InputHandlersTest : public core_test::VehicleTest {
 protected:
  void SetUp() override {
    // The settings are written before they are first asked for here, and the vehicles are spawned
    // after both.
    WriteSettings(R"("useInputDebugger": true)");
    settings_ = VEXA_RuntimeSettings::VEXASettingsInstance();
    ASSERT_NE(settings_, nullptr);
    settings_->useInputDebugger = true;
    VEXA_InputManager::Instance();
    vehicle_test::RegisterTestVehicle("TestVehicle");
    player_ = vehicle_test::SpawnTestVehicle("TestVehicle");
    other_ = vehicle_test::SpawnTestVehicle("TestVehicle", {10.0f, 0.0f, 0.0f});
    // Kinematic bodies are not moved by forces or gravity, so the cars stay put without a ground.
    for (VEXA_CarController* car : {player_, other_}) car->Rigid()->SetIsKinematic(true);
    VEXA_SceneManager::Instance()->activePlayerVehicle = platform::Ref<VEXA_CarController>(player_);
    Steps(1);
    // Comes after the spawning and the first step, and just before the subscription, so a test
    // starts with an empty list.
    Informed().clear();
    VEXA_Events::OnVEXAUIInformer.Subscribe(&RecordInformer);
  }
  // The list outlives the fixture, so its lines would otherwise still be there for a later test.
  void TearDown() override { Informed().clear(); }

  // Swapping with an empty list returns the lines and clears the store in one go.
  static Lines Take() {
    Lines taken;
    taken.swap(Informed());
    return taken;
  }
  VEXA_Lights& Lights(VEXA_CarController* car) { return *car->Lights(); }
  VEXA_Gearbox& Gearbox() { return *player_->Gearbox(); }

  VEXA_Settings* settings_ = nullptr;
  VEXA_CarController* player_ = nullptr;
  VEXA_CarController* other_ = nullptr;
};

TEST_F(InputHandlersTest, AButtonActsOnThePlayerVehicleOnly) {
  // Both vehicles hear this event. The second press shows that it is a toggle and not a plain
  // switch-on.
  M::OnPressedLowBeamLights.Invoke();
  EXPECT_TRUE(Lights(player_).lowBeamHeadlights);
  EXPECT_FALSE(Lights(other_).lowBeamHeadlights);
  EXPECT_EQ(Take(), Lines{"Switched Low Beam Lights To True"});
  M::OnPressedLowBeamLights.Invoke();
  EXPECT_FALSE(Lights(player_).lowBeamHeadlights);
  EXPECT_EQ(Take(), Lines{"Switched Low Beam Lights To False"});
}

// Every handler, each raised once: the state it changes and the text it gives.
TEST_F(InputHandlersTest, EachHandlerChangesItsSwitchAndAnnouncesIt) {
  VEXA_Stability& stability = *player_->Stability();
  VEXA_Lights& lights = Lights(player_);
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::function<bool()> changed;
    const char* text;
  };
  // Read before anything is raised, since a toggle's expected state and text both follow from the
  // starting value: with ABS on, the text has to end in "False".
  const bool abs = stability.ABS, esp = stability.ESP, tcs = stability.TCS;
  const bool steering = stability.steeringHelper, traction = stability.tractionHelper,
             angular = stability.angularDragHelper;
  auto word = [](bool value) { return std::string(value ? "True" : "False"); };
  // The second part of each pair is the value word the text ends with. For the lights it is fixed
  // to "True", as they start switched off.
  const std::vector<std::pair<Case, std::string>> cases = {
      {{"ABS", [] { M::OnABS.Invoke(); }, [&] { return stability.ABS != abs; }, "ABS"}, word(!abs)},
      {{"ESP", [] { M::OnESP.Invoke(); }, [&] { return stability.ESP != esp; }, "ESP"}, word(!esp)},
      {{"TCS", [] { M::OnTCS.Invoke(); }, [&] { return stability.TCS != tcs; }, "TCS"}, word(!tcs)},
      {{"steering", [] { M::OnSteeringHelper.Invoke(); }, [&] { return stability.steeringHelper != steering; },
        "Steering Helper"},
       word(!steering)},
      {{"traction", [] { M::OnTractionHelper.Invoke(); }, [&] { return stability.tractionHelper != traction; },
        "Traction Helper"},
       word(!traction)},
      {{"angular", [] { M::OnAngularDragHelper.Invoke(); },
        [&] { return stability.angularDragHelper != angular; }, "Angular Drag Helper"},
       word(!angular)},
      {{"high beam", [] { M::OnPressedHighBeamLights.Invoke(); }, [&] { return lights.highBeamHeadlights; },
        "High Beam Lights"},
       "True"},
      {{"right", [] { M::OnPressedRightIndicatorLights.Invoke(); }, [&] { return lights.indicatorsRight; },
        "Right Indicators"},
       "True"},
  };
  for (const auto& [c, value] : cases) {
    SCOPED_TRACE(c.name);
    c.raise();
    EXPECT_TRUE(c.changed());
    EXPECT_EQ(Take(), Lines{std::string("Switched ") + c.text + " To " + value});
  }
  ASSERT_TRUE(abs);  // the assists start on, so the ABS case above read "Switched ABS To False"
}

// Turning one mode on clears the others without a word about them: going from all to left yields a
// single text, for left. Pressing the active mode again switches it off, as the second right press
// shows.
TEST_F(InputHandlersTest, TheIndicatorModesExcludeEachOther) {
  VEXA_Lights& lights = Lights(player_);
  M::OnPressedIndicatorLights.Invoke();
  EXPECT_TRUE(lights.indicatorsAll);
  M::OnPressedLeftIndicatorLights.Invoke();
  EXPECT_TRUE(lights.indicatorsLeft);
  EXPECT_FALSE(lights.indicatorsAll);
  EXPECT_FALSE(lights.indicatorsRight);
  EXPECT_EQ(Take(), (Lines{"Switched All Indicators To True", "Switched Left Indicators To True"}));
  M::OnPressedRightIndicatorLights.Invoke();
  EXPECT_TRUE(lights.indicatorsRight);
  EXPECT_FALSE(lights.indicatorsLeft);
  M::OnPressedRightIndicatorLights.Invoke();
  EXPECT_FALSE(lights.indicatorsRight);
  EXPECT_EQ(Take(), (Lines{"Switched Right Indicators To True", "Switched Right Indicators To False"}));
}

TEST_F(InputHandlersTest, StartEngineAnnouncesBeforeTogglingTheEngine) {
  VEXA_Engine& engine = *player_->Engine();
  ASSERT_TRUE(engine.engineRunning);
  // The text is out before the engine changes: its listener sees the old state.
  RunningWhenAnnounced() = {};
  AnnouncedEngine() = &engine;
  // This second listener notes the engine's state at the moment of each text, while RecordInformer
  // goes on collecting the texts themselves.
  VEXA_Events::OnVEXAUIInformer.Subscribe(&RecordEngineState);
  M::OnStartEngine.Invoke();
  EXPECT_FALSE(engine.engineRunning);
  EXPECT_EQ(Take(), Lines{"Killing Engine"});
  M::OnStartEngine.Invoke();
  EXPECT_EQ(Take(), Lines{"Starting Engine"});
  // The first text comes with the engine still running and the second with it still stopped, so
  // both are sent ahead of the change.
  EXPECT_EQ(RunningWhenAnnounced(), (std::vector<bool>{true, false}));
  // Removed before the stop event, whose timing is not part of this check.
  VEXA_Events::OnVEXAUIInformer.Unsubscribe(&RecordEngineState);
  // Starting is not immediate, unlike killing the engine, so the flag is read only after these
  // steps.
  Steps(60);  // the engine's start delay
  EXPECT_TRUE(engine.engineRunning);
  // Unlike the start event, which toggles, this one only ever stops the engine here.
  M::OnStopEngine.Invoke();
  EXPECT_FALSE(engine.engineRunning);
  EXPECT_EQ(Take(), Lines{"Stopped Engine"});
}

TEST_F(InputHandlersTest, GearTextsComeEvenWhenARunningShiftSkipsTheRequest) {
  Gearbox().ShiftUp();
  ASSERT_TRUE(Gearbox().shiftingNow);
  // Taken after ShiftUp has begun, so it is the gear the running shift is heading for; the three
  // requests below must leave it alone.
  const int target = Gearbox().TargetGear();
  M::OnGearShiftedUp.Invoke();
  M::OnGearShiftedDown.Invoke();
  M::OnGearShiftedTo.Invoke(4);
  EXPECT_EQ(Gearbox().TargetGear(), target);
  // The texts report the request, not its outcome: all three appear although none took effect.
  EXPECT_EQ(Take(), (Lines{"Shifted Up", "Shifted Down", "Shifted To: 4"}));
  Steps(30);  // the shift ends
  ASSERT_FALSE(Gearbox().shiftingNow);
  // With no shift running the same event is accepted, and -1 becomes the target gear.
  M::OnGearShiftedTo.Invoke(-1);
  EXPECT_EQ(Gearbox().TargetGear(), -1);
  EXPECT_EQ(Take(), Lines{"Shifted To: -1"});
}

TEST_F(InputHandlersTest, NeutralTogglesAndTheTransmissionFollowsTheSelector) {
  ASSERT_EQ(Gearbox().currentGearState.gearState, GearState::InForwardGear);
  M::OnGearShiftedToN.Invoke();
  EXPECT_EQ(Gearbox().currentGearState.gearState, GearState::Neutral);
  // The second press leaves neutral and returns to the forward gear, with a text of its own.
  M::OnGearShiftedToN.Invoke();
  EXPECT_EQ(Gearbox().currentGearState.gearState, GearState::InForwardGear);
  EXPECT_EQ(Take(), (Lines{"Shifted To N", "Shifted From N"}));

  M::OnGearToggle.Invoke(VEXA_Gearbox::TransmissionType::Manual);
  EXPECT_EQ(Gearbox().transmissionType, VEXA_Gearbox::TransmissionType::Manual);
  // The gearbox is on manual at this point, so the check that follows shows that a selector event
  // changes the transmission type as well as the selector.
  M::OnAutomaticGear.Invoke(VEXA_Gearbox::SemiAutomaticDNRPGear::R);
  EXPECT_EQ(Gearbox().transmissionType, VEXA_Gearbox::TransmissionType::Automatic_DNRP);
  EXPECT_EQ(Gearbox().automaticGearSelector, VEXA_Gearbox::SemiAutomaticDNRPGear::R);
  EXPECT_EQ(Take(), (Lines{"Automatic Gearbox = Manual", "Automatic Gearbox = R"}));
}

TEST_F(InputHandlersTest, TrailerDetachActsOnlyOnAHitchedTrailer) {
  // With nothing on the hitch there is neither a change nor a text.
  M::OnTrailerDetach.Invoke();
  EXPECT_EQ(Take(), Lines{});

  VEXA_DemoTrailer::Register("Trailer");
  VEXA_TrailerController* trailer = VEXA_DemoTrailer::Spawn("Trailer", {0.0f, 0.0f, -6.0f});
  trailer->timer = 0.0f;
  trailer->AttachTrailer(player_);
  VEXA_TrailerAttacher* hitch = player_->OtherAddonsManager()->TrailAttacher().get();
  ASSERT_EQ(hitch->attachedTrailer.get(), trailer);
  M::OnTrailerDetach.Invoke();
  // The link is held at both ends, so the trailer's flag and the hitch's reference both have to be
  // cleared.
  EXPECT_FALSE(trailer->attached);
  EXPECT_EQ(hitch->attachedTrailer.get(), nullptr);
  EXPECT_EQ(Take(), Lines{"Trailer Detached"});
}

TEST_F(InputHandlersTest, RecordAndReplayToggleTheCarsRecorder) {
  // Without a recorder the handler must return quietly.
  M::OnRecord.Invoke();  // no recorder yet
  EXPECT_EQ(Take(), Lines{});
  auto* recorder = player_->gameObject().AddComponent<VEXA_Recorder>();
  player_->OtherAddonsManager()->SetRecorder(platform::Ref<VEXA_Recorder>(recorder));
  M::OnRecord.Invoke();
  EXPECT_EQ(recorder->mode, VEXA_Recorder::RecorderMode::Record);
  // The second press ends a recording that had no physics step in which to gather anything, which
  // leaves replay with nothing to play.
  M::OnRecord.Invoke();
  M::OnReplay.Invoke();  // nothing recorded to play
  EXPECT_EQ(Take(), (Lines{"Recording Started", "Recording Stopped", "Replaying Stopped"}));
}

// Cases in which no handler may act or speak.
TEST_F(InputHandlersTest, NothingActsOnAVehicleThePlayerDoesNotDrive) {
  // Raises each event once only. Many of them are toggles, and a second press would undo the first
  // and hide a handler that had acted.
  auto raiseAll = [] {
    M::OnStartEngine.Invoke();
    M::OnStopEngine.Invoke();
    M::OnABS.Invoke();
    M::OnESP.Invoke();
    M::OnTCS.Invoke();
    M::OnSteeringHelper.Invoke();
    M::OnTractionHelper.Invoke();
    M::OnAngularDragHelper.Invoke();
    M::OnGearShiftedUp.Invoke();
    M::OnGearShiftedDown.Invoke();
    M::OnGearShiftedTo.Invoke(3);
    M::OnGearShiftedToN.Invoke();
    // Manual and P are used because they differ from the automatic transmission the car starts
    // with, so a handler that acted would be noticed.
    M::OnGearToggle.Invoke(VEXA_Gearbox::TransmissionType::Manual);
    M::OnAutomaticGear.Invoke(VEXA_Gearbox::SemiAutomaticDNRPGear::P);
    M::OnPressedLowBeamLights.Invoke();
    M::OnPressedHighBeamLights.Invoke();
    M::OnPressedLeftIndicatorLights.Invoke();
    M::OnPressedRightIndicatorLights.Invoke();
    M::OnPressedIndicatorLights.Invoke();
    M::OnTrailerDetach.Invoke();
    M::OnRecord.Invoke();
    M::OnReplay.Invoke();
  };
  // Compares with the state the car starts in, which is possible because every block below must
  // leave it as it was.
  auto unchanged = [&] {
    VEXA_Stability& stability = *player_->Stability();
    VEXA_Lights& lights = Lights(player_);
    EXPECT_TRUE(player_->Engine()->engineRunning);
    EXPECT_TRUE(stability.ABS && stability.ESP && stability.TCS);
    EXPECT_FALSE(Gearbox().shiftingNow);
    EXPECT_EQ(Gearbox().currentGearState.gearState, GearState::InForwardGear);
    EXPECT_EQ(Gearbox().transmissionType, VEXA_Gearbox::TransmissionType::Automatic);
    EXPECT_FALSE(lights.lowBeamHeadlights || lights.highBeamHeadlights || lights.indicatorsLeft ||
                 lights.indicatorsRight || lights.indicatorsAll);
  };

  {
    SCOPED_TRACE("externally controlled");
    player_->externalControl = true;
    raiseAll();
    unchanged();
    EXPECT_EQ(Take(), Lines{});
    // Put back so that the next block tests its own condition alone.
    player_->externalControl = false;
  }
  {
    SCOPED_TRACE("input stage disabled");
    player_->Inputs()->SetEnabled(false);
    raiseAll();
    unchanged();
    EXPECT_EQ(Take(), Lines{});
    player_->Inputs()->SetEnabled(true);
  }
  {
    SCOPED_TRACE("the other vehicle alone hears the press, and is not the player's");
    // One listener for each vehicle. Disabling the player's input stage takes its handler off the
    // event and enabling it adds it again, so the count goes from 2 to 1 and back.
    EXPECT_EQ(M::OnABS.Count(), 2);
    player_->Inputs()->SetEnabled(false);
    EXPECT_EQ(M::OnABS.Count(), 1);
    // Now the other car is the only listener, and it has to recognise that it is not the player's
    // vehicle.
    raiseAll();
    EXPECT_EQ(Take(), Lines{});
    EXPECT_TRUE(other_->Stability()->ABS);
    player_->Inputs()->SetEnabled(true);
    EXPECT_EQ(M::OnABS.Count(), 2);
  }
}

TEST_F(InputHandlersTest, WithoutTheInputDebuggerHandlersActSilently) {
  // Turned off after the vehicles are set up, so the handlers have to look at the setting when an
  // event arrives. It governs the texts alone: the light, the gear and the engine still change.
  settings_->useInputDebugger = false;
  M::OnPressedLowBeamLights.Invoke();
  M::OnGearShiftedToN.Invoke();
  M::OnStartEngine.Invoke();
  EXPECT_TRUE(Lights(player_).lowBeamHeadlights);
  EXPECT_EQ(Gearbox().currentGearState.gearState, GearState::Neutral);
  EXPECT_FALSE(player_->Engine()->engineRunning);
  EXPECT_EQ(Take(), Lines{});
}

}  // namespace
