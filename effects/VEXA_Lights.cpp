/*
 * Keeps one list of weak lamp references that the group queries, flags and per-frame upkeep all
 * work from. Start fills the list when it is empty or stale, and RegisterLight adds single lamps
 * later. Each Update first drops destroyed lamps, then derives the brake and reverse switches from
 * the vehicle and advances the blink timer. The light-cone lookup is separate: it searches on
 * demand and remembers what it found.
 */
#include "vexa/effects/VEXA_Lights.h"

#include <algorithm>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

using Type = VEXA_Light::LightType;

// Filters by lamp type in list order and skips destroyed lamps, so callers get no null pointers
// even before CheckLights has run.
template <class Pick>
std::vector<VEXA_Light*> Select(const std::vector<platform::Ref<VEXA_Light>>& lights, Pick pick) {
  std::vector<VEXA_Light*> out;
  for (const platform::Ref<VEXA_Light>& ref : lights)
    if (VEXA_Light* lamp = ref.get(); lamp != nullptr && pick(lamp->lightType)) out.push_back(lamp);
  return out;
}

// The light-cone component on `object` whose nearest vehicle is `vehicle`.
VEXA_LightCones* ConesOf(const platform::GameObject& object, const VEXA_CarController* vehicle) {
  VEXA_LightCones* cones = object.GetComponent<VEXA_LightCones>();
  // A component that sits below a nested vehicle has a different nearest vehicle and is refused.
  if (cones == nullptr || cones->GetComponentInParent<VEXA_CarController>(true) != vehicle) return nullptr;
  return cones;
}

}  // namespace

std::vector<VEXA_Light*> VEXA_Lights::Headlights() const {
  return Select(lights, [](Type t) { return t == Type::Headlight_LowBeam || t == Type::Headlight_HighBeam; });
}

std::vector<VEXA_Light*> VEXA_Lights::Brakelights() const {
  return Select(lights, [](Type t) { return t == Type::Brakelight || t == Type::Taillight; });
}

std::vector<VEXA_Light*> VEXA_Lights::Reverselights() const {
  return Select(lights, [](Type t) { return t == Type::Reverselight; });
}

std::vector<VEXA_Light*> VEXA_Lights::Indicatorlights() const {
  return Select(lights, [](Type t) { return t == Type::IndicatorLeftLight || t == Type::IndicatorRightLight; });
}

void VEXA_Lights::GetAllLights() {
  std::vector<VEXA_Light*> found;
  GetComponentsInChildren(found, true);
  lights.clear();
  for (VEXA_Light* lamp : found) lights.emplace_back(lamp);
  RefreshLightFlags();
}

// Recomputes both flags from nothing, so unlike RegisterLight it can also clear them.
void VEXA_Lights::RefreshLightFlags() {
  auto any = [this](Type type) {
    return std::any_of(lights.begin(), lights.end(), [type](const platform::Ref<VEXA_Light>& ref) {
      return ref.get() != nullptr && ref->lightType == type;
    });
  };
  tailLightFound = any(Type::Taillight);
  highBeamLightFound = any(Type::Headlight_HighBeam);
}

bool VEXA_Lights::NeedsLightsRebuild() const {
  if (lights.empty()) return true;
  return std::any_of(lights.begin(), lights.end(), [this](const platform::Ref<VEXA_Light>& ref) {
    // Catches a lamp that is alive but has been moved elsewhere, for example onto another vehicle.
    return ref.get() == nullptr || !ref->transform().IsChildOf(transform());
  });
}

void VEXA_Lights::CheckLights() {
  // Runs from the back, so an erase shifts only entries already checked.
  for (std::size_t i = lights.size(); i-- > 0;)
    if (lights[i].get() == nullptr) lights.erase(lights.begin() + static_cast<std::ptrdiff_t>(i));
}

void VEXA_Lights::Inputs() {
  const VEXA_CarController* vehicle = CarController();
  // Without a vehicle both switches keep their last values.
  if (vehicle == nullptr) return;
  brakeLights = vehicle->brakeInput_V >= 0.1f;
  reverseLights = vehicle->reversingNow;
}

void VEXA_Lights::IndicatorTimer() {
  if (indicatorsLeft || indicatorsRight || indicatorsAll) {
    indicatorTimer += platform::Time::deltaTime();
    // Back to 0, not down by 1: a new blink starts lit every period.
    if (indicatorTimer >= 1.0f) indicatorTimer = 0.0f;
  } else {
    // With the switches off the timer rests at 0, so the next blink begins with its lit half.
    indicatorTimer = 0.0f;
  }
}

void VEXA_Lights::RegisterLight(VEXA_Light* newLight) {
  if (newLight == nullptr) return;
  const platform::Ref<VEXA_Light> lamp(newLight);
  if (std::find(lights.begin(), lights.end(), lamp) == lights.end()) lights.push_back(lamp);
  // Outside the duplicate test, so registering a listed lamp again still raises the flag for its
  // current type.
  if (newLight->lightType == Type::Taillight) tailLightFound = true;
  if (newLight->lightType == Type::Headlight_HighBeam) highBeamLightFound = true;
}

void VEXA_Lights::Reload() { indicatorTimer = 0.0f; }

void VEXA_Lights::Start() {
  VEXA_Component::Start();
  if (NeedsLightsRebuild()) GetAllLights();
  // Needed for a list that was already valid and so never went through GetAllLights.
  RefreshLightFlags();
}

void VEXA_Lights::Update() {
  CheckLights();
  Inputs();
  IndicatorTimer();
}

VEXA_LightCones* VEXA_Lights::LightCones() {
  VEXA_CarController* vehicle = CarController();
  if (VEXA_LightCones* remembered = _lightCones.get()) {
    // Checked on every call, since the component may have been moved to another vehicle since it
    // was remembered.
    if (remembered->GetComponentInParent<VEXA_CarController>(true) == vehicle) return remembered;
  }
  _lightCones = {};
  for (int i = 0; i < transform().childCount(); ++i) {
    if (VEXA_LightCones* cones = ConesOf(transform().GetChild(i)->gameObject(), vehicle)) {
      _lightCones = platform::Ref<VEXA_LightCones>(cones);
      return cones;
    }
  }
  // The search among this object's children works without a vehicle, but the one below needs its
  // root.
  if (vehicle == nullptr) return nullptr;
  VEXA_LightCones* cones = ConesOf(vehicle->gameObject(), vehicle);
  const platform::Transform& root = vehicle->transform();
  // A component on the root itself wins; otherwise the first matching child ends the loop.
  for (int i = 0; cones == nullptr && i < root.childCount(); ++i) cones = ConesOf(root.GetChild(i)->gameObject(), vehicle);
  // May store an empty reference, in which case the next call searches again and finds a component
  // added meanwhile.
  _lightCones = platform::Ref<VEXA_LightCones>(cones);
  return cones;
}

}  // namespace QuorvaneGames
