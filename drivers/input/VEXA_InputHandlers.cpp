// The input stage's button handlers: what a press of the player's buttons
// does to the player's vehicle.

#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/replay/VEXA_Recorder.h"

namespace QuorvaneGames {

namespace {

using Manager = VEXA_InputManager;

// The spelling is the one the informer texts end in: Toggle joins it to the end of "Switched ABS
// To ", which gives "Switched ABS To True".
const char* Word(bool value) { return value ? "True" : "False"; }

// The switch has no default branch, so a compiler that warns about unhandled enumerators can point
// here when a transmission type is added. The return after it covers a value that matches no
// enumerator. The result is a string literal, so callers may keep the pointer and never free it.
const char* TransmissionName(VEXA_Gearbox::TransmissionType type) {
  switch (type) {
    case VEXA_Gearbox::TransmissionType::Manual: return "Manual";
    case VEXA_Gearbox::TransmissionType::Automatic: return "Automatic";
    case VEXA_Gearbox::TransmissionType::Automatic_DNRP: return "Automatic_DNRP";
  }
  return "Unknown";
}

// Built like TransmissionName: a new selector position needs its own case, otherwise the informer
// shows "Unknown" for it.
const char* SelectorName(VEXA_Gearbox::SemiAutomaticDNRPGear gear) {
  switch (gear) {
    case VEXA_Gearbox::SemiAutomaticDNRPGear::D: return "D";
    case VEXA_Gearbox::SemiAutomaticDNRPGear::N: return "N";
    case VEXA_Gearbox::SemiAutomaticDNRPGear::R: return "R";
    case VEXA_Gearbox::SemiAutomaticDNRPGear::P: return "P";
  }
  return "Unknown";
}

// Attaches or detaches every handler; one list keeps both directions in the
// same order.
template <class Op>
void ForEachHandler(VEXA_Input* stage, Op op) {
  // Each row pairs one static event with the member that answers it. The member signatures differ
  // (no argument, an int, an enum), so the rows cannot sit in a plain array and op has to accept
  // every pairing. A new button handler needs a row here; without one it is neither attached nor
  // detached.
  op(Manager::OnStartEngine, stage, &VEXA_Input::VEXA_InputManager_OnStartEngine);
  op(Manager::OnStopEngine, stage, &VEXA_Input::VEXA_InputManager_OnStopEngine);
  op(Manager::OnSteeringHelper, stage, &VEXA_Input::VEXA_InputManager_OnSteeringHelper);
  op(Manager::OnTractionHelper, stage, &VEXA_Input::VEXA_InputManager_OnTractionHelper);
  op(Manager::OnAngularDragHelper, stage, &VEXA_Input::VEXA_InputManager_OnAngularDragHelper);
  op(Manager::OnABS, stage, &VEXA_Input::VEXA_InputManager_OnABS);
  op(Manager::OnESP, stage, &VEXA_Input::VEXA_InputManager_OnESP);
  op(Manager::OnTCS, stage, &VEXA_Input::VEXA_InputManager_OnTCS);
  op(Manager::OnGearShiftedUp, stage, &VEXA_Input::VEXA_InputManager_OnGearShiftedUp);
  op(Manager::OnGearShiftedDown, stage, &VEXA_Input::VEXA_InputManager_OnGearShiftedDown);
  op(Manager::OnGearShiftedTo, stage, &VEXA_Input::VEXA_InputManager_OnGearShiftedTo);
  op(Manager::OnGearShiftedToN, stage, &VEXA_Input::VEXA_InputManager_OnGearShiftedToN);
  op(Manager::OnGearToggle, stage, &VEXA_Input::VEXA_InputManager_OnGearToggle);
  // The event and handler names differ in this row, so search for both when tracing a selector
  // press.
  op(Manager::OnAutomaticGear, stage, &VEXA_Input::VEXA_InputManager_OnAutomaticGearChanged);
  op(Manager::OnPressedLowBeamLights, stage, &VEXA_Input::VEXA_InputManager_OnPressedLowBeamLights);
  op(Manager::OnPressedHighBeamLights, stage, &VEXA_Input::VEXA_InputManager_OnPressedHighBeamLights);
  op(Manager::OnPressedLeftIndicatorLights, stage, &VEXA_Input::VEXA_InputManager_OnPressedLeftIndicatorLights);
  op(Manager::OnPressedRightIndicatorLights, stage, &VEXA_Input::VEXA_InputManager_OnPressedRightIndicatorLights);
  op(Manager::OnPressedIndicatorLights, stage, &VEXA_Input::VEXA_InputManager_OnPressedIndicatorLights);
  op(Manager::OnTrailerDetach, stage, &VEXA_Input::VEXA_InputManager_OnTrailerDetach);
  op(Manager::OnRecord, stage, &VEXA_Input::VEXO_InputManager_OnRecord);
  op(Manager::OnReplay, stage, &VEXA_Input::VEXO_InputManager_OnReplay);
}

// The call operator is a template because the event type changes with the argument list of its
// handlers. The struct holds no state, so a temporary is enough for a whole pass over the list.
struct Attach {
  template <class E, class Method>
  void operator()(E& event, VEXA_Input* stage, Method method) const {
    event.Unsubscribe(stage, method);  // never twice, should an enable come without a disable
    event.Subscribe(stage, method);
  }
};

// The stage and method have to be the same pair that Attach passed, which sharing ForEachHandler
// ensures. The events are static and do not go away with a stage, so a disabled stage stops
// hearing presses only through this step.
struct Detach {
  template <class E, class Method>
  void operator()(E& event, VEXA_Input* stage, Method method) const {
    event.Unsubscribe(stage, method);
  }
};

// The trailer hitched through the vehicle's add-on container, when attached.
VEXA_TrailerController* HitchedTrailer(VEXA_CarController& root) {
  // The container has to be tested before it is asked for the attacher, since a vehicle may have
  // no add-ons.
  VEXA_OtherAddons* addOns = root.OtherAddonsManager().get();
  if (addOns == nullptr) return nullptr;
  VEXA_TrailerAttacher* attacher = addOns->TrailAttacher().get();
  // Null stands both for a vehicle without an attacher and for an attacher with nothing hitched;
  // the caller treats the two alike.
  return attacher != nullptr ? attacher->attachedTrailer.get() : nullptr;
}

// Null when the vehicle has no add-on container or the container has no recorder. Record and
// replay presses then do nothing and give no text.
VEXA_Recorder* CarRecorder(VEXA_CarController& root) {
  VEXA_OtherAddons* addOns = root.OtherAddonsManager().get();
  return addOns != nullptr ? addOns->Recorder().get() : nullptr;
}

}  // namespace

void VEXA_Input::SubscribeButtonHandlers() { ForEachHandler(this, Attach{}); }

void VEXA_Input::UnsubscribeButtonHandlers() { ForEachHandler(this, Detach{}); }

// Null has two meanings here: the player does not drive this vehicle, or it has no gearbox. The
// gear handlers return on either before they act or announce anything.
VEXA_Gearbox* VEXA_Input::PlayerGearbox() {
  VEXA_CarController* root = PlayerRoot();
  return root != nullptr ? root->Gearbox().get() : nullptr;
}

// This is the gate in front of every handler. With two enabled vehicles in the scene both stages
// receive a press, and the one whose root is not controllable by the player gets null and stays
// still. The question is asked anew at each press, so a change of vehicle needs no new
// subscription.
VEXA_CarController* VEXA_Input::PlayerRoot() {
  VEXA_CarController* root = CarController();
  return root != nullptr && root->IsControllableByPlayer() ? root : nullptr;
}

void VEXA_Input::Inform(const std::string& text) {
  const VEXA_Settings* settings = VEXASettings();
  // Missing settings count as the debugger being off. The settings are read on each call, so
  // switching useInputDebugger takes effect with the next text; the button's action does not
  // depend on it.
  if (settings == nullptr || !settings->useInputDebugger) return;
  VEXA_Events::Event_OnVEXAUIInformer(text);
}

// The reference leads straight to the module's own field, so the flip is the whole action. The
// text is built afterwards and names the new state: a value of true becomes false and is announced
// as "False".
void VEXA_Input::Toggle(bool& value, const char* what) {
  value = !value;
  // The first piece must be a std::string, because two character pointers cannot be joined with +.
  Inform(std::string("Switched ") + what + " To " + Word(value));
}

// ---------------------------------------------------------------------------
// Engine

void VEXA_Input::VEXA_InputManager_OnStartEngine() {
  // The start button works as a toggle: a press while engineRunning is true stops the engine.
  VEXA_CarController* root = PlayerRoot();
  VEXA_Engine* engine = root != nullptr ? root->Engine().get() : nullptr;
  if (engine == nullptr) return;
  // Announced before acting, so the text tells what the press is about to do.
  if (engine->engineRunning) {
    Inform("Killing Engine");
    engine->StopEngine();
  } else {
    Inform("Starting Engine");
    engine->StartEngine();
  }
}

void VEXA_Input::VEXA_InputManager_OnStopEngine() {
  VEXA_CarController* root = PlayerRoot();
  VEXA_Engine* engine = root != nullptr ? root->Engine().get() : nullptr;
  if (engine == nullptr) return;
  // Unlike the start button, this does not look at engineRunning first, so the text also follows a
  // press with the engine already off.
  engine->StopEngine();
  Inform("Stopped Engine");
}

// ---------------------------------------------------------------------------
// Stability assists

void VEXA_Input::ToggleAssist(bool VEXA_Stability::*assist, const char* what) {
  // The member pointer selects which assist to flip, so one body serves all six buttons and the
  // null checks stay in one place. Without a stability module the press is ignored silently.
  VEXA_CarController* root = PlayerRoot();
  if (VEXA_Stability* stability = root != nullptr ? root->Stability().get() : nullptr)
    Toggle(stability->*assist, what);
}

void VEXA_Input::VEXA_InputManager_OnSteeringHelper() { ToggleAssist(&VEXA_Stability::steeringHelper, "Steering Helper"); }
void VEXA_Input::VEXA_InputManager_OnTractionHelper() { ToggleAssist(&VEXA_Stability::tractionHelper, "Traction Helper"); }
void VEXA_Input::VEXA_InputManager_OnAngularDragHelper() {
  ToggleAssist(&VEXA_Stability::angularDragHelper, "Angular Drag Helper");
}
void VEXA_Input::VEXA_InputManager_OnABS() { ToggleAssist(&VEXA_Stability::ABS, "ABS"); }
void VEXA_Input::VEXA_InputManager_OnESP() { ToggleAssist(&VEXA_Stability::ESP, "ESP"); }
void VEXA_Input::VEXA_InputManager_OnTCS() { ToggleAssist(&VEXA_Stability::TCS, "TCS"); }

// ---------------------------------------------------------------------------
// Gearbox: the gear texts are given even when a running shift skips the request.

void VEXA_Input::VEXA_InputManager_OnGearShiftedUp() {
  VEXA_Gearbox* gearbox = PlayerGearbox();
  if (gearbox == nullptr) return;
  // A press during a running shift is dropped, not stored for later, so the player has to press
  // again once shiftingNow is false.
  if (!gearbox->shiftingNow) gearbox->ShiftUp();
  Inform("Shifted Up");
}

void VEXA_Input::VEXA_InputManager_OnGearShiftedDown() {
  VEXA_Gearbox* gearbox = PlayerGearbox();
  if (gearbox == nullptr) return;
  if (!gearbox->shiftingNow) gearbox->ShiftDown();
  Inform("Shifted Down");
}

void VEXA_Input::VEXA_InputManager_OnGearShiftedTo(int gear) {
  VEXA_Gearbox* gearbox = PlayerGearbox();
  if (gearbox == nullptr) return;
  // The gear is passed on as an index and printed the same way: first gear reads "Shifted To: 0"
  // and reverse "Shifted To: -1".
  if (!gearbox->shiftingNow) gearbox->ShiftToGear(gear);
  Inform("Shifted To: " + std::to_string(gear));
}

void VEXA_Input::VEXA_InputManager_OnGearShiftedToN() {
  VEXA_Gearbox* gearbox = PlayerGearbox();
  if (gearbox == nullptr) return;
  gearbox->ShiftToN();  // toggles neutral, unless a shift runs
  // The state is read after the call, so the text follows what the gearbox reports now and not
  // what the press asked for.
  const bool neutral = gearbox->currentGearState.gearState == VEXA_Gearbox::GearState::Neutral;
  Inform(neutral ? "Shifted To N" : "Shifted From N");
}

void VEXA_Input::VEXA_InputManager_OnGearToggle(VEXA_Gearbox::TransmissionType transmissionType) {
  VEXA_Gearbox* gearbox = PlayerGearbox();
  if (gearbox == nullptr) return;
  // Despite the word toggle in the name, the event carries the wanted type and it is stored as
  // given. No shiftingNow test applies here.
  gearbox->transmissionType = transmissionType;
  Inform(std::string("Automatic Gearbox = ") + TransmissionName(transmissionType));
}

void VEXA_Input::VEXA_InputManager_OnAutomaticGearChanged(VEXA_Gearbox::SemiAutomaticDNRPGear semiAutomaticDNRPGear) {
  VEXA_Gearbox* gearbox = PlayerGearbox();
  if (gearbox == nullptr) return;
  // Moving the selector also switches the gearbox to the selector-driven type, so a press of D
  // while in Manual changes both fields and is announced as "Automatic Gearbox = D".
  gearbox->transmissionType = VEXA_Gearbox::TransmissionType::Automatic_DNRP;
  gearbox->automaticGearSelector = semiAutomaticDNRPGear;
  Inform(std::string("Automatic Gearbox = ") + SelectorName(semiAutomaticDNRPGear));
}

// ---------------------------------------------------------------------------
// Lamps: one indicator mode at a time.

void VEXA_Input::ToggleLamps(bool VEXA_Lights::*lamps, const char* what) {
  VEXA_CarController* root = PlayerRoot();
  VEXA_Lights* lights = root != nullptr ? root->Lights().get() : nullptr;
  if (lights == nullptr) return;
  // The three indicator modes exclude each other: switching one clears the others.
  for (bool VEXA_Lights::*indicator : {&VEXA_Lights::indicatorsLeft, &VEXA_Lights::indicatorsRight,
                                       &VEXA_Lights::indicatorsAll})
    if (lamps == indicator)
      for (bool VEXA_Lights::*other : {&VEXA_Lights::indicatorsLeft, &VEXA_Lights::indicatorsRight,
                                       &VEXA_Lights::indicatorsAll})
        if (other != lamps) lights->*other = false;
  // The loop leaves the pressed lamp's own flag alone, so the flip works on its real value. With
  // left on, a press of right clears left and turns right from false to true; a second press finds
  // the others already false and turns right off, leaving no indicator on.
  Toggle(lights->*lamps, what);
}

// The beam flags match none of the three indicator members, so a beam press leaves the indicators
// as they are. Low and high beam are also independent of each other here.
void VEXA_Input::VEXA_InputManager_OnPressedLowBeamLights() {
  ToggleLamps(&VEXA_Lights::lowBeamHeadlights, "Low Beam Lights");
}
void VEXA_Input::VEXA_InputManager_OnPressedHighBeamLights() {
  ToggleLamps(&VEXA_Lights::highBeamHeadlights, "High Beam Lights");
}
void VEXA_Input::VEXA_InputManager_OnPressedLeftIndicatorLights() {
  ToggleLamps(&VEXA_Lights::indicatorsLeft, "Left Indicators");
}
void VEXA_Input::VEXA_InputManager_OnPressedRightIndicatorLights() {
  ToggleLamps(&VEXA_Lights::indicatorsRight, "Right Indicators");
}
// All indicators is a flag of its own, not left and right both set: switching it on leaves those
// two false.
void VEXA_Input::VEXA_InputManager_OnPressedIndicatorLights() {
  ToggleLamps(&VEXA_Lights::indicatorsAll, "All Indicators");
}

// ---------------------------------------------------------------------------
// Trailer and recorder

void VEXA_Input::VEXA_InputManager_OnTrailerDetach() {
  VEXA_CarController* root = PlayerRoot();
  // With nothing hitched the press ends here without a text, so "Trailer Detached" appears only
  // after DetachTrailer was called.
  VEXA_TrailerController* trailer = root != nullptr ? HitchedTrailer(*root) : nullptr;
  if (trailer == nullptr) return;
  trailer->DetachTrailer();
  Inform("Trailer Detached");
}

void VEXA_Input::VEXO_InputManager_OnRecord() {
  VEXA_CarController* root = PlayerRoot();
  VEXA_Recorder* recorder = root != nullptr ? CarRecorder(*root) : nullptr;
  if (recorder == nullptr) return;
  recorder->Record();
  // One button both starts and stops, so the mode is read after Record() to tell which happened.
  // Any mode other than Record is reported as stopped.
  Inform(recorder->mode == VEXA_Recorder::RecorderMode::Record ? "Recording Started" : "Recording Stopped");
}

void VEXA_Input::VEXO_InputManager_OnReplay() {
  VEXA_CarController* root = PlayerRoot();
  VEXA_Recorder* recorder = root != nullptr ? CarRecorder(*root) : nullptr;
  if (recorder == nullptr) return;
  recorder->Play();
  // As with recording, the mode left by Play() decides the text, so the order of these two lines
  // matters.
  Inform(recorder->mode == VEXA_Recorder::RecorderMode::Play ? "Replaying Started" : "Replaying Stopped");
}

}  // namespace QuorvaneGames
