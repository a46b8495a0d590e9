#pragma once
// MVT_TrafficSpawner, the scene's one traffic spawner, and MVT_DontSpawnAround,
// a sphere in which no traffic car may be activated. A spawner announces
// itself through OnSpawnerSpawned (the registry keeps the newest and destroys
// an older one's object); a zone announces itself when it is enabled and
// disabled.
//
// The spawner clones a fixed pool of cars at wake, all inactive under one
// container, and never creates or destroys a car afterwards. It rides along
// with the main camera; on a repeating timer (game time) it activates pooled
// cars on random waypoints in the ring between its close radius and its
// radius, subject to a 15 m spacing, the lane's vehicle classes, the no-spawn
// zones and optionally the camera's facing. Every frame it parks the cars
// that have left its radius.

#include <vector>

#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Camera;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class MVT_Waypoint;

class MVT_TrafficSpawner : public MVT_Core {
  PLATFORM_TYPE(MVT_TrafficSpawner, MVT_Core, "QuorvaneGames.MVT_TrafficSpawner", 0)

 public:
  // One pool entry: a template car and how many inactive clones of it to keep.
  struct TrafficVehicle {
    platform::Ref<MVT_CarController> trafficVehicle;  // entries without one are skipped
    int amount = 100;                                 // 1 to 100
  };
  enum class FollowType : int { FollowCamera = 0, ParentCamera = 1, Off = 2 };

  MVT_TrafficSpawner() = default;
  MVT_TrafficSpawner(const MVT_TrafficSpawner&) = default;

  std::vector<TrafficVehicle> trafficVehicles;
  int maximumActiveVehicles = 6;
  float radius = 300.0f;       // m: candidates lie nearer, active cars beyond are parked
  float closeRadius = 150.0f;  // m: candidates lie farther
  bool autoCalculateCloseRadius = true;
  bool ignoreCloseRadiusOnEnable = true;
  platform::Ref<platform::Camera> mainCamera;
  bool checkMainCameraRuntime = false;
  FollowType followType = FollowType::FollowCamera;
  bool dontSpawnBehindCamera = false;
  bool disableVehiclesBehindCamera = false;
  float distanceToDisable = 50.0f;  // m
  std::vector<platform::Ref<MVT_CarController>> spawnedTrafficVehicles;  // the pool, shuffled
  platform::Ref<platform::Transform> container;
  int checkTrafficPerSecond = 1;  // s between checks, 1 to 5
  bool isNight = false;           // copied to the pooled cars by CheckIsNight
  std::vector<platform::Ref<MVT_Waypoint>> waypointsInRadius;  // this check's candidates

  // Clones every entry's template `amount` times, inactive, under the
  // container; shuffles the pool by one uniform draw per car; CheckIsNight.
  void CreateAllVehicles();
  // One scheduled run: activates pooled cars on candidate waypoints up to
  // maximumActiveVehicles and, when asked, parks cars behind the camera.
  void Check();
  // Fills waypointsInRadius with the registry's waypoints strictly between
  // closeRadius and radius from the spawner, in the registry's order.
  void GetClosestWaypoints();
  // Whether the inactive car just placed on its waypoint may be activated.
  bool CheckTraffic(MVT_CarController* vehicle);
  // Activates the car when `checkOtherTrafficVehicles` holds (parks it
  // otherwise), then pushes it 5 m/s along its heading; an inactive car's
  // body drops the push.
  void ActivateVehicle(MVT_CarController* activateVehicle, bool checkOtherTrafficVehicles);
  void DeactivateVehicle(MVT_CarController* activateVehicle);
  // Tells the pooled cars whether it is night.
  void CheckIsNight();
  // The authoring edit: an entry's amount of 0 becomes 10.
  void OnAuthoringEdit();

  static inline platform::Event<MVT_TrafficSpawner*> OnSpawnerSpawned;

  void Update() override;
  void LateUpdate() override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;

 private:
  platform::Coroutine IgnoreCloseRadiusForAWhile();
  bool SpawnerBehindCamera(const MVT_CarController& vehicle) const;
};

class MVT_DontSpawnAround : public platform::Behaviour {
  PLATFORM_TYPE(MVT_DontSpawnAround, platform::Behaviour, "QuorvaneGames.MVT_DontSpawnAround", 0)

 public:
  MVT_DontSpawnAround() = default;
  MVT_DontSpawnAround(const MVT_DontSpawnAround&) = default;

  float radius = 25.0f;  // m

  static inline platform::Event<MVT_DontSpawnAround*> OnDontSpawnAroundSpawned;
  static inline platform::Event<MVT_DontSpawnAround*> OnDontSpawnAroundDisabled;

 protected:
  void OnEnable() override { OnDontSpawnAroundSpawned.Invoke(this); }
  void OnDisable() override { OnDontSpawnAroundDisabled.Invoke(this); }
};

}  // namespace QuorvaneGames
