#pragma once
// MVT_TrafficSpawner, the scene's one traffic spawner, and MVT_DontSpawnAround,
// a sphere in which no traffic car may be activated. A spawner announces
// itself through OnSpawnerSpawned (the registry keeps the newest and destroys
// an older one's object); a zone announces itself when it is enabled and
// disabled.

#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/event.h"

namespace QuorvaneGames {

class MVT_TrafficSpawner : public MVT_Core {
  PLATFORM_TYPE(MVT_TrafficSpawner, MVT_Core, "QuorvaneGames.MVT_TrafficSpawner", 0)

 public:
  MVT_TrafficSpawner() = default;
  MVT_TrafficSpawner(const MVT_TrafficSpawner&) = default;

  bool isNight = false;  // copied to the pooled cars by CheckIsNight

  // Tells the pooled cars whether it is night.
  void CheckIsNight() {}

  static inline platform::Event<MVT_TrafficSpawner*> OnSpawnerSpawned;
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
