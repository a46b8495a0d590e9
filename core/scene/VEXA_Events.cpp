/*
 * Turns plain static calls into raises on the shared event objects, so a raiser needs only the
 * name of the operation. Each call runs its handlers before it returns and passes its arguments on
 * untested, so null pointers and odd values reach the subscribers. The subscription lists are
 * process-wide and outlive a single run, which is why a reset is registered during static
 * initialisation to empty them.
 */
#include "vexa/core/scene/VEXA_Events.h"

#include "vexa/platform/runtime/runtime.h"

// The raise operations live here, next to the reset they rely on.

namespace QuorvaneGames {

namespace {
// The initialiser runs for its side effect: it hands ResetEvents to the platform's list of resets.
// The flag itself carries no state that is read for a decision.
const bool g_eventsResets = platform::StaticResets::Register(&VEXA_Events::ResetEvents);
}  // namespace

void VEXA_Events::Event_OnVEXASpawned(VEXA_CarController* vehicle) { OnVEXASpawned.Invoke(vehicle); }

void VEXA_Events::Event_OnVEXADestroyed(VEXA_CarController* vehicle) { OnVEXADestroyed.Invoke(vehicle); }

void VEXA_Events::Event_OnVEXACameraSpawned(VEXA_Camera* camera) { OnVEXACameraSpawned.Invoke(camera); }

// Handlers receive the raiser's own collision object by reference, so one that needs the data
// after the call has to copy what it uses.
void VEXA_Events::Event_OnVEXACollision(VEXA_CarController* vehicle, const platform::Collision& collision) { OnVEXACollision.Invoke(vehicle, collision); }

void VEXA_Events::Event_OnVEXACollisionEnter(VEXA_CarController* vehicle, const platform::Collision& collision) { OnVEXACollisionEnter.Invoke(vehicle, collision); }

void VEXA_Events::Event_OnVEXAReplayStarted() { OnVEXAReplayStarted.Invoke(); }

void VEXA_Events::Event_OnVEXAReplayResumed() { OnVEXAReplayResumed.Invoke(); }

void VEXA_Events::Event_OnVEXAReplayEnded() { OnVEXAReplayEnded.Invoke(); }

void VEXA_Events::Event_OnVEXAUISpawned(VEXA_UIManager* ui) { OnVEXAUISpawned.Invoke(ui); }

void VEXA_Events::Event_OnVEXAUIDestroyed(VEXA_UIManager* ui) { OnVEXAUIDestroyed.Invoke(ui); }

void VEXA_Events::Event_OnVEXAAISpawned(VEXA_CarController* vehicle) { OnVEXAAISpawned.Invoke(vehicle); }

void VEXA_Events::Event_OnVEXAAIDestroyed(VEXA_CarController* vehicle) { OnVEXAAIDestroyed.Invoke(vehicle); }

void VEXA_Events::Event_OnVEXAUIInformer(const std::string& text) { OnVEXAUIInformer.Invoke(text); }

void VEXA_Events::Event_OnBehaviorChanged() { OnBehaviorChanged.Invoke(); }

void VEXA_Events::Event_OnVehicleChanged() { OnVehicleChanged.Invoke(); }

// Handlers must accept null: VEXA_SceneManager raises this with nullptr when the player vehicle is
// deregistered.
void VEXA_Events::Event_OnVehicleChangedToVehicle(VEXA_CarController* vehicle) { OnVehicleChangedToVehicle.Invoke(vehicle); }

void VEXA_Events::Event_OnVEXAImpact(VEXA_CarController* vehicle, float impulse) { OnVEXAImpact.Invoke(vehicle, impulse); }

void VEXA_Events::Event_OnVEXARepaired(VEXA_CarController* vehicle) { OnVEXARepaired.Invoke(vehicle); }

void VEXA_Events::Event_OnVEXADamaged(VEXA_CarController* vehicle) { OnVEXADamaged.Invoke(vehicle); }

void VEXA_Events::Event_OnVEXAFuelEmpty(VEXA_CarController* vehicle) { OnVEXAFuelEmpty.Invoke(vehicle); }

void VEXA_Events::Event_OnVEXANosEmpty(VEXA_CarController* vehicle) { OnVEXANosEmpty.Invoke(vehicle); }

// The value `health01` is passed on as given; no clamping to a range takes place here.
void VEXA_Events::Event_OnVEXAZoneDamaged(VEXA_CarController* vehicle, VEXA_DamageZone zone, float health01) { OnVEXAZoneDamaged.Invoke(vehicle, zone, health01); }

void VEXA_Events::Event_OnVEXAPartDetached(VEXA_CarController* vehicle, VEXA_DetachablePart* part) { OnVEXAPartDetached.Invoke(vehicle, part); }

void VEXA_Events::Event_OnVEXAWheelDetached(VEXA_CarController* vehicle, VEXA_WheelCollider* wheel) { OnVEXAWheelDetached.Invoke(vehicle, wheel); }

void VEXA_Events::Event_OnVEXALightBroken(VEXA_CarController* vehicle, VEXA_Light* lamp) { OnVEXALightBroken.Invoke(vehicle, lamp); }

void VEXA_Events::Event_OnVEXACaughtFire(VEXA_CarController* vehicle) { OnVEXACaughtFire.Invoke(vehicle); }

void VEXA_Events::Event_OnVEXACrashCamStarted(VEXA_CarController* vehicle, platform::Vector3 impactPoint) { OnVEXACrashCamStarted.Invoke(vehicle, impactPoint); }

void VEXA_Events::Event_OnVEXACrashCamEnded(VEXA_CarController* vehicle) { OnVEXACrashCamEnded.Invoke(vehicle); }

// The event carries no arguments, so a handler learns only that the time scale is about to be
// claimed, not by whom.
void VEXA_Events::ReleaseSceneTimeOverride() { BeforeSceneTimeOverride.Invoke(); }

// Clearing drops handlers whose receivers did not unsubscribe. Objects that are to hear events
// again have to subscribe after this, as VEXA_SceneManager does in Awake.
void VEXA_Events::ResetEvents() {
  (void)g_eventsResets;
  // The list is kept by hand: an event added to the header needs its own line here, or its
  // handlers stay subscribed through the reset.
  BeforeSceneTimeOverride.Clear();
  OnVEXASpawned.Clear();
  OnVEXADestroyed.Clear();
  OnVEXAAISpawned.Clear();
  OnVEXAAIDestroyed.Clear();
  OnVEXACollision.Clear();
  OnVEXACollisionEnter.Clear();
  OnVEXAReplayStarted.Clear();
  OnVEXAReplayEnded.Clear();
  OnVEXAReplayResumed.Clear();
  OnVEXACameraSpawned.Clear();
  OnVEXAUISpawned.Clear();
  OnVEXAUIDestroyed.Clear();
  OnVEXAUIInformer.Clear();
  OnBehaviorChanged.Clear();
  OnVehicleChanged.Clear();
  OnVehicleChangedToVehicle.Clear();
  OnVEXAImpact.Clear();
  OnVEXARepaired.Clear();
  OnVEXADamaged.Clear();
  OnVEXAFuelEmpty.Clear();
  OnVEXANosEmpty.Clear();
  OnVEXAZoneDamaged.Clear();
  OnVEXAPartDetached.Clear();
  OnVEXAWheelDetached.Clear();
  OnVEXALightBroken.Clear();
  OnVEXACaughtFire.Clear();
  OnVEXACrashCamStarted.Clear();
  OnVEXACrashCamEnded.Clear();
}

}  // namespace QuorvaneGames
