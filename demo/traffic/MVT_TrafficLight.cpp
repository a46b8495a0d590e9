/*
 * Drives one signal through its cycle. Awake takes the layer name from the settings and moves the
 * signal and its colliders there; without settings the component turns itself off. Update then
 * shows the stored aspect, picks the next one from the timer, lets the partner override it, and
 * finally sets the stop box from the result.
 */
#include "vexa/demo/traffic/MVT_TrafficLight.h"

#include <vector>

#include "vexa/demo/traffic/MVT_Assets.h"
#include "vexa/demo/traffic/MVT_TrafficCar.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"

namespace QuorvaneGames {

namespace {

constexpr platform::Color kSignalOff{0.0f, 0.0f, 0.0f, 0.0f};
constexpr platform::Color kSignalRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr platform::Color kSignalYellow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
constexpr platform::Color kSignalGreen{0.0f, 1.0f, 0.0f, 1.0f};

// A missing glass is skipped, so a signal with only some of its parts assigned still cycles.
void SignalGlass(platform::Renderer* glass, const platform::Color& colour) {
  if (glass == nullptr) return;
  if (platform::Material* own = glass->material()) own->SetColor("_EmissionColor", colour);
}

void SignalSource(platform::Light* source, bool lit) {
  if (source != nullptr) source->SetIntensity(lit ? 1.0f : 0.0f);
}

}  // namespace

void MVT_TrafficLight::OnAuthoringEdit() {
  if (targetIntensity == 0.0f) targetIntensity = 1.0f;
}

void MVT_TrafficLight::Awake() {
  const MVT_Settings* settings = MVT_Settings::Instance();
  if (settings == nullptr) {
    platform::Debug::LogError("Traffic light " + gameObject().name() +
                                  " has no MVT_Settings asset; it cannot wake and is disabled.",
                              platform::Ref<const platform::Object>(this));
    SetEnabled(false);
    return;
  }
  // An empty layer name leaves every object on the layer it already has.
  if (settings->trafficLightsLayer.empty()) return;
  const int layer = MVT_TrafficCar::NamedLayer(settings->trafficLightsLayer);
  if (layer < 0) return;
  gameObject().SetLayer(layer);
  std::vector<platform::Collider*> colliders;
  GetComponentsInChildren(colliders, true);
  for (platform::Collider* collider : colliders) collider->gameObject().SetLayer(layer);
  // This comes after the loop, which may have put this same collider on the traffic-light layer.
  if (platform::BoxCollider* ignore = triggerIgnoreCollider.get()) {
    const int ignoreLayer = platform::LayerMask::NameToLayer("Ignore Raycast");
    if (ignoreLayer >= 0) ignore->gameObject().SetLayer(ignoreLayer);
  }
}

void MVT_TrafficLight::ShowState() {
  const bool red = lightState == LightState::Red;
  const bool yellow = lightState == LightState::Yellow;
  const bool green = lightState == LightState::Green;
  SignalGlass(redLight.get(), red ? kSignalRed : kSignalOff);
  SignalGlass(yellowLight.get(), yellow ? kSignalYellow : kSignalOff);
  SignalGlass(greenLight.get(), green ? kSignalGreen : kSignalOff);
  SignalSource(redLightSource.get(), red);
  SignalSource(yellowLightSource.get(), yellow);
  SignalSource(greenLightSource.get(), green);
}

void MVT_TrafficLight::Update() {
  ShowState();
  const float period = redTimer + yellowTimer + greenTimer;
  timer += platform::Time::deltaTime();
  // With 30, 2 and 20 s the period is 52 s: red up to 30, green up to 50, yellow up to 52. The
  // overshoot is dropped and the cycle restarts at 0.
  if (timer >= period) timer = 0.0f;
  if (timer < redTimer)
    lightState = LightState::Red;
  else if (timer < redTimer + greenTimer)
    lightState = LightState::Green;
  else if (timer < period)
    lightState = LightState::Yellow;
  // While the partner is yellow neither branch applies, and this light keeps the aspect its own
  // timer chose.
  if (const MVT_TrafficLight* partner = waitForThisLight.get()) {
    if (partner->lightState == LightState::Red)
      lightState = LightState::Green;
    else if (partner->lightState == LightState::Green)
      lightState = LightState::Red;
  }
  // Set after the partner's override, so the box matches the final aspect and not the timer's.
  if (platform::BoxCollider* stop = triggerCollider.get()) stop->SetEnabled(lightState != LightState::Green);
}

}  // namespace QuorvaneGames
