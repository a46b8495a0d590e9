/*
 * Applies camber, suspension, headlight and tyre smoke choices to the vehicle and mirrors each one
 * into a record shared with the customizer's loadout. The public setters pick an axle and a record
 * field, a common helper writes the wheels and the field, and StoreAndSave passes the record on.
 * Until customizationData exists the setters do nothing. Initialization captures the vehicle's own
 * values as defaults before it applies the loadout, and Restore applies those defaults again.
 */
#include "vexa/ui/VEXA_VehicleUpgrade_CustomizationManager.h"

#include <cmath>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/effects/VEXA_WheelSlipParticles.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// Replaces the alpha of the colour passed to SetSmokeColor, so callers control only red, green and
// blue.
constexpr float kCustomizationSmokeAlpha = 0.35f;

// The axle's left wheel, else its right one; none without the axle.
VEXA_WheelCollider* CustomizationReferenceWheel(VEXA_Axle* axle) {
  if (axle == nullptr) return nullptr;
  if (VEXA_WheelCollider* left = axle->leftWheelCollider.get()) return left;
  return axle->rightWheelCollider.get();
}

// Visits the left wheel, then the right, and skips a missing one, so an axle with a single wheel
// can still be adjusted.
template <class Fn>
void ForEachCustomizationWheel(VEXA_Axle& axle, Fn&& fn) {
  if (VEXA_WheelCollider* left = axle.leftWheelCollider.get()) fn(*left);
  if (VEXA_WheelCollider* right = axle.rightWheelCollider.get()) fn(*right);
}

bool IsCustomizationHeadlight(const VEXA_Light& light) {
  return light.lightType == VEXA_Light::LightType::Headlight_LowBeam ||
         light.lightType == VEXA_Light::LightType::Headlight_HighBeam;
}

}  // namespace

VEXA_VehicleUpgrade_CustomizationManager::VEXA_VehicleUpgrade_CustomizationManager(
    const VEXA_VehicleUpgrade_CustomizationManager& other)
    : VEXA_UpgradeComponent(other),
      // A copy holds records of its own: sharing the template's would let one
      // vehicle's changes show up in another's loadout.
      customizationData(other.customizationData ? std::make_shared<VEXA_CustomizationData>(*other.customizationData)
                                                : nullptr),
      customizationDataDefault(other.customizationDataDefault
                                   ? std::make_shared<VEXA_CustomizationData>(*other.customizationDataDefault)
                                   : nullptr) {}

// Returns the loadout's own record, creating an empty one if it has none. The caller gets the same
// object, not a copy, so later setter writes show up in the loadout at once. Without a loadout the
// manager's current record is returned, which may be null.
std::shared_ptr<VEXA_CustomizationData> VEXA_VehicleUpgrade_CustomizationManager::LoadoutRecord() {
  VEXA_CustomizationLoadout* loadout = Loadout();
  if (loadout == nullptr) return customizationData;
  if (!loadout->customizationData) loadout->customizationData = std::make_shared<VEXA_CustomizationData>();
  return loadout->customizationData;
}

// Shares the pointer rather than copying the values. A manager without a record leaves the
// loadout's record alone.
void VEXA_VehicleUpgrade_CustomizationManager::CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const {
  if (customizationData) loadout.customizationData = customizationData;
}

// The loadout has to hold this manager's record before the customizer saves it. Setters therefore
// write their field first and call this last.
void VEXA_VehicleUpgrade_CustomizationManager::StoreAndSave() {
  Refresh(this);
  if (VEXA_Customizer* customizer = FindCustomizer())
    if (customizer->autoSave) customizer->Save();
}

// Returns the behavior preset that governs the car, or null when the car is exempt through
// ineffectiveBehavior. Otherwise a preset counts only with the global override on, or with custom
// behavior on and an index of 0 or more.
const VEXA_Settings::BehaviorType* VEXA_VehicleUpgrade_CustomizationManager::PresetInForce() {
  VEXA_CarController* car = CarController();
  if (car == nullptr || car->ineffectiveBehavior) return nullptr;
  const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  const bool global = settings != nullptr && settings->overrideBehavior;
  const bool custom = car->useCustomBehavior && car->customBehaviorIndex >= 0;
  return global || custom ? car->GetVehicleBehaviorType() : nullptr;
}

// The result is always finite and above zero, because SetRate divides by it. A missing preset or a
// zero, negative or non-finite multiplier gives 1, which leaves rates unscaled.
float VEXA_VehicleUpgrade_CustomizationManager::RateMultiplier(bool spring) {
  const VEXA_Settings::BehaviorType* preset = PresetInForce();
  if (preset == nullptr) return 1.0f;
  const float m = spring ? preset->suspensionSpringMultiplier : preset->suspensionDamperMultiplier;
  return std::isfinite(m) && m > 0.0f ? m : 1.0f;
}

// Recolours low and high beams only; other lights keep their colour. Without a lights component
// nothing is stored either.
void VEXA_VehicleUpgrade_CustomizationManager::SetHeadlightsColor(const platform::Color& color) {
  VEXA_CarController* car = CarController();
  platform::Ref<VEXA_Lights> lights = car != nullptr ? car->Lights() : platform::Ref<VEXA_Lights>();
  if (!lights || !customizationData) return;
  for (const auto& light : lights->lights)
    if (light && IsCustomizationHeadlight(*light)) light->SetLightColor(color);
  customizationData->headlightColor = color;
  StoreAndSave();
}

void VEXA_VehicleUpgrade_CustomizationManager::SetSmokeColor(const platform::Color& color) {
  VEXA_CarController* car = CarController();
  platform::Ref<VEXA_Particles> particles = car != nullptr ? car->Particles() : platform::Ref<VEXA_Particles>();
  if (!particles || !customizationData) return;
  const platform::Color smoke(color.r, color.g, color.b, kCustomizationSmokeAlpha);
  bool anySet = false;
  for (const VEXA_Particles::WheelParticles& entry : particles->wheelParticles)
    for (const auto& slip : entry.allWheelParticles) {
      if (!slip) continue;
      platform::ParticleSystem* system = slip->WheelParticles();
      if (system == nullptr) continue;
      system->main.startColor = smoke;
      // The smoke density scales the alpha of the cached authored colour
      // every frame; the new colour has to become that base, or the next
      // frame puts the old colour back.
      if (slip->baseColorsCached) slip->baseStartColor = smoke;
      anySet = true;
    }
  // Store what the emitters really show. Red with alpha 1 is stored with alpha 0.35 if at least
  // one system took it, but with alpha 1 if none was found.
  customizationData->wheelSmokeColor = anySet ? smoke : color;
  StoreAndSave();
}

// Gives both wheels the same angle, without mirroring the sign. Here and in the helpers below,
// stored is a reference into customizationData, and a missing axle leaves it unchanged.
void VEXA_VehicleUpgrade_CustomizationManager::SetCambers(VEXA_Axle* axle, float camberAngle, float& stored) {
  if (axle == nullptr) return;
  ForEachCustomizationWheel(*axle, [&](VEXA_WheelCollider& wheel) { wheel.camber = camberAngle; });
  stored = camberAngle;
  StoreAndSave();
}

// The record's scale runs opposite to the wheel's: a stored 0.3 sets the wheels to 0.7. Input is
// clamped first, so 1.4 is stored as 1 and sets the wheels to 0. CaptureFrom inverts the value
// again when reading.
void VEXA_VehicleUpgrade_CustomizationManager::SetTargetPos(VEXA_Axle* axle, float targetPosition, float& stored) {
  if (axle == nullptr) return;
  const float v = platform::Mathf::Clamp(targetPosition, 0.0f, 1.0f);
  ForEachCustomizationWheel(*axle, [&](VEXA_WheelCollider& wheel) { wheel.SetSuspensionTargetPosition(1.0f - v); });
  stored = v;
  StoreAndSave();
}

void VEXA_VehicleUpgrade_CustomizationManager::SetDistances(VEXA_Axle* axle, float distance, float& stored) {
  if (axle == nullptr) return;
  // Keeps the travel above zero: 0.01 or less, negatives included, becomes 0.05, while 0.02 passes
  // unchanged. The corrected value is the one recorded.
  const float d = distance <= 0.01f ? 0.05f : distance;
  ForEachCustomizationWheel(*axle, [&](VEXA_WheelCollider& wheel) { wheel.SetSuspensionDistance(d); });
  stored = d;
  StoreAndSave();
}

// Sets the spring or damper rate of an axle. targetValue is the rate with the preset already
// counted in, and that is what the record keeps. Unlike the other helpers it needs both wheels,
// and with one missing it changes and stores nothing.
void VEXA_VehicleUpgrade_CustomizationManager::SetRate(VEXA_Axle* axle, float targetValue, bool spring,
                                                       float& stored) {
  if (axle == nullptr) return;
  VEXA_WheelCollider* left = axle->leftWheelCollider.get();
  VEXA_WheelCollider* right = axle->rightWheelCollider.get();
  if (left == nullptr || right == nullptr) return;
  // The base is the rate before the preset's multiplier. A target of 50000 under a multiplier of
  // 1.25 gives a base of 40000, and 40000 times 1.25 is 50000 again.
  const float base = targetValue / RateMultiplier(spring);
  if (spring) {
    left->BaseSuspensionSpring = base;
    right->BaseSuspensionSpring = base;
    left->SetSuspensionSpring(targetValue);
  } else {
    left->BaseSuspensionDamper = base;
    right->BaseSuspensionDamper = base;
    left->SetSuspensionDamper(targetValue);
  }
  // The right wheel takes all three values from the left one, whichever rate was changed. A damper
  // or target position that differed between the sides is therefore evened out by a spring change
  // too.
  right->SetSuspensionSpring(left->SuspensionSpring());
  right->SetSuspensionDamper(left->SuspensionDamper());
  right->SetSuspensionTargetPosition(left->SuspensionTargetPosition());
  stored = targetValue;
  StoreAndSave();
}

// Null without a car or without that axle; the helpers take null as nothing to do.
VEXA_Axle* VEXA_VehicleUpgrade_CustomizationManager::CustomizedAxle(bool front) {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return nullptr;
  return front ? car->FrontAxle().get() : car->RearAxle().get();
}

// The check has to come before the call, since the last argument binds a reference into the
// record. The setters below follow the same pattern.
void VEXA_VehicleUpgrade_CustomizationManager::SetFrontCambers(float camberAngle) {
  if (customizationData) SetCambers(CustomizedAxle(true), camberAngle, customizationData->cambersFront);
}
void VEXA_VehicleUpgrade_CustomizationManager::SetRearCambers(float camberAngle) {
  if (customizationData) SetCambers(CustomizedAxle(false), camberAngle, customizationData->cambersRear);
}
void VEXA_VehicleUpgrade_CustomizationManager::SetFrontSuspensionsTargetPos(float targetPosition) {
  if (customizationData)
    SetTargetPos(CustomizedAxle(true), targetPosition, customizationData->suspensionTargetFront);
}
void VEXA_VehicleUpgrade_CustomizationManager::SetRearSuspensionsTargetPos(float targetPosition) {
  if (customizationData)
    SetTargetPos(CustomizedAxle(false), targetPosition, customizationData->suspensionTargetRear);
}
// Two independent calls: a missing front axle does not stop the rear, and with automatic saving on
// each can save by itself.
void VEXA_VehicleUpgrade_CustomizationManager::SetAllSuspensionsTargetPos(float targetPosition) {
  SetFrontSuspensionsTargetPos(targetPosition);
  SetRearSuspensionsTargetPos(targetPosition);
}
void VEXA_VehicleUpgrade_CustomizationManager::SetFrontSuspensionsDistances(float distance) {
  if (customizationData)
    SetDistances(CustomizedAxle(true), distance, customizationData->suspensionDistanceFront);
}
void VEXA_VehicleUpgrade_CustomizationManager::SetRearSuspensionsDistances(float distance) {
  if (customizationData)
    SetDistances(CustomizedAxle(false), distance, customizationData->suspensionDistanceRear);
}
void VEXA_VehicleUpgrade_CustomizationManager::SetFrontSuspensionsSpringForce(float targetValue) {
  if (customizationData)
    SetRate(CustomizedAxle(true), targetValue, true, customizationData->suspensionSpringForceFront);
}
void VEXA_VehicleUpgrade_CustomizationManager::SetRearSuspensionsSpringForce(float targetValue) {
  if (customizationData)
    SetRate(CustomizedAxle(false), targetValue, true, customizationData->suspensionSpringForceRear);
}
void VEXA_VehicleUpgrade_CustomizationManager::SetFrontSuspensionsSpringDamper(float targetValue) {
  if (customizationData)
    SetRate(CustomizedAxle(true), targetValue, false, customizationData->suspensionDamperFront);
}
void VEXA_VehicleUpgrade_CustomizationManager::SetRearSuspensionsSpringDamper(float targetValue) {
  if (customizationData)
    SetRate(CustomizedAxle(false), targetValue, false, customizationData->suspensionDamperRear);
}

// Reads the vehicle's present state into a record, taking one wheel to stand for each axle.
// Whatever the vehicle lacks leaves its fields as they were.
void VEXA_VehicleUpgrade_CustomizationManager::CaptureFrom(VEXA_CustomizationData& record, CaptureMoment moment) {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  const float springM = RateMultiplier(true);
  const float damperM = RateMultiplier(false);
  const bool preset = PresetInForce() != nullptr;
  const auto captureAxle = [&](VEXA_WheelCollider* wheel, float& camber, float& target, float& distance,
                               float& spring, float& damper) {
    if (wheel == nullptr) return;
    camber = wheel->camber;
    target = 1.0f - wheel->SuspensionTargetPosition();
    distance = wheel->SuspensionDistance();
    // Under a preset the rate is rebuilt from the base, the reverse of the division in SetRate. A
    // base of 40000 and a multiplier of 1.25 record 50000, and applying that record yields the
    // base 40000 again instead of scaling it twice.
    spring = preset ? wheel->BaseSuspensionSpring * springM : wheel->SuspensionSpring();
    damper = preset ? wheel->BaseSuspensionDamper * damperM : wheel->SuspensionDamper();
  };
  captureAxle(CustomizationReferenceWheel(car->FrontAxle().get()), record.cambersFront, record.suspensionTargetFront,
              record.suspensionDistanceFront, record.suspensionSpringForceFront, record.suspensionDamperFront);
  captureAxle(CustomizationReferenceWheel(car->RearAxle().get()), record.cambersRear, record.suspensionTargetRear,
              record.suspensionDistanceRear, record.suspensionSpringForceRear, record.suspensionDamperRear);

  if (platform::Ref<VEXA_Lights> lights = car->Lights()) {
    const std::vector<VEXA_Light*> headlights = lights->Headlights();
    if (!headlights.empty() && headlights.front() != nullptr) {
      // The moments differ when headlights have different colours: initialization takes the first
      // one, a restore ends up with the last one present. An empty list or a null first entry
      // keeps the recorded colour in both cases.
      if (moment == CaptureMoment::Initialization) {
        record.headlightColor = headlights.front()->GetLightColor();
      } else {
        for (VEXA_Light* light : headlights)
          if (light != nullptr) record.headlightColor = light->GetLightColor();
      }
    }
  }

  if (platform::Ref<VEXA_Particles> particles = car->Particles()) {
    bool found = false;
    for (const VEXA_Particles::WheelParticles& entry : particles->wheelParticles) {
      for (const auto& slip : entry.allWheelParticles) {
        platform::ParticleSystem* system = slip ? slip->WheelParticles() : nullptr;
        if (system == nullptr) continue;
        // The constant colour, or the top of a range.
        record.wheelSmokeColor = system->main.startColor.colorMax;
        found = true;
        break;
      }
      // The inner break leaves only one wheel's list; this one ends the search at the first system
      // found.
      if (found) break;
    }
  }
  // Set even if lights or particles were absent, so callers do not capture again over later
  // choices. Without a car the early return leaves it false, and a later call can still capture.
  record.initialized = true;
}

// Runs a whole record through the setters, so clamping, wheel writes and loadout updates happen
// just as for single changes.
void VEXA_VehicleUpgrade_CustomizationManager::ApplyWithoutSave(const VEXA_CustomizationData& source) {
  VEXA_Customizer* customizer = FindCustomizer();
  if (customizer == nullptr) return;
  // The setters store into the record in force, which may be `source` itself.
  const VEXA_CustomizationData d = source;
  const bool autoSave = customizer->autoSave;
  // Otherwise each of the twelve setters below could trigger a save of a half-applied record. The
  // loadout is still refreshed by each; only the saving is held back, and the customizer's own
  // setting is put back at the end.
  customizer->autoSave = false;
  SetHeadlightsColor(d.headlightColor);
  SetSmokeColor(d.wheelSmokeColor);
  SetFrontCambers(d.cambersFront);
  SetRearCambers(d.cambersRear);
  SetFrontSuspensionsTargetPos(d.suspensionTargetFront);
  SetRearSuspensionsTargetPos(d.suspensionTargetRear);
  SetFrontSuspensionsDistances(d.suspensionDistanceFront);
  SetRearSuspensionsDistances(d.suspensionDistanceRear);
  SetFrontSuspensionsSpringForce(d.suspensionSpringForceFront);
  SetRearSuspensionsSpringForce(d.suspensionSpringForceRear);
  SetFrontSuspensionsSpringDamper(d.suspensionDamperFront);
  SetRearSuspensionsSpringDamper(d.suspensionDamperRear);
  customizer->autoSave = autoSave;
}

// Only starts the work. The record may still be null when this returns, and setters called before
// the coroutine has run are then ignored.
void VEXA_VehicleUpgrade_CustomizationManager::Initialize() { StartCoroutine(InitializeAtEndOfFrame()); }

platform::Coroutine VEXA_VehicleUpgrade_CustomizationManager::InitializeAtEndOfFrame() {
  co_await platform::WaitForEndOfFrame{};
  if (FindCustomizer() == nullptr) co_return;
  if (!customizationDataDefault) customizationDataDefault = std::make_shared<VEXA_CustomizationData>();
  // Must happen before the loadout is applied, or the defaults would hold customized values. The
  // initialized flag keeps the first capture when Initialize runs again.
  if (!customizationDataDefault->initialized) CaptureFrom(*customizationDataDefault, CaptureMoment::Initialization);
  customizationData = LoadoutRecord();
  // A newly created record holds no choices yet, so it is filled from the vehicle; applying it
  // then does not push placeholder values onto the wheels.
  if (!customizationData->initialized) CaptureFrom(*customizationData, CaptureMoment::Initialization);
  ApplyWithoutSave(*customizationData);
}

// Applies the defaults through the setters, which also write them into the current record, so the
// default record itself stays unchanged. Nothing is saved here: automatic saving is off during the
// apply, and a caller that wants the result kept must save it.
void VEXA_VehicleUpgrade_CustomizationManager::Restore() {
  if (!customizationDataDefault || FindCustomizer() == nullptr) return;
  ApplyWithoutSave(*customizationDataDefault);
  customizationData = LoadoutRecord();
  if (!customizationData->initialized) CaptureFrom(*customizationData, CaptureMoment::Restore);
}

// Only raises a flag on the damage component; the record and the loadout are not touched.
void VEXA_VehicleUpgrade_CustomizationManager::Repair() {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  if (platform::Ref<VEXA_Damage> damage = car->Damage()) damage->repairNow = true;
}

}  // namespace QuorvaneGames
