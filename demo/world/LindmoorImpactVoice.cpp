/*
 * Looks up its audio source once at start, then checks it each frame and destroys its own object
 * when playback has ended.
 */
#include "vexa/demo/world/LindmoorImpactVoice.h"

#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

void LindmoorImpactVoice::Start() { *source_ = platform::Ref<platform::AudioSource>(GetComponent<platform::AudioSource>()); }

void LindmoorImpactVoice::Update() {
  if (platform::AudioListener::pause()) return;
  const platform::AudioSource* source = source_->get();
  // An object without an audio source is left alone.
  if (source != nullptr && !source->isPlaying()) platform::Destroy(&gameObject());
}

}  // namespace QuorvaneGames
