#include "effects/VEXA_AudioSource.h"

#include "core/assets/VEXA_Settings.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"

namespace QuorvaneGames {

platform::AudioSource* VEXA_AudioSource::NewAudioSource(platform::AudioMixerGroup* group, platform::GameObject& owner,
                                                        const std::string& name, float minDistance,
                                                        float maxDistance, float volume, platform::AudioClip* clip,
                                                        bool loop, bool playNow, bool destroyAfterFinished,
                                                        int priority) {
  platform::GameObject* holder = platform::GameObject::Create(name, &owner.transform());
  holder->transform().SetLocalPositionAndRotation(platform::Vector3::zero(), platform::Quaternion::identity());
  if (const VEXA_Settings* settings = VEXA_Settings::Instance()) {
    const int layer = platform::LayerMask::NameToLayer(settings->VEXALayer);
    if (layer >= 0) holder->SetLayer(layer);
  }
  auto* source = holder->AddComponent<platform::AudioSource>();
  source->playOnAwake = false;
  source->outputAudioMixerGroup = group;
  source->minDistance = minDistance;
  source->maxDistance = maxDistance;
  source->volume = volume;
  source->clip = clip;
  source->loop = loop;
  source->priority = priority;
  source->spatialBlend = 1.0f;
  if (playNow) source->Play();
  if (destroyAfterFinished) platform::Destroy(holder, clip != nullptr ? clip->length() : 0.0f);
  return source;
}

platform::AudioSource* VEXA_AudioSource::NewAudioSource(platform::GameObject& owner, const std::string& name,
                                                        float minDistance, float maxDistance, float volume,
                                                        platform::AudioClip* clip, bool loop, bool playNow,
                                                        bool destroyAfterFinished, int priority) {
  return NewAudioSource(nullptr, owner, name, minDistance, maxDistance, volume, clip, loop, playNow,
                        destroyAfterFinished, priority);
}

}  // namespace QuorvaneGames
