#pragma once
// MVT_TrafficLight: a three-aspect road signal. It cycles red, green and
// yellow on its own timers (game time), or mirrors a partner light so that one
// shows green while the other shows red. Each frame it first shows the aspect
// decided in the previous frame on its glasses (emission colour on each
// glass's own material copy) and light sources, then advances its timer. Cars
// never read the signal: its stop box, enabled on red and yellow, sits on the
// traffic-light layer where their forward probe brakes for it.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class BoxCollider;
class Light;
class Renderer;
}  // namespace platform

namespace QuorvaneGames {

class MVT_TrafficLight : public platform::Behaviour {
  PLATFORM_TYPE(MVT_TrafficLight, platform::Behaviour, "QuorvaneGames.MVT_TrafficLight", 0)

 public:
  enum class LightState : int { Red = 0, Yellow = 1, Green = 2 };

  MVT_TrafficLight() = default;
  MVT_TrafficLight(const MVT_TrafficLight&) = default;

  platform::Ref<platform::BoxCollider> triggerCollider;        // the stop box
  platform::Ref<platform::BoxCollider> triggerIgnoreCollider;  // moved to "Ignore Raycast" at wake
  platform::Ref<platform::Renderer> redLight;
  platform::Ref<platform::Renderer> yellowLight;
  platform::Ref<platform::Renderer> greenLight;
  platform::Ref<platform::Light> redLightSource;
  platform::Ref<platform::Light> yellowLightSource;
  platform::Ref<platform::Light> greenLightSource;
  LightState lightState = LightState::Red;
  float redTimer = 30.0f;     // s, 1 to 100
  float yellowTimer = 2.0f;   // s, 1 to 10
  float greenTimer = 20.0f;   // s, 1 to 100
  float targetIntensity = 1.0f;  // authoring value; the cycle does not read it
  float timer = 0.0f;            // s into the cycle
  platform::Ref<MVT_TrafficLight> waitForThisLight;  // the partner mirrored

  // The authoring edit: a target intensity of 0 becomes 1.
  void OnAuthoringEdit();

  void Update() override;

 protected:
  void Awake() override;

 private:
  void ShowState();
};

}  // namespace QuorvaneGames
