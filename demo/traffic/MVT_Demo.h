#pragma once
// The traffic demonstration: MVT_DemoCamera, a chase camera following one
// traffic car, and MVT_Demo, the panel whose handlers tune the registered
// spawner (intensity, radius, the behind-camera rules, a stress load), switch
// the cars' detail level, set the time scale, reload the scene, hop the
// camera to another car and show the followed car's pedals and the number of
// active cars. Both reach the traffic only through the scene registry.

#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class GameObject;
class Slider;
class Text;
class Toggle;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class MVT_CarController;

class MVT_DemoCamera : public platform::Behaviour {
  PLATFORM_TYPE(MVT_DemoCamera, platform::Behaviour, "QuorvaneGames.MVT_DemoCamera", 0)

 public:
  MVT_DemoCamera() = default;
  MVT_DemoCamera(const MVT_DemoCamera&) = default;

  platform::Ref<platform::Transform> targetVehicle;
  float distance = 5.0f;  // m behind the car
  float height = 1.5f;    // m above that point
  bool autoCalculateDistanceAndHeight = true;
  bool pickRandomVehicleOnStart = false;

  // Follows `target`; with the automatic sizes, the distance is the length of
  // the size of the car's world box and the height 0.35 of it.
  void SetTarget(platform::Transform* target);
  // Follows a random listed car whose object is active, when asked to on start.
  void PickRandom();

  void LateUpdate() override;

 protected:
  void Start() override;

 private:
  platform::Coroutine WaitForTraffic();
};

class MVT_Demo : public platform::Behaviour {
  PLATFORM_TYPE(MVT_Demo, platform::Behaviour, "QuorvaneGames.MVT_Demo", 0)

 public:
  MVT_Demo() = default;
  MVT_Demo(const MVT_Demo&) = default;

  platform::Ref<platform::GameObject> stressButton;  // shown only with the intensity slider at its maximum
  platform::Ref<platform::Text> trafficCounter;
  platform::Ref<platform::Slider> throttle;
  platform::Ref<platform::Slider> brake;
  platform::Ref<platform::Slider> clutch;
  platform::Ref<platform::Slider> timeScaleSlider;

  void SetIntensity(const platform::Slider& slider);
  void SetRadius(const platform::Slider& slider);
  void SetSpawnBehindCamera(const platform::Toggle& toggle);
  void SetDisableBehindCamera(const platform::Toggle& toggle);
  void SetTimescale(const platform::Slider& slider);
  // Toggles the spawner between a stress load of 200 cars and a light one of 20.
  void SetStressTest();
  // Sets the detail-level switch of the cars listed now.
  void SetOptimization(const platform::Toggle& toggle);
  // Reloads the active scene by its build index.
  void ResetScene();
  // Follows a random listed car other than the one followed now.
  void Change();
  // The followed car's pedals on the sliders (0 without one) and the counter.
  void DisplayUI();

  MVT_CarController* followed() const;
  MVT_DemoCamera* demoCamera() const;

  void LateUpdate() override { DisplayUI(); }

 protected:
  void Awake() override;
  void Start() override;

 private:
  platform::Coroutine WaitForTraffic();
  platform::Ref<MVT_CarController> carController_;
  platform::Ref<MVT_DemoCamera> demoCamera_;
};

}  // namespace QuorvaneGames
