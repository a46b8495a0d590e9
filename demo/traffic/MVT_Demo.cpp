/*
 * Drives a demonstration of traffic: a camera that chases one car and a panel that tunes the
 * spawner and displays the followed car. Both start a coroutine that waits until the scene
 * registry lists a vehicle, and only then choose one to follow. The panel's Change picks a car,
 * remembers it for the pedal display and hands its transform to the camera, which repositions
 * itself in each LateUpdate. The spawner handlers write straight into the registered spawner and
 * do nothing while there is none.
 */
#include "vexa/demo/traffic/MVT_Demo.h"

#include <charconv>
#include <string>

#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_GetBounds.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/demo/traffic/MVT_TrafficSpawner.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/platform/ui/widgets.h"

namespace QuorvaneGames {

namespace {

// Tests for entries, not for active cars: a list holding only inactive vehicles already ends both
// waits below.
bool DemoTrafficListed() { return !MVT_SceneManager::Instance()->allVehicles.empty(); }

// Looked up again on every call because the registry replaces its spawner when a new one announces
// itself; a kept pointer could outlive the object. Callers must check for null.
MVT_TrafficSpawner* DemoSpawner() { return MVT_SceneManager::Instance()->spawner.get(); }

}  // namespace

// ---- Camera ----------------------------------------------------------------

void MVT_DemoCamera::SetTarget(platform::Transform* target) {
  // Stored before the early return, so a null target clears the old one and LateUpdate then leaves
  // the camera where it stands. Distance and height keep their last values in that case.
  targetVehicle = platform::Ref<platform::Transform>(target);
  if (!autoCalculateDistanceAndHeight || target == nullptr) return;
  // The car's renderers are measured: wheel models a camera did not draw are
  // placed first, so the camera's pose does not depend on what was skipped.
  if (MVT_CarController* car = target->GetComponent<MVT_CarController>()) car->EnsureWheelModelsPlaced();
  // Measured once, at the car's heading of this moment, and not again as it turns. A world box of
  // 2 x 1.5 x 4.5 m has a diagonal of about 5.15 m, which gives a distance of 5.15 and a height of
  // about 1.80.
  const float length = MVT_GetBounds::GetBounds(target->gameObject()).size().magnitude();
  distance = length;
  height = length * 0.35f;
}

void MVT_DemoCamera::Start() { StartCoroutine(WaitForTraffic()); }

platform::Coroutine MVT_DemoCamera::WaitForTraffic() {
  while (!DemoTrafficListed()) co_await platform::NextFrame{};
  // Runs once after the wait. If no listed car is active at this moment the camera gets no target
  // from here, and no retry follows.
  PickRandom();
}

void MVT_DemoCamera::PickRandom() {
  if (!pickRandomVehicleOnStart) return;
  const auto& listed = MVT_SceneManager::Instance()->allVehicles;
  // Counts the eligible cars first, so the draw covers just those and needs no temporary list.
  // Both loops must apply the same test, or the drawn number would point at the wrong car.
  int active = 0;
  for (const auto& ref : listed)
    if (ref && ref->gameObject().activeSelf()) ++active;
  if (active == 0) return;
  // Used as a countdown: the short-circuit lowers it only for active cars. A draw of 2 passes over
  // two active cars and stops at the third, while inactive or empty entries in between don't
  // count.
  int pick = platform::Random::Range(0, active);
  for (const auto& ref : listed)
    if (ref && ref->gameObject().activeSelf() && pick-- == 0) {
      SetTarget(&ref->transform());
      return;
    }
}

void MVT_DemoCamera::LateUpdate() {
  const platform::Transform* target = targetVehicle.get();
  if (target == nullptr) return;
  platform::Transform& self = transform();
  // Starts at the car, steps back along the car's forward, then rises along the camera's own up
  // direction, which still comes from its previous rotation.
  self.SetPosition(target->position());
  self.SetPosition(self.position() - target->forward() * distance);
  self.SetPosition(self.position() + self.up() * height);
  // Must come after the moves, since the viewing direction depends on the final position.
  self.LookAt(target->position());
}

// ---- Panel -----------------------------------------------------------------

MVT_CarController* MVT_Demo::followed() const { return carController_.get(); }
MVT_DemoCamera* MVT_Demo::demoCamera() const { return demoCamera_.get(); }

void MVT_Demo::Awake() {
  if (!demoCamera_)
    demoCamera_ = platform::Ref<MVT_DemoCamera>(platform::FindObjectOfType<MVT_DemoCamera>());
}

void MVT_Demo::Start() { StartCoroutine(WaitForTraffic()); }

platform::Coroutine MVT_Demo::WaitForTraffic() {
  while (!DemoTrafficListed()) co_await platform::NextFrame{};
  Change();
  // Shows the scale already in force, through the setter that does not notify, as this is a
  // display of the value and not a change of it.
  if (platform::Slider* slider = timeScaleSlider.get()) slider->SetValueWithoutNotify(platform::Time::timeScale());
}

void MVT_Demo::Change() {
  // Searches again because a camera may have appeared since Awake.
  if (!demoCamera_)
    demoCamera_ = platform::Ref<MVT_DemoCamera>(platform::FindObjectOfType<MVT_DemoCamera>());
  const MVT_DemoCamera* camera = demoCamera_.get();
  const platform::Transform* current = camera != nullptr ? camera->targetVehicle.get() : nullptr;
  const auto& listed = MVT_SceneManager::Instance()->allVehicles;
  // Excludes what the camera follows, not what carController_ holds. Without a camera or a target,
  // each present car qualifies. Unlike PickRandom, this does not ask whether the car's object is
  // active.
  auto candidate = [current](const platform::Ref<MVT_CarController>& ref) {
    return ref && (current == nullptr || &ref->transform() != current);
  };
  int count = 0;
  for (const auto& ref : listed) count += candidate(ref) ? 1 : 0;
  // With the followed car as the only one listed, nothing changes and it stays followed.
  if (count == 0) return;
  int pick = platform::Random::Range(0, count);
  for (const auto& ref : listed)
    if (candidate(ref) && pick-- == 0) {
      // Kept even when there is no camera, so the pedal display works without one.
      carController_ = ref;
      if (MVT_DemoCamera* c = demoCamera_.get()) c->SetTarget(&ref->transform());
      return;
    }
}

void MVT_Demo::SetIntensity(const platform::Slider& slider) {
  if (platform::GameObject* button = stressButton.get()) button->SetActive(slider.value() >= slider.maxValue);
  // The cast drops the fraction: a slider at 37.8 allows 37 vehicles. The button test above uses
  // the unrounded value.
  if (MVT_TrafficSpawner* spawner = DemoSpawner()) spawner->maximumActiveVehicles = static_cast<int>(slider.value());
}

void MVT_Demo::SetRadius(const platform::Slider& slider) {
  if (MVT_TrafficSpawner* spawner = DemoSpawner())
    spawner->radius = static_cast<float>(static_cast<int>(slider.value()));
}

void MVT_Demo::SetSpawnBehindCamera(const platform::Toggle& toggle) {
  if (MVT_TrafficSpawner* spawner = DemoSpawner()) spawner->dontSpawnBehindCamera = toggle.isOn();
}

void MVT_Demo::SetDisableBehindCamera(const platform::Toggle& toggle) {
  if (MVT_TrafficSpawner* spawner = DemoSpawner()) spawner->disableVehiclesBehindCamera = toggle.isOn();
}

void MVT_Demo::SetTimescale(const platform::Slider& slider) { platform::Time::SetTimeScale(slider.value()); }

void MVT_Demo::SetStressTest() {
  // Decides by the current limit, whoever set it: 150 goes to 200, then 20, then 200 again. The
  // value from before the first press is not restored.
  if (MVT_TrafficSpawner* spawner = DemoSpawner())
    spawner->maximumActiveVehicles = spawner->maximumActiveVehicles >= 200 ? 20 : 200;
}

void MVT_Demo::SetOptimization(const platform::Toggle& toggle) {
  for (const auto& ref : MVT_SceneManager::Instance()->allVehicles)
    if (MVT_CarController* car = ref.get()) car->optimization = toggle.isOn();
}

void MVT_Demo::ResetScene() {
  if (const platform::Scene* scene = platform::SceneManager::GetActiveScene())
    platform::SceneManager::LoadScene(scene->buildIndex());
}

void MVT_Demo::DisplayUI() {
  const MVT_CarController* car = carController_.get();
  const std::pair<platform::Slider*, float> pedals[3] = {
      {throttle.get(), car != nullptr ? car->throttleInput : 0.0f},
      {brake.get(), car != nullptr ? car->brakeInput : 0.0f},
      {clutch.get(), car != nullptr ? car->clutchInput : 0.0f}};
  for (const auto& [slider, value] : pedals)
    if (slider != nullptr) slider->SetValueWithoutNotify(value);
  platform::Text* counter = trafficCounter.get();
  if (counter == nullptr) return;
  // Rewritten in place, so an unchanged count costs no allocation.
  char digits[16];
  // to_chars writes no terminating zero, so the length has to come from the returned end pointer.
  const auto written = std::to_chars(digits, digits + sizeof digits, MVT_SceneManager::Instance()->allVehicles.size());
  const std::string_view count(digits, static_cast<std::size_t>(written.ptr - digits));
  constexpr std::string_view kPrefix = "Vehicles: ";
  // The size is checked first, which keeps the following compares inside the string. The prefix
  // has 10 characters, so a count of 12 needs a text of exactly 12 characters whose last two are
  // "12".
  if (counter->text.size() == kPrefix.size() + count.size() && counter->text.compare(kPrefix.size(), count.size(), count) == 0 &&
      counter->text.compare(0, kPrefix.size(), kPrefix) == 0)
    return;
  counter->text.assign(kPrefix);
  counter->text.append(count);
}

}  // namespace QuorvaneGames
