// The lamps page: low and high beams, the two turn signals and the hazards
// (turning one on switches the other two off, as a stalk does), the brake and
// reverse lamps' state, and the breakable-lamp switch written to every lamp.
#include <string>
#include <vector>

#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::FieldGet;
using featurelab_detail::FieldSet;
using featurelab_detail::Require;
using featurelab_detail::Vehicle;
using featurelab_detail::WithSideState;
using Ctx = VEXA_FeatureLabContext;

// Fills the lamps page with entries built from plain function pointers that take the context, so
// each read or write finds the vehicle's light manager again instead of holding on to one. Getters
// and setters reach it through LampsModule, while the predicates test the same reference for null
// and answer false. The three signal entries share one template and one save and restore pair,
// because writing any of them can change all three flags. The breakable switch stands for a whole
// list of lamps, so its pair keeps one number per lamp.
constexpr VEXA_FeatureLabCategory kLampsCategory = VEXA_FeatureLabCategory::Lights;
const char* const kLampsReasonOptional = "Lights manager is optional; null when the vehicle has no VEXA_Lights component.";
const char* const kLampsIndicatorHint = "Any demo vehicle with indicator lights.";

// Gives back a reference and so cannot express a missing manager; code that has to cope with
// absence uses LampsPresent or LampsListed instead.
VEXA_Lights& LampsModule(const Ctx& c) { return Require(Vehicle(c).Lights(), "VEXA_Lights"); }
bool LampsPresent(const Ctx& c) { return Vehicle(c).Lights().get() != nullptr; }
bool LampsListed(const Ctx& c) {
  // Stricter than LampsPresent: a manager with an empty lamp list also answers false, because the
  // breakable switch would have nothing to read or write.
  const VEXA_Lights* lights = Vehicle(c).Lights().get();
  return lights != nullptr && !lights->lights.empty();
}

// Turning one signal on switches the other two off; turning it off touches
// only its own flag.
template <bool VEXA_Lights::*Own, bool VEXA_Lights::*OtherA, bool VEXA_Lights::*OtherB>
void LampsSetSignal(const Ctx& c, bool on) {
  VEXA_Lights& lights = LampsModule(c);
  lights.*Own = on;
  // With the hazards running, switching the left signal on leaves left true, right false and all
  // false. Switching it off again ends here, so the hazards do not come back by themselves; only
  // the saved side state can bring them back.
  if (!on) return;
  lights.*OtherA = false;
  lights.*OtherB = false;
}

std::string LampsBrakeReverse(const Ctx& c) {
  const VEXA_Lights& lights = LampsModule(c);
  return std::string("Brake: ") + (lights.brakeLights ? "ON" : "off") + "   Reverse: " +
         (lights.reverseLights ? "ON" : "off");
}

// True when any lamp may break; a write changes only the flag, so a broken
// lamp stays broken until a repair.
bool LampsGetBreakable(const Ctx& c) {
  for (const platform::Ref<VEXA_Light>& lamp : LampsModule(c).lights)
    if (lamp && lamp->isBreakable) return true;
  // Also the answer for an empty list or one that holds only missing lamps.
  return false;
}
void LampsSetBreakable(const Ctx& c, bool breakable) {
  // Writes one value to every lamp, which flattens a mixed setup: flags of on, off, on become off,
  // off, off. The switch's single value cannot undo that, hence the per-lamp side state.
  for (const platform::Ref<VEXA_Light>& lamp : LampsModule(c).lights)
    if (VEXA_Light* l = lamp.get()) l->isBreakable = breakable;
}

// Side state of the signals: all three flags.
void LampsSaveSignals(const Ctx& c, VEXA_FeatureLabSideState& out) {
  const VEXA_Lights& lights = LampsModule(c);
  // The order left, right, all is the layout LampsRestoreSignals reads by index, so both must
  // change together.
  for (const bool flag : {lights.indicatorsLeft, lights.indicatorsRight, lights.indicatorsAll})
    out.push_back(flag ? 1.0f : 0.0f);
}
void LampsRestoreSignals(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  // A state that is too short is ignored as a whole, before any flag is touched, so the three are
  // never restored in part.
  if (in.size() < 3) return;
  VEXA_Lights& lights = LampsModule(c);
  // Written straight to the fields and not through LampsSetSignal, whose switching off of the
  // others would disturb a saved combination.
  lights.indicatorsLeft = in[0] > 0.5f;
  lights.indicatorsRight = in[1] > 0.5f;
  lights.indicatorsAll = in[2] > 0.5f;
}

// Side state of the breakable switch: each lamp's own flag (-1 for a
// missing lamp).
void LampsSaveBreakable(const Ctx& c, VEXA_FeatureLabSideState& out) {
  // A missing lamp still takes a slot, which keeps slot i matched to lamp i: on, missing, off is
  // saved as 1, -1, 0.
  for (const platform::Ref<VEXA_Light>& lamp : LampsModule(c).lights)
    out.push_back(lamp ? (lamp->isBreakable ? 1.0f : 0.0f) : -1.0f);
}
void LampsRestoreBreakable(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  const std::vector<platform::Ref<VEXA_Light>>& lamps = LampsModule(c).lights;
  // Stops at the shorter of the two lists, as lamps may have joined or left since the save. Lamps
  // past the saved values keep their present flag, and a slot of -1 is skipped.
  for (std::size_t i = 0; i < lamps.size() && i < in.size(); ++i)
    if (VEXA_Light* lamp = lamps[i].get(); lamp != nullptr && in[i] >= 0.0f) lamp->isBreakable = in[i] > 0.5f;
}

// Own is the flag the entry shows and sets; the other two are those it clears. The getter and the
// setter are both made from the same Own, so they cannot drift apart.
template <bool VEXA_Lights::*Own, bool VEXA_Lights::*OtherA, bool VEXA_Lights::*OtherB>
std::unique_ptr<VEXA_FeatureLabToggle> LampsSignal(const char* id, const char* name, const char* description) {
  return WithSideState(VEXA_FeatureLabCatalog::T(id, kLampsCategory, name, description,
                                                 &FieldGet<&LampsModule, Own>, &LampsSetSignal<Own, OtherA, OtherB>,
                                                 &LampsPresent, kLampsReasonOptional, kLampsIndicatorHint),
                       &LampsSaveSignals, &LampsRestoreSignals);
}

}  // namespace

void VEXA_FeatureLabCatalog::BuildLights(VEXA_FeatureLabEntries& entries) {
  using L = VEXA_Lights;
  entries.push_back(T("lights-low-beam", kLampsCategory, "Low Beam Headlights",
                      "Turns the headlights on or off. Drive into the tunnel with these on to see the beams light up "
                      "the road.",
                      &FieldGet<&LampsModule, &L::lowBeamHeadlights>, &FieldSet<&LampsModule, &L::lowBeamHeadlights>,
                      &LampsPresent,
                      "VEXA_Lights is an optional add-on; VEXA_MainComponent.Lights resolves it lazily by searching "
                      "the vehicle's child objects and returns null when the vehicle has no lights manager.",
                      ""));
  entries.push_back(T("lights-high-beam", kLampsCategory, "High Beam Headlights",
                      "Switches the brighter long-range beams on or off. Best seen at night or inside the tunnel.",
                      &FieldGet<&LampsModule, &L::highBeamHeadlights>,
                      &FieldSet<&LampsModule, &L::highBeamHeadlights>, &LampsPresent, kLampsReasonOptional, ""));
  // Each of the three signal entries names a different flag first and the remaining two after it;
  // repeating a flag here would leave one signal running beside another.
  entries.push_back(LampsSignal<&L::indicatorsLeft, &L::indicatorsRight, &L::indicatorsAll>(
      "lights-indicator-left", "Left Turn Signal",
      "Blinks the left turn signals once per second. Turning it on switches off the right signal and hazards, like a "
      "real car stalk."));
  entries.push_back(LampsSignal<&L::indicatorsRight, &L::indicatorsLeft, &L::indicatorsAll>(
      "lights-indicator-right", "Right Turn Signal",
      "Blinks the right turn signals once per second. Turning it on switches off the left signal and hazards."));
  entries.push_back(LampsSignal<&L::indicatorsAll, &L::indicatorsLeft, &L::indicatorsRight>(
      "lights-hazards", "Hazard Lights",
      "Flashes all turn signals on both sides at once, like pressing the red triangle button. Turning it on cancels "
      "any single-side signal."));
  entries.push_back(R("lights-brake-reverse-status", kLampsCategory, "Brake / Reverse Lamps",
                      "Shows whether the brake and reverse lights are currently lit. These follow the pedals and "
                      "gearbox automatically and cannot be forced on.",
                      &LampsBrakeReverse, &LampsPresent, kLampsReasonOptional, ""));
  // Uses LampsListed where the other entries use LampsPresent, since this one needs an actual
  // lamp.
  entries.push_back(WithSideState(
      T("lights-breakable", kLampsCategory, "Breakable Lights",
        "When on, lights can shatter in hard crashes and stay dark until the car is repaired. Turn off to make every "
        "light crash-proof.",
        &LampsGetBreakable, &LampsSetBreakable, &LampsListed,
        "Needs the lights manager and at least one registered VEXA_Light. The lamp list is filled at run time as each "
        "lamp registers with its vehicle (VEXA_Lights.RegisterLight, called from VEXA_Light.JoinLampSet in "
        "effects/VEXA_Light.cpp) and pruned of missing lamps by CheckLights() on every per-frame pass of the lights "
        "manager.",
        ""),
      &LampsSaveBreakable, &LampsRestoreBreakable));
}

}  // namespace QuorvaneGames
