#pragma once
// MVT_Core, the common base of the traffic package's scene components that
// need the scene registry, and MVT_CarController, one ambient traffic car:
// here its wheels, its class, its place on the lane graph and how it is put
// on the graph and advances along it. The car raises OnTrafficSpawned when it
// is enabled and OnTrafficDeSpawned when it is disabled; the registry lists
// the enabled cars through them.

#include <vector>

#include "vexa/demo/traffic/MVT_Assets.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Transform;
class WheelCollider;
}  // namespace platform

namespace QuorvaneGames {

class MVT_CarController;
class MVT_Lane;
class MVT_SceneManager;
class MVT_Waypoint;

class MVT_Core : public platform::Behaviour {
  PLATFORM_TYPE(MVT_Core, platform::Behaviour, "QuorvaneGames.MVT_Core", 0)

 public:
  MVT_Core() = default;
  MVT_Core(const MVT_Core&) = default;

  // The car controller on this object, looked up once.
  MVT_CarController* carController();
  // The scene registry (found or made on first use), kept.
  MVT_SceneManager* MVTSceneManager();

 private:
  platform::Ref<MVT_CarController> carController_;
  platform::Ref<MVT_SceneManager> sceneManager_;
};

class MVT_CarController : public MVT_Core {
  PLATFORM_TYPE(MVT_CarController, MVT_Core, "QuorvaneGames.MVT_CarController", 0)

 public:
  struct Wheel {
    platform::Ref<platform::Transform> wheelModel;  // the visible wheel
    platform::Ref<platform::WheelCollider> wheelCollider;
    bool isTraction = false;
    bool isSteering = false;
    bool isBraking = false;
  };

  MVT_CarController() = default;
  MVT_CarController(const MVT_CarController&) = default;

  std::vector<Wheel> wheels;
  MVT_VehicleTypes::VehicleType vehicleType = MVT_VehicleTypes::VehicleType::Light;
  platform::Ref<MVT_Waypoint> currentWaypoint;  // the waypoint being driven to
  platform::Ref<MVT_Waypoint> nextWaypoint;     // the one after it
  platform::Ref<MVT_Waypoint> pastWaypoint;     // the one last passed
  bool interconnecting = false;  // leaving the lane through currentWaypoint's interconnection
  float waitingAtWaypoint = 0.0f;  // s of wait left

  // The lane of the current (next) waypoint; nullptr when the waypoint or its lane is missing.
  MVT_Lane* CurrentLane() const;
  MVT_Lane* NextLane() const;

  // Puts the car on the nearest waypoint the registry knows (the first of
  // equally near ones); with none, all three references become none.
  void FindClosest();
  // Drives to `waypoint` next; the past waypoint stays.
  void SetWaypoint(MVT_Waypoint* waypoint);
  // Advances past the current waypoint: its wait, the one-in-three choice to
  // take an interconnection (drawn from the shared seeded random source), and
  // the next waypoint after the new current one.
  void PassWaypoint();

  static inline platform::Event<MVT_CarController*> OnTrafficSpawned;
  static inline platform::Event<MVT_CarController*> OnTrafficDeSpawned;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace QuorvaneGames
