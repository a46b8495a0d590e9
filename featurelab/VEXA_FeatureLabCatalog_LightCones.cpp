// The light-cone page: the fake headlight beams of the player vehicle, made
// on demand by the first entry, their brightness, road pool and head-on
// damping, switching the real headlights off, and a status line with the
// scene-wide beam budget. Every binding tolerates a missing component.
#include <cmath>
#include <limits>
#include <string>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_LightConeBudget.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::WithSideState;
using Ctx = VEXA_FeatureLabContext;
using BeamsType = VEXA_LightCones;

// Each binding looks the beam component up again through Cones and treats a null result as "off",
// zero or nothing to do, so this page does not throw for a missing component as the engine and
// drivetrain pages do. Only switching the beams on goes through ConesOrAdd, which may create the
// component; the remaining entries wait until it is present, and the headlight switch until it is
// built. The first entry saves whether a component existed, so that one created while it was
// exercised can be removed again.
constexpr VEXA_FeatureLabCategory kBeamsCategory = VEXA_FeatureLabCategory::Lights;
const char* const kBeamsReasonMissing = "Needs VEXA_LightCones on the vehicle.";
// The pool word in decal mode: the GL renderer's short name, then "decal".
const char* const kBeamsDecalWord = "GL decal";

bool BeamsPresent(const Ctx& c) { return VEXA_FeatureLabCatalog::Cones(c) != nullptr; }
// Stricter than BeamsPresent: a component can exist before its beams do. Only the real headlight
// switch asks for this.
bool BeamsBuilt(const Ctx& c) {
  const BeamsType* cones = VEXA_FeatureLabCatalog::Cones(c);
  return cones != nullptr && cones->IsBuilt();
}

// A component that exists but is disabled reads the same as none at all, so the switch shows off
// in both cases.
bool BeamsGetEnabled(const Ctx& c) {
  const BeamsType* cones = VEXA_FeatureLabCatalog::Cones(c);
  return cones != nullptr && cones->enabled();
}
// True finds or makes the component; false never makes one.
void BeamsSetEnabled(const Ctx& c, bool on) {
  BeamsType* cones = on ? VEXA_FeatureLabCatalog::ConesOrAdd(c) : VEXA_FeatureLabCatalog::Cones(c);
  // Still needed after ConesOrAdd, which returns null when there is no player vehicle.
  if (cones != nullptr) cones->SetEnabled(on);
}

// A plain field of the component: its default without one, a write to none
// does nothing.
template <auto Field>
auto BeamsGet(const Ctx& c) {
  using Value = typename featurelab_detail::FieldTraits<decltype(Field)>::type;
  const BeamsType* cones = VEXA_FeatureLabCatalog::Cones(c);
  // Value{} is the zero value of the field's type, 0 for a float and false for a bool. It is not
  // the value a newly made component would start with.
  return cones != nullptr ? cones->*Field : Value{};
}
// The parameter type is taken from the member, so the same template serves the float sliders and
// the bool toggle.
template <auto Field>
void BeamsSet(const Ctx& c, typename featurelab_detail::FieldTraits<decltype(Field)>::type value) {
  if (BeamsType* cones = VEXA_FeatureLabCatalog::Cones(c)) cones->*Field = value;
}

// Asks the component whether the lights are trimmed rather than reading a field, so the toggle
// shows what the component reports and not the last value requested.
bool BeamsGetTrim(const Ctx& c) {
  const BeamsType* cones = VEXA_FeatureLabCatalog::Cones(c);
  return cones != nullptr && cones->RealHeadlightsTrimmed();
}
// Goes through a method, not BeamsSet, because the component has to act on the vehicle's lights.
// Without a component the request is dropped.
void BeamsSetTrim(const Ctx& c, bool trim) {
  if (BeamsType* cones = VEXA_FeatureLabCatalog::Cones(c)) cones->SetRealHeadlightsDisabled(trim);
}

std::string BeamsStatus(const Ctx& c) {
  const BeamsType* cones = VEXA_FeatureLabCatalog::Cones(c);
  if (cones == nullptr) return "not present";
  // Visibility is tested first, so a hidden pool reads "hidden" whichever presenter is in use.
  const char* pool = !cones->GroundPoolVisible() ? "hidden" : cones->UsingDecalPool() ? kBeamsDecalWord : "flat quad";
  const float cutoff = VEXA_LightConeBudget::CutoffDistance();
  // An infinite cutoff means no beam is cut by distance. Comparing with == is exact here, because
  // infinity equals itself, and the branch keeps infinity from reaching the number format.
  const std::string budget = cutoff == std::numeric_limits<float>::infinity()
                                 ? std::string("inactive")
                                 : platform::Format(cutoff, "F0") + " m";
  // Active beams come first, then the total: two of two with no cutoff reads "Beams: 2/2   Pool:
  // flat quad   Budget: inactive".
  return "Beams: " + std::to_string(cones->ActiveConeCount()) + "/" + std::to_string(cones->ConeCount()) +
         "   Pool: " + pool + "   Budget: " + budget;
}

// Side state of the switch: whether the vehicle had a component. One the
// exercise made is destroyed with its object, so the car leaves as it came.
void BeamsSaveExistence(const Ctx& c, VEXA_FeatureLabSideState& out) { out.push_back(BeamsPresent(c) ? 1.0f : 0.0f); }
// Acts only when the saved value says there was no component before. An empty list counts as
// "unknown" and removes nothing.
void BeamsRestoreExistence(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  if (in.empty() || in[0] > 0.5f) return;
  // Destroys the whole object that carries the component, so the component must sit on an object
  // of its own; anything else on that object would go too. The look-up may find nothing, for
  // instance if the switch was never turned on.
  if (BeamsType* made = VEXA_FeatureLabCatalog::Cones(c)) platform::DestroyImmediate(&made->gameObject());
}

// Takes ready-made getter and setter pointers, so the caller must name the same field in both. The
// lower end is fixed at 0 and only the upper end varies.
std::unique_ptr<VEXA_FeatureLabSlider> BeamsSlider(const char* id, const char* name, const char* description,
                                                   VEXA_FeatureLabFloatGet get, VEXA_FeatureLabFloatSet set,
                                                   float max, const char* reason) {
  return VEXA_FeatureLabCatalog::S(id, kBeamsCategory, name, description, get, set, "", "0.00", 0.0f, max,
                                   &BeamsPresent, reason, "");
}

}  // namespace

// Searches from the vehicle's object on every call and stores nothing, so no stale pointer is left
// after BeamsRestoreExistence destroys the component.
VEXA_LightCones* VEXA_FeatureLabCatalog::Cones(const VEXA_FeatureLabContext& context) {
  VEXA_CarController* vehicle = context.V();
  if (vehicle == nullptr) return nullptr;
  return vehicle->gameObject().GetComponentInChildren<VEXA_LightCones>(true);
}

// Looks for an existing component first, so switching the beams on repeatedly keeps using the same
// one. Nothing is created without a player vehicle.
VEXA_LightCones* VEXA_FeatureLabCatalog::ConesOrAdd(const VEXA_FeatureLabContext& context) {
  if (VEXA_LightCones* found = Cones(context)) return found;
  VEXA_CarController* vehicle = context.V();
  if (vehicle == nullptr) return nullptr;
  return VEXA_LightCones::GetOrCreate(vehicle);
}

// The first entry is given no presence check and an empty reason, because it must work while the
// component is still missing: it is the one that creates it.
void VEXA_FeatureLabCatalog::BuildLightCones(VEXA_FeatureLabEntries& entries) {
  entries.push_back(WithSideState(
      T("lightcones-enabled", kBeamsCategory, "Fake Headlight Beams",
        "Draws visible beams from the headlights plus a pool of light on the road, as cheap geometry instead of real "
        "lights. Turn the low beams on first, and try it at night or in the tunnel.",
        &BeamsGetEnabled, &BeamsSetEnabled, nullptr, "",
        "Any vehicle with headlights. The component is added automatically the first time this is switched on."),
      &BeamsSaveExistence, &BeamsRestoreExistence));
  entries.push_back(BeamsSlider("lightcones-cone-intensity", "Beam Brightness",
                                "How bright the cones of light are. These are additive, so high values blow out to "
                                "white \u2014 the shipped default is deliberately low.",
                                &BeamsGet<&BeamsType::coneIntensity>, &BeamsSet<&BeamsType::coneIntensity>, 4.0f,
                                "Needs VEXA_LightCones on the vehicle; switch 'Fake Headlight Beams' on first and it "
                                "is added automatically."));
  // Present is enough here, built is not required, because this writes a plain field of the
  // component.
  entries.push_back(T("lightcones-ground-pool", kBeamsCategory, "Road Light Pool",
                      "Draws the lit patch of road ahead of the car. This is what actually sells 'headlights on' "
                      "\u2014 with it off, the beams alone tend to read as fog.",
                      &BeamsGet<&BeamsType::groundPoolEnabled>, &BeamsSet<&BeamsType::groundPoolEnabled>, &BeamsPresent,
                      kBeamsReasonMissing, ""));
  entries.push_back(BeamsSlider("lightcones-pool-intensity", "Road Pool Brightness",
                                "How bright the pool of light on the road is, on top of the headlight's own "
                                "brightness.",
                                &BeamsGet<&BeamsType::poolIntensity>, &BeamsSet<&BeamsType::poolIntensity>, 4.0f,
                                kBeamsReasonMissing));
  // The range ends at 1, which means no damping, so moving the slider down dims the beam more.
  entries.push_back(BeamsSlider("lightcones-front-fade", "Head-On Damping",
                                "Dims a beam when you look straight into it from in front, which is where additive "
                                "geometry blows out worst. 1 means no damping \u2014 swing the camera round to the "
                                "nose to see the difference.",
                                &BeamsGet<&BeamsType::frontFade>, &BeamsSet<&BeamsType::frontFade>, 1.0f,
                                kBeamsReasonMissing));
  // Waits for BeamsBuilt, so right after the beams are first switched on this toggle can stay
  // unavailable while the brightness sliders already work.
  entries.push_back(T("lightcones-trim-real-lights", kBeamsCategory, "Switch Off Real Headlights",
                      "Turns the vehicle's actual headlight lights off and lets the fake beams do all the work. The "
                      "lamp lenses keep glowing, and each lamp switched off frees a realtime light. Turn it back off "
                      "to restore them.",
                      &BeamsGetTrim, &BeamsSetTrim, &BeamsBuilt,
                      "Needs VEXA_LightCones present AND built \u2014 the beams are built lazily on the first frame "
                      "the vehicle resolves.",
                      ""));
  // Available only with a component, though BeamsStatus also has a text for its absence and can be
  // called without one.
  entries.push_back(R("lightcones-status", kBeamsCategory, "Beam Status",
                      "Shows how many beams are drawing, which road-pool presenter is running, and the scene-wide "
                      "beam budget.",
                      &BeamsStatus, &BeamsPresent, kBeamsReasonMissing, ""));
}

}  // namespace QuorvaneGames
