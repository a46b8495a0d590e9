#include "vexa/demo/traffic/MVT_CarController.h"

#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

MVT_CarController* MVT_Core::carController() {
  if (!carController_) carController_ = platform::Ref<MVT_CarController>(GetComponent<MVT_CarController>());
  return carController_.get();
}

MVT_SceneManager* MVT_Core::MVTSceneManager() {
  if (!sceneManager_) sceneManager_ = platform::Ref<MVT_SceneManager>(MVT_SceneManager::Instance());
  return sceneManager_.get();
}

MVT_Lane* MVT_CarController::CurrentLane() const {
  const MVT_Waypoint* w = currentWaypoint.get();
  return w != nullptr ? w->connectedLane.get() : nullptr;
}

MVT_Lane* MVT_CarController::NextLane() const {
  const MVT_Waypoint* w = nextWaypoint.get();
  return w != nullptr ? w->connectedLane.get() : nullptr;
}

void MVT_CarController::FindClosest() {
  MVT_SceneManager* registry = MVTSceneManager();
  MVT_Waypoint* best = nullptr;
  if (registry != nullptr) {
    const platform::Vector3 here = transform().position();
    float bestDistance = 0.0f;
    for (const platform::Ref<MVT_Waypoint>& ref : registry->allWaypoints) {
      MVT_Waypoint* w = ref.get();
      if (w == nullptr) continue;
      const float d = platform::Vector3::Distance(here, w->transform().position());
      if (best == nullptr || d < bestDistance) {
        best = w;
        bestDistance = d;
      }
    }
  }
  currentWaypoint = platform::Ref<MVT_Waypoint>(best);
  nextWaypoint = platform::Ref<MVT_Waypoint>(best);
  pastWaypoint = best != nullptr ? best->previousWaypoint : platform::Ref<MVT_Waypoint>();
}

void MVT_CarController::SetWaypoint(MVT_Waypoint* waypoint) {
  currentWaypoint = platform::Ref<MVT_Waypoint>(waypoint);
  nextWaypoint = platform::Ref<MVT_Waypoint>(waypoint);
}

void MVT_CarController::PassWaypoint() {
  if (const MVT_Waypoint* passed = currentWaypoint.get(); passed != nullptr && passed->wait > 0.0f)
    waitingAtWaypoint = passed->wait;
  pastWaypoint = currentWaypoint;
  currentWaypoint = nextWaypoint;
  MVT_Waypoint* current = currentWaypoint.get();
  interconnecting = current != nullptr && current->interConnectionWaypoint && platform::Random::Range(0, 3) == 1;
  if (current == nullptr) return;  // the end of the graph: the car brakes to a halt
  MVT_Waypoint* branch = current->interConnectionWaypoint.get();
  MVT_Waypoint* own = current->nextWaypoint.get();
  if (interconnecting) {
    // An interconnection waypoint with no lane above it admits no car.
    const MVT_Lane* branchLane = branch != nullptr ? branch->connectedLane.get() : nullptr;
    const bool admitted = branchLane != nullptr && MVT::EqualVehicleType(vehicleType, *branchLane);
    nextWaypoint = platform::Ref<MVT_Waypoint>(admitted ? branch : own);
  } else {
    nextWaypoint = platform::Ref<MVT_Waypoint>(own != nullptr ? own : branch);
  }
}

void MVT_CarController::OnEnable() { OnTrafficSpawned.Invoke(this); }

void MVT_CarController::OnDisable() { OnTrafficDeSpawned.Invoke(this); }

}  // namespace QuorvaneGames
