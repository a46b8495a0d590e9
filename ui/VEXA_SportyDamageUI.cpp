/*
 * Drives the damage panel from one visibility timer and a per-frame read of the player vehicle.
 * Collision events and the comparisons in Update (damage ratio, flat tyres, fire) refill the
 * timer; Update then runs it down, derives a target alpha and moves the canvas group towards it.
 * Zone glows, tyre icons and the heat and fire widgets are refreshed afterwards, even while the
 * panel is faded out. When the panel must hide, Update returns early, so neither the timer nor the
 * remembered states move until it shows again.
 */
#include "vexa/ui/VEXA_SportyDamageUI.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DamageZone.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "vexa/ui/VEXA_UI_Internal.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using ui_detail::SetActive;

namespace {

// A triangle wave 0 → 1 → 0 over two units of time × rate.
float Wave(float time, float rate) {
  // The phase p runs from 0 to 2 and is folded at 1. With time 0.375 and rate 4, t and p are 1.5
  // and the result is 0.5; a full cycle at that rate takes 0.5 s.
  const float t = time * rate;
  const float p = std::clamp(t - 2.0f * std::floor(t / 2.0f), 0.0f, 2.0f);
  return std::clamp(1.0f - std::abs(p - 1.0f), 0.0f, 1.0f);
}

}  // namespace

platform::Gradient VEXA_SportyDamageUI::DefaultHealthGradient() {
  platform::Gradient g;
  g.SetKeys({{kRed, 0.0f}, {kYellow, 0.5f}, {kCyan, 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
  return g;
}

VEXA_CarController* VEXA_SportyDamageUI::PlayerVehicle() {
  VEXA_SceneManager* scene = VEXASceneManager();
  return scene != nullptr ? scene->activePlayerVehicle.get() : nullptr;
}

void VEXA_SportyDamageUI::Start() {
  // A gradient needs two colour keys to blend between, so one with fewer is replaced by the
  // default.
  if (healthGradient.colorKeys().size() < 2) healthGradient = DefaultHealthGradient();
  // Starting at zero keeps the panel from flashing up before the first trigger.
  if (displayMode == DisplayMode::ShowOnCollision)
    if (platform::CanvasGroup* group = canvasGroup.get()) group->alpha = 0.0f;
}

void VEXA_SportyDamageUI::OnEnable() {
  VEXA_Events::OnVEXACollision.Subscribe(this, &VEXA_SportyDamageUI::VEXA_Events_OnVEXACollision);
}

void VEXA_SportyDamageUI::OnDisable() {
  VEXA_Events::OnVEXACollision.Unsubscribe(this, &VEXA_SportyDamageUI::VEXA_Events_OnVEXACollision);
}

void VEXA_SportyDamageUI::VEXA_Events_OnVEXACollision(VEXA_CarController* vehicle, const platform::Collision& collision) {
  OnCollisionSpeed(vehicle, collision.relativeVelocity().magnitude());
}

// Refills the timer for impacts of the player's own vehicle; collisions of other vehicles are
// ignored. A speed equal to minCollisionForce counts. The timer is set, not added to, so repeated
// hits extend the display to at most visibilityDuration after the last one.
void VEXA_SportyDamageUI::OnCollisionSpeed(VEXA_CarController* vehicle, float relativeSpeed) {
  if (displayMode != DisplayMode::ShowOnCollision) return;
  VEXA_CarController* player = PlayerVehicle();
  if (player == nullptr || vehicle != player) return;
  if (relativeSpeed >= minCollisionForce) visibilityTimer = visibilityDuration;
}

// Fire or heat counts only while the mechanics component is enabled, whereas one deflated wheel is
// enough on its own.
bool VEXA_SportyDamageUI::IsInCriticalState(VEXA_CarController* car) const {
  if (car == nullptr) return false;
  if (const VEXA_DamageMechanics* mechanics = car->DamageMechanics().get();
      mechanics != nullptr && mechanics->enabled() &&
      (mechanics->IsOnFire() || mechanics->EngineHeat01() >= criticalHeatThreshold))
    return true;
  for (const platform::Ref<VEXA_WheelCollider>& wheel : car->AllWheelColliders())
    if (const VEXA_WheelCollider* w = wheel.get(); w != nullptr && w->deflated) return true;
  return false;
}

void VEXA_SportyDamageUI::UpdateZoneGlow(platform::Image* zoneGlow, float health01) const {
  if (zoneGlow == nullptr) return;
  if (health01 >= 0.99f) {
    zoneGlow->color = normalColor;
    SetActive(&zoneGlow->gameObject(), normalColor.a > 0.0f);
    return;
  }
  SetActive(&zoneGlow->gameObject(), true);
  platform::Color c = healthGradient.Evaluate(health01);
  // The glow grows stronger as health falls: alpha is 0.85 at health 0, 0.5 at 0.5 and about 0.16
  // just below the 0.99 limit.
  c.a = 0.85f - 0.7f * std::clamp(health01, 0.0f, 1.0f);
  zoneGlow->color = c;
}

void VEXA_SportyDamageUI::Update() {
  VEXA_SceneManager* scene = VEXASceneManager();
  VEXA_CarController* car = scene != nullptr ? scene->activePlayerVehicle.get() : nullptr;
  platform::GameObject* groupObject = canvasGroup ? &canvasGroup->gameObject() : nullptr;
  const VEXA_UIManager* menu = GetComponent<VEXA_UIManager>();
  VEXA_Damage* damage = car != nullptr ? car->Damage().get() : nullptr;
  // Wider than a missing vehicle: one that cannot be controlled, is disabled or is inactive also
  // counts, but it hides the panel only when the scene manager's setting asks for it. The null
  // test must stay first because the later terms dereference car.
  const bool noPlayer = car == nullptr || !car->canControl || !car->enabled() || !car->gameObject().activeInHierarchy();
  const bool hidden = (menu != nullptr && menu->IsMenuOpen()) || VEXA_PhotoMode::IsActive ||
                      VEXA_ReplayDirector::IsActive() || (scene != nullptr && scene->disableUIWhenNoPlayerVehicle && noPlayer) ||
                      car == nullptr || damage == nullptr || !damage->enabled();
  // Past this return, car and damage are known to be non-null, and the code below relies on that
  // without testing again.
  if (hidden) {
    if (groupObject != nullptr && groupObject->activeSelf()) groupObject->SetActive(false);
    return;
  }
  if (groupObject != nullptr && !groupObject->activeSelf()) groupObject->SetActive(true);

  const float dt = platform::Time::unscaledDeltaTime();
  const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels = car->AllWheelColliders();
  VEXA_DamageMechanics* mechanics = car->DamageMechanics().get();
  if (displayMode == DisplayMode::ShowOnCollision) {
    bool trigger = false;
    const float ratio = damage->GetOverallDamageRatio();
    // The ratio is compared with the one stored on the previous update, so the rise must exceed
    // 0.005 between two updates: 0.30 to 0.31 triggers, 0.300 to 0.304 does not. A repair lowers
    // the stored ratio without triggering.
    if (ratio > lastDamageRatio + 0.005f) trigger = true;
    lastDamageRatio = ratio;
    if (!wheels.empty()) {
      // On first use or when the wheel count changes, the states are seeded from the wheels, so
      // tyres that are already flat do not count as new.
      if (lastFlatStates.size() != wheels.size()) {
        lastFlatStates.assign(wheels.size(), false);
        for (std::size_t i = 0; i < wheels.size(); ++i) lastFlatStates[i] = wheels[i] && wheels[i]->deflated;
      }
      for (std::size_t i = 0; i < wheels.size(); ++i) {
        const VEXA_WheelCollider* w = wheels[i].get();
        if (w == nullptr) continue;
        if (w->deflated && !lastFlatStates[i]) trigger = true;
        lastFlatStates[i] = w->deflated;
      }
    }
    if (mechanics != nullptr) {
      const bool onFire = mechanics->IsOnFire();
      if (onFire && !lastOnFireState) trigger = true;
      lastOnFireState = onFire;
    }
    if (trigger) visibilityTimer = visibilityDuration;
  }

  if (displayMode == DisplayMode::AlwaysOn) {
    targetAlpha = 1.0f;
  } else {
    // The timer keeps running down during a critical state, so the panel starts to fade as soon as
    // that state ends if the time is already used up.
    const bool critical = holdWhileCritical && IsInCriticalState(car);
    if (visibilityTimer > 0.0f) visibilityTimer -= dt;
    targetAlpha = critical || visibilityTimer > 0.0f ? 1.0f : 0.0f;
  }
  if (platform::CanvasGroup* group = canvasGroup.get()) {
    const float stepAlpha = dt * std::max(fadeSpeed, 0.0f);
    const float delta = targetAlpha - group->alpha;
    // Lands exactly on the target once it is within one step, which prevents overshoot and jitter.
    // At fadeSpeed 3 and a 0.02 s frame the step is 0.06, so a full fade takes about a third of a
    // second.
    group->alpha = std::abs(delta) <= stepAlpha ? targetAlpha : group->alpha + (delta > 0.0f ? stepAlpha : -stepAlpha);
  }

  UpdateZoneGlow(frontZoneGlow.get(), damage->GetZoneHealth(VEXA_DamageZone::Front));
  UpdateZoneGlow(rearZoneGlow.get(), damage->GetZoneHealth(VEXA_DamageZone::Rear));
  UpdateZoneGlow(leftZoneGlow.get(), damage->GetZoneHealth(VEXA_DamageZone::Left));
  UpdateZoneGlow(rightZoneGlow.get(), damage->GetZoneHealth(VEXA_DamageZone::Right));

  const float now = platform::Time::unscaledTime();
  for (std::size_t i = 0; i < wheelFlatIcons.size(); ++i) {
    platform::Image* icon = wheelFlatIcons[i].get();
    if (icon == nullptr) continue;
    // Icons beyond the vehicle's wheel count, or whose wheel is missing, are switched off.
    const bool flat = i < wheels.size() && wheels[i] && wheels[i]->deflated;
    SetActive(&icon->gameObject(), flat);
    if (flat) {
      const float d = Wave(now, 4.0f);
      // Scaling green and blue by the wave swings the icon between red at 0 and yellow at 1.
      icon->color = platform::Color(1.0f, kYellow.g * d, kYellow.b * d, 1.0f);
    }
  }

  platform::GameObject* tempObject = tempSlider ? &tempSlider->gameObject() : nullptr;
  platform::GameObject* fireSliderObject = fireIntensitySlider ? &fireIntensitySlider->gameObject() : nullptr;
  if (mechanics != nullptr && mechanics->enabled()) {
    const float heat = mechanics->EngineHeat01();
    if (platform::Slider* s = tempSlider.get()) {
      SetActive(tempObject, true);
      s->SetValueWithoutNotify(heat);
      // Blends from yellow when cold to red at full heat; the clamp keeps heat outside 0 to 1 from
      // leaving that range.
      if (platform::Image* fill = tempGaugeFill.get()) fill->color = kYellow + (kRed - kYellow) * std::clamp(heat, 0.0f, 1.0f);
    }
    const bool onFire = mechanics->IsOnFire();
    if (platform::GameObject* badge = fireWarningBadge.get()) {
      SetActive(badge, onFire);
      if (onFire)
        if (auto* image = badge->GetComponent<platform::Image>()) image->color.a = Wave(now, 3.0f);
    }
    if (platform::Slider* s = fireIntensitySlider.get()) {
      SetActive(fireSliderObject, onFire);
      if (onFire) s->SetValueWithoutNotify(mechanics->FireIntensity01());
    }
  } else {
    // Without enabled mechanics there is no heat or fire to read, so the three widgets are hidden
    // rather than left at old values.
    for (platform::GameObject* object : {tempObject, fireWarningBadge.get(), fireSliderObject})
      if (object != nullptr && object->activeSelf()) object->SetActive(false);
  }
}

}  // namespace QuorvaneGames
