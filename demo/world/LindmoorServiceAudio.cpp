/*
 * Plays the repair station's sound when a vehicle drives in: Awake settles the source and the
 * station, and each trigger entry then has to pass a chain of guards before the sound starts.
 */
#include "vexa/demo/world/LindmoorServiceAudio.h"

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/demo/VEXA_RepairStation.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

void LindmoorServiceAudio::Awake() {
  if (source == nullptr) source = platform::Ref<platform::AudioSource>(GetComponent<platform::AudioSource>());
  if (station == nullptr) station = platform::Ref<VEXA_RepairStation>(GetComponent<VEXA_RepairStation>());
}

void LindmoorServiceAudio::OnDisable() {
  if (platform::AudioSource* s = source.get()) s->Stop();
}

void LindmoorServiceAudio::OnTriggerEnter(platform::Collider& other) {
  platform::AudioSource* s = source.get();
  const VEXA_RepairStation* repair = station.get();
  // One vehicle can enter with several colliders; once the first has started the sound, the
  // isPlaying test turns the others away before the search through their parents.
  if (s == nullptr || repair == nullptr || !repair->isActiveAndEnabled() || s->isPlaying()) return;
  VEXA_CarController* vehicle = other.gameObject().GetComponentInParent<VEXA_CarController>();
  if (vehicle == nullptr || vehicle->Damage() == nullptr) return;
  s->Play();
}

}  // namespace QuorvaneGames
