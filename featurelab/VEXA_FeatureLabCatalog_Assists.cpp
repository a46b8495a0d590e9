// The assists page: the stability module's assists and helpers, the input
// stage's driving aids and three live states (hill hold, speed limiter,
// assist authority under the handbrake).
#include <algorithm>
#include <string>

#include "vexa/core/modules/VEXA_Limiter.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::FieldBoolText;
using featurelab_detail::FieldGet;
using featurelab_detail::FieldSet;
using featurelab_detail::Require;
using featurelab_detail::Vehicle;
using Ctx = VEXA_FeatureLabContext;

// Stamped on each entry of this page. ResetCategory picks entries by this value, so one made with
// another category would be left out when the assists are reset.
constexpr VEXA_FeatureLabCategory kAssists = VEXA_FeatureLabCategory::Assists;
// Damping the body falls back to when no behaviour preset is in force.
constexpr float kAssistsDefaultAngularDrag = 0.1f;

// Used wherever an entry gives no more specific reason: the toggle helpers below take these as
// default arguments, and the slider helpers pass them directly.
const char* const kAssistsReasonStability = "Requires the optional VEXA_Stability component.";
const char* const kAssistsReasonInput = "Requires the optional VEXA_Input component.";

// The component is looked up again on each call and not cached, so a binding follows a change of
// player vehicle and holds no pointer into the previous one.
VEXA_Stability& AssistsStability(const Ctx& c) { return Require(Vehicle(c).Stability(), "VEXA_Stability"); }
VEXA_Input& AssistsInput(const Ctx& c) { return Require(Vehicle(c).Inputs(), "VEXA_Input"); }
// The limiter hangs off the addons manager, so there are two links that can be absent. Each has
// its own Require with its own name, which tells the two failures apart.
VEXA_Limiter& AssistsLimiter(const Ctx& c) {
  VEXA_OtherAddons& addons = Require(Vehicle(c).OtherAddonsManager(), "VEXA_OtherAddons");
  return Require(addons.Limiter(), "VEXA_Limiter");
}

// These predicates test the pointer and leave Require to the bindings: a missing component is an
// ordinary answer here, not an error. The host asks for availability outside the try block that
// guards its captures. They still go through Vehicle(c), so a player vehicle must exist first,
// which the host checks before its loop.
bool AssistsHasStability(const Ctx& c) { return Vehicle(c).Stability().get() != nullptr; }
bool AssistsHasInput(const Ctx& c) { return Vehicle(c).Inputs().get() != nullptr; }
// The second link is followed only when the first exists, and the local keeps both tests on the
// same addons reference.
bool AssistsHasLimiter(const Ctx& c) {
  const platform::Ref<VEXA_OtherAddons> addons = Vehicle(c).OtherAddonsManager();
  return addons && addons->Limiter();
}

// The mode crosses the binding as a plain int, and both directions use the same cast, so a
// captured value comes back as the same mode. The numbers are those of ESPMode, and the labels
// given to the esp-mode entry must keep that order.
int AssistsGetEspMode(const Ctx& c) { return static_cast<int>(AssistsStability(c).espMode); }
void AssistsSetEspMode(const Ctx& c, int index) {
  AssistsStability(c).espMode = static_cast<VEXA_Stability::ESPMode>(index);
}

// Off also puts the body's angular damping back: the helper raises it with
// speed while on and would leave its last value behind.
void AssistsSaveAngularDrag(const Ctx& c, VEXA_FeatureLabSideState& out) {
  // One value is saved, in slot 0, and the restore below reads that same slot. A second saved
  // value would have to be added to both functions in the same order.
  out.push_back(Require(Vehicle(c).Rigid(), "the vehicle's rigid body").angularDrag());
}
void AssistsRestoreAngularDrag(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  // An empty state means nothing was saved, and the body's damping is then left as it is.
  if (!in.empty()) Require(Vehicle(c).Rigid(), "the vehicle's rigid body").SetAngularDrag(in[0]);
}

// Switching on only sets the flag, while switching off has a second effect on the rigid body.
// Resetting the entry to a default of off therefore rewrites the body's damping too, even if the
// helper was already off.
void AssistsSetAngularDragHelper(const Ctx& c, bool on) {
  VEXA_CarController& vehicle = Vehicle(c);
  VEXA_Stability& stability = Require(vehicle.Stability(), "VEXA_Stability");
  if (on) {
    stability.angularDragHelper = true;
    return;
  }
  // The body is fetched before the flag is cleared, so a failed lookup leaves the helper and the
  // damping both unchanged, not half switched.
  platform::Rigidbody& body = Require(vehicle.Rigid(), "the vehicle's rigid body");
  stability.angularDragHelper = false;
  const VEXA_Settings::BehaviorType* preset = vehicle.GetVehicleBehaviorType();
  // The value comes from the preset in force now, not from what the body had when the helper was
  // switched on. With a preset whose angularDrag is 0.5 the body gets 0.5; without a preset it
  // gets 0.1.
  body.SetAngularDrag(preset != nullptr ? preset->angularDrag : kAssistsDefaultAngularDrag);
}

// How much authority the assists keep under the applied handbrake, 0..1.
std::string AssistsAuthority(const Ctx& c) {
  // A handbrake input of 0.25 gives 1 - 0.25 = 0.75, and a full 1 gives 0. The clamp holds the
  // result in range if the input strays: -0.2 would give 1.2 and is shown as 1.
  VEXA_CarController& vehicle = Vehicle(c);
  // The result is dropped on purpose: the number comes from the controller alone, but it means
  // nothing without the stability module, so the readout fails when that is absent.
  Require(vehicle.Stability(), "VEXA_Stability");
  return platform::FormatFloat(std::clamp(1.0f - vehicle.handbrakeInput_V, 0.0f, 1.0f));
}

// The member is a template argument, so each field gets its own FieldGet and FieldSet function and
// the entry needs only their addresses. Nothing about a particular vehicle is bound in; the
// context passed at call time decides which one is read or written.
template <auto Field>
std::unique_ptr<VEXA_FeatureLabToggle> AssistsStabilityToggle(const char* id, const char* name, const char* description,
                                                              const char* reason = kAssistsReasonStability) {
  return VEXA_FeatureLabCatalog::T(id, kAssists, name, description, &FieldGet<&AssistsStability, Field>,
                                   &FieldSet<&AssistsStability, Field>, &AssistsHasStability, reason, "");
}
// The range is fixed at 0 to 1 for the sliders made here. A stability field with another scale has
// to be made through S directly.
template <auto Field>
std::unique_ptr<VEXA_FeatureLabSlider> AssistsStabilitySlider(const char* id, const char* name,
                                                              const char* description) {
  return VEXA_FeatureLabCatalog::S(id, kAssists, name, description, &FieldGet<&AssistsStability, Field>,
                                   &FieldSet<&AssistsStability, Field>, "", "0.##", 0.0f, 1.0f, &AssistsHasStability,
                                   kAssistsReasonStability, "");
}
// The accessor and the predicate must name the same component. If they differed, an entry could
// count as available while its binding failed to find what it needs.
template <auto Field>
std::unique_ptr<VEXA_FeatureLabToggle> AssistsInputToggle(const char* id, const char* name, const char* description,
                                                          const char* reason = kAssistsReasonInput) {
  return VEXA_FeatureLabCatalog::T(id, kAssists, name, description, &FieldGet<&AssistsInput, Field>,
                                   &FieldSet<&AssistsInput, Field>, &AssistsHasInput, reason, "");
}
// Unit and range are parameters here, unlike in the stability slider, because the input fields
// differ in scale: the counter-steer factor runs from 0 to 1, the cruise target from 10 to 240
// km/h.
template <auto Field>
std::unique_ptr<VEXA_FeatureLabSlider> AssistsInputSlider(const char* id, const char* name, const char* description,
                                                          const char* unit, float min, float max) {
  return VEXA_FeatureLabCatalog::S(id, kAssists, name, description, &FieldGet<&AssistsInput, Field>,
                                   &FieldSet<&AssistsInput, Field>, unit, "0.##", min, max, &AssistsHasInput,
                                   kAssistsReasonInput, "");
}

}  // namespace

// Most entries come from the four helpers above; those whose bindings do more than reach one
// field, and the readouts, call the factories directly. A strength slider comes after the toggle
// it belongs to, and a category reset writes them in that order.
void VEXA_FeatureLabCatalog::BuildAssists(VEXA_FeatureLabEntries& entries) {
  using St = VEXA_Stability;
  using In = VEXA_Input;
  entries.push_back(AssistsStabilityToggle<&St::ABS>(
      "abs", "ABS",
      "Anti-lock braking. Stops the wheels locking up under hard braking so you keep steering control. Off = wheels "
      "can lock and skid.",
      "VEXA_Stability is an optional child component; VEXA_MainComponent.Stability lazily resolves via "
      "GetComponentInChildren and returns null when absent."));
  // Availability depends on the stability module alone, not on whether ABS is on, so the strength
  // can be set, captured and reset while the assist itself is off. The same holds for the other
  // strength sliders on this page.
  entries.push_back(AssistsStabilitySlider<&St::ABSIntensity>(
      "abs-intensity", "ABS Strength",
      "How strongly the anti-lock system releases the brakes when a wheel starts to lock. 0 = barely helps, 1 = full "
      "assist."));
  entries.push_back(AssistsStabilityToggle<&St::ESP>(
      "esp", "Stability Control (ESP)",
      "Electronic stability. Brakes individual wheels to stop the car spinning out or plowing wide in corners."));
  entries.push_back(AssistsStabilitySlider<&St::ESPIntensity>(
      "esp-intensity", "ESP Strength",
      "How hard stability control fights a slide. Low = subtle nudges, high = firm corrections. Also scales the "
      "engine power cut in Normal mode."));
  // Made through E with its own pair of bindings because the field is an enumeration and has to be
  // cast to and from int, which the toggle and slider helpers do not do.
  entries.push_back(E(
      "esp-mode", kAssists, "ESP Mode",
      "Normal cuts engine power during corrections. Sport keeps power on and only brakes wheels, letting the car slide "
      "a little more before help arrives.",
      {"Normal", "Sport"}, &AssistsGetEspMode, &AssistsSetEspMode, &AssistsHasStability, kAssistsReasonStability, ""));
  entries.push_back(AssistsStabilitySlider<&St::preserveSpeedFactor>(
      "esp-preserve-speed", "ESP Speed Preservation",
      "How much speed the car keeps while stability control brakes. 0 = realistic (corrections slow you down), 1 = "
      "arcade (no speed loss)."));
  entries.push_back(AssistsStabilityToggle<&St::TCS>(
      "tcs", "Traction Control (TCS)",
      "Cuts power when the driven wheels spin up under throttle, keeping launches and corner exits clean."));
  entries.push_back(AssistsStabilitySlider<&St::TCSIntensity>(
      "tcs-intensity", "TCS Strength",
      "How aggressively traction control trims power when the wheels spin. Higher = cleaner grip, lower = more "
      "wheelspin allowed."));
  entries.push_back(AssistsStabilityToggle<&St::steeringHelper>(
      "steering-helper", "Steering Helper",
      "Gently steers the car back into line when the rear starts to slide \u2014 like an invisible co-driver on the "
      "wheel."));
  entries.push_back(AssistsStabilitySlider<&St::steerHelperStrength>(
      "steering-helper-strength", "Steering Helper Strength",
      "How much the steering helper corrects your line. Higher = more stable but less lively feel."));
  entries.push_back(AssistsStabilityToggle<&St::tractionHelper>(
      "traction-helper", "Traction Helper",
      "Stiffens the front tires' side grip when the car leans hard, reducing wobble and fishtailing at speed."));
  entries.push_back(AssistsStabilitySlider<&St::tractionHelperStrength>(
      "traction-helper-strength", "Traction Helper Strength",
      "How much extra front-tire side grip the helper adds under load. Higher = calmer and more planted at speed."));
  // Switched off it sets the body's angular drag from the preset: the
  // self-test saves and restores the drag around it.
  entries.push_back(featurelab_detail::WithSideState(T("angular-drag-helper", kAssists, "Spin Damping Helper",
                      "Damps fast rotation as speed rises so the car resists sudden spins. Turning it off restores "
                      "normal rotation damping.",
                      &FieldGet<&AssistsStability, &St::angularDragHelper>, &AssistsSetAngularDragHelper,
                      &AssistsHasStability,
                      "Requires the optional VEXA_Stability component; Rigid is [a platform::Rigidbody on the root's "
                      "object]-backed and safe once c.V is non-null.",
                      ""), &AssistsSaveAngularDrag, &AssistsRestoreAngularDrag));
  // Unlike the toggle before it, this slider is bound to a single field of the module and leaves
  // the body's damping alone, so it needs no saved side state.
  entries.push_back(AssistsStabilitySlider<&St::angularDragHelperStrength>(
      "angular-drag-helper-strength", "Spin Damping Strength",
      "How much rotation damping is added as speed rises. Higher = harder to spin the car out."));
  // From here most entries are bound to VEXA_Input instead of VEXA_Stability. The two are checked
  // separately, so on a vehicle with only one of them just part of the page is available.
  entries.push_back(AssistsInputToggle<&In::counterSteering>(
      "counter-steering", "Auto Counter-Steer",
      "Automatically steers slightly against a slide for you, making drifts easier to hold and recover.",
      "VEXA_Input is an optional child component; VEXA_MainComponent.Inputs returns null when absent."));
  entries.push_back(AssistsInputSlider<&In::counterSteerFactor>(
      "counter-steer-factor", "Counter-Steer Amount",
      "How much automatic opposite-lock is applied during a slide. 0 = none, 1 = strong correction.", "", 0.0f, 1.0f));
  // The speeds in the text are 4 and 8 m/s (14.4 / 3.6 and 28.8 / 3.6). They are fixed wording,
  // not read from the limiter, so a change to its speed band must be repeated here by hand.
  entries.push_back(AssistsInputToggle<&In::steeringLimiter>(
      "steering-limiter", "Steering Limiter",
      "Limits how far you can steer at speed so the front tires don't scrub and tuck. Starts at 14.4 km/h and acts in "
      "full from 28.8 km/h."));
  entries.push_back(AssistsInputToggle<&In::cruiseControl>(
      "cruise-control", "Cruise Control",
      "Holds your chosen speed with automatic throttle. Cancels itself the moment you press the brake."));
  // The bounds are in km/h, as the unit says. The target is a field separate from the cruise
  // switch, so it can be chosen before cruise control is turned on, and resetting one leaves the
  // other as it is.
  entries.push_back(AssistsInputSlider<&In::cruiseTargetSpeed>(
      "cruise-target-speed", "Cruise Target Speed",
      "The speed cruise control tries to hold. It only adds throttle \u2014 above target it simply coasts back down.",
      "km/h", 10.0f, 240.0f));
  entries.push_back(AssistsInputToggle<&In::hillStartAssist>(
      "hill-start-assist", "Hill-Start Assist",
      "Holds the brakes for you when stopped on a slope, releasing as you step on the throttle. Works in forward "
      "gears."));
  // A readout because hillHoldActive reports a state and is not a setting: without a setter the
  // lab can neither change it nor restore it. The switch for the feature is the hill-start-assist
  // entry above.
  entries.push_back(R("hill-hold-lamp", kAssists, "Hill Hold Active",
                      "Lights up while hill-start assist is actively holding the car on a slope.",
                      &FieldBoolText<&AssistsInput, &In::hillHoldActive>, &AssistsHasInput, kAssistsReasonInput, ""));
  // The only entry here that depends on the limiter. Its predicate checks the addons manager and
  // then the limiter, the same two links that AssistsLimiter follows, so the entry is available
  // only when the read can succeed.
  entries.push_back(R("speed-limiter-status", kAssists, "Speed Limiter Active",
                      "Shows when the per-gear speed limiter is actively holding the car below its cap for the current "
                      "gear.",
                      &FieldBoolText<&AssistsLimiter, &VEXA_Limiter::limitingNow>, &AssistsHasLimiter,
                      "VEXA_Limiter is an optional addon reached only via VEXA_OtherAddons \u2014 no Limiter accessor "
                      "exists on the controller itself; both links can be null.",
                      ""));
  entries.push_back(AssistsInputToggle<&In::autoReverse>(
      "auto-reverse", "Auto Reverse",
      "With an automatic gearbox, holding the brake at a stop shifts into reverse, and pressing forward again shifts "
      "back out."));
  // Kept as a setting of its own, apart from auto-reverse: each toggle writes its own field, so
  // changing or resetting one does not touch the other.
  entries.push_back(AssistsInputToggle<&In::inverseThrottleBrakeOnReverse>(
      "inverse-throttle-on-reverse", "Swap Pedals In Reverse",
      "While reversing, swaps the pedals so throttle means go faster backwards and brake slows you down. Automatic "
      "gearbox only."));
  // The predicate asks for the stability module although the number comes from the controller's
  // handbrake input. This matches the Require inside AssistsAuthority; loosening only one of the
  // two would make an available entry fail when read.
  entries.push_back(R("assist-authority", kAssists, "Assist Authority",
                      "How much authority the driving assists have right now. Pulling the handbrake fades ABS, ESP, "
                      "TCS and helpers toward zero \u2014 by design.",
                      &AssistsAuthority, &AssistsHasStability,
                      "The factor only shapes behavior when VEXA_Stability exists; the source field handbrakeInput_V "
                      "lives on the controller and is always present.",
                      ""));
}

}  // namespace QuorvaneGames
