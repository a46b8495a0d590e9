#pragma once
// MVT_SceneManager: the traffic package's per-scene registry. When it wakes it
// lists the active lanes, waypoints and no-spawn zones and refreshes every
// lane; while enabled it follows the package's five events to keep the
// enabled cars, the zones and the one spawner. Its lists are replaced, never
// edited in place, so a copy taken before a change keeps its contents.

#include <vector>

#include "vexa/demo/traffic/MVT_NearbyCars.h"
#include "vexa/demo/traffic/MVT_Singleton.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class MVT_CarController;
class MVT_DontSpawnAround;
class MVT_Lane;
class MVT_TrafficSpawner;
class MVT_Waypoint;

class MVT_SceneManager : public MVT_Singleton<MVT_SceneManager> {
  PLATFORM_TYPE(MVT_SceneManager, MVT_Singleton<MVT_SceneManager>, "QuorvaneGames.MVT_SceneManager", 0)

 public:
  MVT_SceneManager() = default;
  MVT_SceneManager(const MVT_SceneManager&) = default;

  std::vector<platform::Ref<MVT_Lane>> allLanes;
  std::vector<platform::Ref<MVT_Waypoint>> allWaypoints;
  std::vector<platform::Ref<MVT_CarController>> allVehicles;  // enabled cars, in order of enabling
  platform::Ref<MVT_TrafficSpawner> spawner;
  std::vector<platform::Ref<MVT_DontSpawnAround>> dontSpawnArounds;

  // Lists the active lanes, waypoints and zones of the loaded scenes and
  // refreshes every lane.
  void UpdateEverything();

  void MVT_TrafficSpawner_OnSpawnerSpawned(MVT_TrafficSpawner* newSpawner);
  void MVT_CarController_OnTrafficSpawned(MVT_CarController* newVehicle);
  void MVT_CarController_OnTrafficDeSpawned(MVT_CarController* newVehicle);
  void MVT_DontSpawnAround_OnDontSpawnAroundSpawned(MVT_DontSpawnAround* dontSpawnAround);
  void MVT_DontSpawnAround_OnDontSpawnAroundDisabled(MVT_DontSpawnAround* dontSpawnAround);

  // Appends to `out`, in the order of `allVehicles`, every present car other
  // than `self` whose object is active, less than `radius` (at most 15 m)
  // from `here` and ahead along `forward`.
  void GatherCarsAhead(const MVT_CarController* self, const platform::Vector3& here, const platform::Vector3& forward,
                       float radius, std::vector<MVT_CarController*>& out) {
    nearbyCars_.Gather(allVehicles, vehicleListChanges_, self, here, forward, radius, out);
  }

 protected:
  void Awake() override { UpdateEverything(); }

 private:
  MVT_NearbyCars nearbyCars_;
  std::uint64_t vehicleListChanges_ = 0;  // cars enabled and disabled so far

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace QuorvaneGames
