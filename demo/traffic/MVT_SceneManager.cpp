/*
 * Keeps the registry of lanes, waypoints, exclusion zones, vehicles and the spawner that the
 * traffic code reads. Vehicles and the spawner arrive through static events, which are heard only
 * between OnEnable and OnDisable; lanes and waypoints are found by a scene search in
 * UpdateEverything. Zones come both ways. List changes build a new vector and assign it over the
 * old one, so references to elements must not be kept across an event.
 */
#include "vexa/demo/traffic/MVT_SceneManager.h"

#include <algorithm>

#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_TrafficSpawner.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

// Leaves out inactive objects, so a lane switched on later is missing until the next
// UpdateEverything.
template <class T>
std::vector<platform::Ref<T>> MvtActiveOfType() {
  std::vector<platform::Ref<T>> list;
  for (T* found : platform::FindObjectsOfType<T>(false)) list.emplace_back(found);
  return list;
}

template <class T>
bool MvtListed(const std::vector<platform::Ref<T>>& list, const T* item) {
  return std::any_of(list.begin(), list.end(), [item](const platform::Ref<T>& r) { return r.get() == item; });
}

// A new list: the old one's present entries plus `item` at the end, unless listed.
template <class T>
std::vector<platform::Ref<T>> MvtWith(const std::vector<platform::Ref<T>>& list, T* item, bool presentOnly) {
  std::vector<platform::Ref<T>> next;
  next.reserve(list.size() + 1);
  // With presentOnly false, empty references are carried over and keep their places.
  for (const platform::Ref<T>& r : list)
    if (!presentOnly || r) next.push_back(r);
  // Makes a repeated announcement harmless: a listed item is not added twice, and a null one is
  // not added at all.
  if (item != nullptr && !MvtListed(next, item)) next.emplace_back(item);
  return next;
}

// Copies all entries but `item`, dropping every occurrence of it, and keeps the order of the rest.
// With presentOnly the empty references go as well.
template <class T>
std::vector<platform::Ref<T>> MvtWithout(const std::vector<platform::Ref<T>>& list, const T* item, bool presentOnly) {
  std::vector<platform::Ref<T>> next;
  next.reserve(list.size());
  for (const platform::Ref<T>& r : list)
    if (r.get() != item && (!presentOnly || r)) next.push_back(r);
  return next;
}

// Before any scene loads: the package's static events lose their listeners,
// and the registry's cached instance is forgotten.
void MvtResetStatics() {
  // Static events outlive a scene, so without this a listener from an earlier run could still be
  // called after its object is gone.
  MVT_CarController::OnTrafficSpawned.Clear();
  MVT_CarController::OnTrafficDeSpawned.Clear();
  MVT_TrafficSpawner::OnSpawnerSpawned.Clear();
  MVT_DontSpawnAround::OnDontSpawnAroundSpawned.Clear();
  MVT_DontSpawnAround::OnDontSpawnAroundDisabled.Clear();
  MVT_SceneManager::ResetInstance();
}

// The value itself is of no interest; initialising this constant is what registers the reset
// during static initialisation.
const bool g_mvtSceneManagerResets = platform::StaticResets::Register(&MvtResetStatics);

}  // namespace

void MVT_SceneManager::UpdateEverything() {
  // All three lists are gathered before any lane is refreshed. Vehicles and the spawner are left
  // alone, since their events maintain them.
  allLanes = MvtActiveOfType<MVT_Lane>();
  allWaypoints = MvtActiveOfType<MVT_Waypoint>();
  dontSpawnArounds = MvtActiveOfType<MVT_DontSpawnAround>();
  for (const platform::Ref<MVT_Lane>& lane : allLanes)
    if (MVT_Lane* l = lane.get()) l->UpdateLane();
}

void MVT_SceneManager::OnEnable() {
  MVT_TrafficSpawner::OnSpawnerSpawned.Subscribe(this, &MVT_SceneManager::MVT_TrafficSpawner_OnSpawnerSpawned);
  MVT_CarController::OnTrafficSpawned.Subscribe(this, &MVT_SceneManager::MVT_CarController_OnTrafficSpawned);
  MVT_CarController::OnTrafficDeSpawned.Subscribe(this, &MVT_SceneManager::MVT_CarController_OnTrafficDeSpawned);
  MVT_DontSpawnAround::OnDontSpawnAroundSpawned.Subscribe(
      this, &MVT_SceneManager::MVT_DontSpawnAround_OnDontSpawnAroundSpawned);
  MVT_DontSpawnAround::OnDontSpawnAroundDisabled.Subscribe(
      this, &MVT_SceneManager::MVT_DontSpawnAround_OnDontSpawnAroundDisabled);
}

void MVT_SceneManager::OnDisable() {
  // Each line mirrors one in OnEnable. An event added there needs its counterpart here, or a
  // disabled registry would go on receiving it.
  MVT_TrafficSpawner::OnSpawnerSpawned.Unsubscribe(this, &MVT_SceneManager::MVT_TrafficSpawner_OnSpawnerSpawned);
  MVT_CarController::OnTrafficSpawned.Unsubscribe(this, &MVT_SceneManager::MVT_CarController_OnTrafficSpawned);
  MVT_CarController::OnTrafficDeSpawned.Unsubscribe(this, &MVT_SceneManager::MVT_CarController_OnTrafficDeSpawned);
  MVT_DontSpawnAround::OnDontSpawnAroundSpawned.Unsubscribe(
      this, &MVT_SceneManager::MVT_DontSpawnAround_OnDontSpawnAroundSpawned);
  MVT_DontSpawnAround::OnDontSpawnAroundDisabled.Unsubscribe(
      this, &MVT_SceneManager::MVT_DontSpawnAround_OnDontSpawnAroundDisabled);
}

void MVT_SceneManager::MVT_TrafficSpawner_OnSpawnerSpawned(MVT_TrafficSpawner* newSpawner) {
  MVT_TrafficSpawner* old = spawner.get();
  // One spawner remains: the earlier one is destroyed with its whole object. The comparison keeps
  // a spawner that announces itself twice from being destroyed by its own event.
  if (old != nullptr && old != newSpawner) platform::Destroy(&old->gameObject());
  spawner = platform::Ref<MVT_TrafficSpawner>(newSpawner);
}

void MVT_SceneManager::MVT_CarController_OnTrafficSpawned(MVT_CarController* newVehicle) {
  allVehicles = MvtWith(allVehicles, newVehicle, false);
  // Rises even if the car was already listed, so a reader comparing counts notices each
  // announcement, including those that leave the list's contents and size the same.
  ++vehicleListChanges_;
}

void MVT_SceneManager::MVT_CarController_OnTrafficDeSpawned(MVT_CarController* newVehicle) {
  // The check spares copying the whole list when the car is not in it.
  if (MvtListed(allVehicles, newVehicle)) allVehicles = MvtWithout(allVehicles, newVehicle, false);
  ++vehicleListChanges_;
}

void MVT_SceneManager::MVT_DontSpawnAround_OnDontSpawnAroundSpawned(MVT_DontSpawnAround* dontSpawnAround) {
  // Passing true also clears out zones destroyed since the last change, which the vehicle handlers
  // do not do for cars.
  dontSpawnArounds = MvtWith(dontSpawnArounds, dontSpawnAround, true);
}

void MVT_SceneManager::MVT_DontSpawnAround_OnDontSpawnAroundDisabled(MVT_DontSpawnAround* dontSpawnAround) {
  dontSpawnArounds = MvtWithout(dontSpawnArounds, dontSpawnAround, true);
}

}  // namespace QuorvaneGames
