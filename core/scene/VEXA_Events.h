#pragma once
// VEXA_Events: the process-wide publish-and-subscribe point. 29 multicast
// events; each but BeforeSceneTimeOverride is raised by its own operation
// named Event_ plus the event's name, which does nothing when nobody listens.
// A handler is a receiver with one of its operations (or a free function);
// handlers are equal by receiver and operation, so unsubscribing with a newly
// built handler removes the earlier one. Subscribing swaps an immutable list
// atomically; a raise walks the list it read at its start, in subscription
// order, on the raiser's thread, and catches nothing. Every handler of the
// toolkit is exception-free.
//
//   VEXA_Events::OnVEXASpawned.Subscribe(this, &VEXA_SceneManager::VEXA_Events_OnVEXASpawned);

#include <string>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/event.h"

namespace platform {
class Collision;
}

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Camera;
class VEXA_UIManager;
class VEXA_DetachablePart;
class VEXA_WheelCollider;
class VEXA_Light;
enum class VEXA_DamageZone;

class VEXA_Events {
 public:
  VEXA_Events() = default;

  // Handler signatures, one per event (the replay events share one).
  using onVEXASpawned = void(VEXA_CarController* vehicle);
  using onVEXADestroyed = void(VEXA_CarController* vehicle);
  using onVEXAAISpawned = void(VEXA_CarController* vehicle);
  using onVEXAAIDestroyed = void(VEXA_CarController* vehicle);
  using onVEXACollision = void(VEXA_CarController* vehicle, const platform::Collision& collision);
  using onVEXACollisionEnter = void(VEXA_CarController* vehicle, const platform::Collision& collision);
  using onVEXAReplay = void();
  using onVEXACameraSpawned = void(VEXA_Camera* camera);
  using onVEXAUISpawned = void(VEXA_UIManager* ui);
  using onVEXAUIDestroyed = void(VEXA_UIManager* ui);
  using onVEXAUIInformer = void(const std::string& text);
  using onBehaviorChanged = void();
  using onVehicleChanged = void();
  using onVehicleChangedToVehicle = void(VEXA_CarController* vehicle);
  using onVEXAImpact = void(VEXA_CarController* vehicle, float impulse);
  using onVEXARepaired = void(VEXA_CarController* vehicle);
  using onVEXADamaged = void(VEXA_CarController* vehicle);
  using onVEXAFuelEmpty = void(VEXA_CarController* vehicle);
  using onVEXANosEmpty = void(VEXA_CarController* vehicle);
  using onVEXAZoneDamaged = void(VEXA_CarController* vehicle, VEXA_DamageZone zone, float health01);
  using onVEXAPartDetached = void(VEXA_CarController* vehicle, VEXA_DetachablePart* part);
  using onVEXAWheelDetached = void(VEXA_CarController* vehicle, VEXA_WheelCollider* wheel);
  using onVEXALightBroken = void(VEXA_CarController* vehicle, VEXA_Light* lamp);
  using onVEXACaughtFire = void(VEXA_CarController* vehicle);
  using onVEXACrashCamStarted = void(VEXA_CarController* vehicle, platform::Vector3 impactPoint);
  using onVEXACrashCamEnded = void(VEXA_CarController* vehicle);

  // The events, in declaration order.
  inline static platform::Event<> BeforeSceneTimeOverride;
  inline static platform::Event<VEXA_CarController*> OnVEXASpawned;
  inline static platform::Event<VEXA_CarController*> OnVEXADestroyed;
  inline static platform::Event<VEXA_CarController*> OnVEXAAISpawned;
  inline static platform::Event<VEXA_CarController*> OnVEXAAIDestroyed;
  inline static platform::Event<VEXA_CarController*, const platform::Collision&> OnVEXACollision;
  inline static platform::Event<VEXA_CarController*, const platform::Collision&> OnVEXACollisionEnter;
  inline static platform::Event<> OnVEXAReplayStarted;
  inline static platform::Event<> OnVEXAReplayEnded;
  inline static platform::Event<> OnVEXAReplayResumed;
  inline static platform::Event<VEXA_Camera*> OnVEXACameraSpawned;
  inline static platform::Event<VEXA_UIManager*> OnVEXAUISpawned;
  inline static platform::Event<VEXA_UIManager*> OnVEXAUIDestroyed;
  inline static platform::Event<const std::string&> OnVEXAUIInformer;
  inline static platform::Event<> OnBehaviorChanged;
  inline static platform::Event<> OnVehicleChanged;
  inline static platform::Event<VEXA_CarController*> OnVehicleChangedToVehicle;
  inline static platform::Event<VEXA_CarController*, float> OnVEXAImpact;
  inline static platform::Event<VEXA_CarController*> OnVEXARepaired;
  inline static platform::Event<VEXA_CarController*> OnVEXADamaged;
  inline static platform::Event<VEXA_CarController*> OnVEXAFuelEmpty;
  inline static platform::Event<VEXA_CarController*> OnVEXANosEmpty;
  inline static platform::Event<VEXA_CarController*, VEXA_DamageZone, float> OnVEXAZoneDamaged;
  inline static platform::Event<VEXA_CarController*, VEXA_DetachablePart*> OnVEXAPartDetached;
  inline static platform::Event<VEXA_CarController*, VEXA_WheelCollider*> OnVEXAWheelDetached;
  inline static platform::Event<VEXA_CarController*, VEXA_Light*> OnVEXALightBroken;
  inline static platform::Event<VEXA_CarController*> OnVEXACaughtFire;
  inline static platform::Event<VEXA_CarController*, platform::Vector3> OnVEXACrashCamStarted;
  inline static platform::Event<VEXA_CarController*> OnVEXACrashCamEnded;

  static void Event_OnVEXASpawned(VEXA_CarController* vehicle);
  static void Event_OnVEXADestroyed(VEXA_CarController* vehicle);
  static void Event_OnVEXACameraSpawned(VEXA_Camera* camera);
  static void Event_OnVEXACollision(VEXA_CarController* vehicle, const platform::Collision& collision);
  static void Event_OnVEXACollisionEnter(VEXA_CarController* vehicle, const platform::Collision& collision);
  static void Event_OnVEXAReplayStarted();
  static void Event_OnVEXAReplayResumed();
  static void Event_OnVEXAReplayEnded();
  static void Event_OnVEXAUISpawned(VEXA_UIManager* ui);
  static void Event_OnVEXAUIDestroyed(VEXA_UIManager* ui);
  static void Event_OnVEXAAISpawned(VEXA_CarController* vehicle);
  static void Event_OnVEXAAIDestroyed(VEXA_CarController* vehicle);
  static void Event_OnVEXAUIInformer(const std::string& text);
  static void Event_OnBehaviorChanged();
  static void Event_OnVehicleChanged();
  static void Event_OnVehicleChangedToVehicle(VEXA_CarController* vehicle);
  static void Event_OnVEXAImpact(VEXA_CarController* vehicle, float impulse);
  static void Event_OnVEXARepaired(VEXA_CarController* vehicle);
  static void Event_OnVEXADamaged(VEXA_CarController* vehicle);
  static void Event_OnVEXAFuelEmpty(VEXA_CarController* vehicle);
  static void Event_OnVEXANosEmpty(VEXA_CarController* vehicle);
  static void Event_OnVEXAZoneDamaged(VEXA_CarController* vehicle, VEXA_DamageZone zone, float health01);
  static void Event_OnVEXAPartDetached(VEXA_CarController* vehicle, VEXA_DetachablePart* part);
  static void Event_OnVEXAWheelDetached(VEXA_CarController* vehicle, VEXA_WheelCollider* wheel);
  static void Event_OnVEXALightBroken(VEXA_CarController* vehicle, VEXA_Light* lamp);
  static void Event_OnVEXACaughtFire(VEXA_CarController* vehicle);
  static void Event_OnVEXACrashCamStarted(VEXA_CarController* vehicle, platform::Vector3 impactPoint);
  static void Event_OnVEXACrashCamEnded(VEXA_CarController* vehicle);

  // Raises BeforeSceneTimeOverride, so the current holder of the global time
  // scale gives it back before the caller writes it.
  static void ReleaseSceneTimeOverride();

  // Empties all 29 subscription lists; runs before any scene loads.
  static void ResetEvents();
};

}  // namespace QuorvaneGames
