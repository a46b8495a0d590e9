#pragma once
// LindmoorServiceAudio: the repair station's jingle. On the station's
// object, with an audio source: a collider of a vehicle with a damage module
// entering the active, enabled station plays the source once, not again
// while it plays; disabling the component stops it.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class AudioSource;
}

namespace QuorvaneGames {

class VEXA_RepairStation;

class LindmoorServiceAudio : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorServiceAudio, platform::Behaviour, "QuorvaneGames.LindmoorServiceAudio", 0)

 public:
  LindmoorServiceAudio() = default;
  LindmoorServiceAudio(const LindmoorServiceAudio&) = default;

  platform::Ref<platform::AudioSource> source;  // the jingle; the object's own when unset at wake
  platform::Ref<VEXA_RepairStation> station;    // the object's own when unset at wake

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace QuorvaneGames
