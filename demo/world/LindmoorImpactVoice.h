#pragma once
// LindmoorImpactVoice: removes a one-shot sound's object once its sound has
// ended. While the audio is paused the object stays, so a paused game keeps
// its sounds to resume.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class AudioSource;
}

namespace QuorvaneGames {

class LindmoorImpactVoice : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorImpactVoice, platform::Behaviour, "QuorvaneGames.LindmoorImpactVoice", 0)

 public:
  LindmoorImpactVoice() = default;
  LindmoorImpactVoice(const LindmoorImpactVoice&) = default;

 protected:
  void Start() override;
  void Update() override;

 private:
  platform::Transient<platform::Ref<platform::AudioSource>> source_;
};

}  // namespace QuorvaneGames
