#pragma once
// Sounds the city's areas generate instead of loading: a mono clip of a few
// seconds at 22050 Hz computed from a function of time and sample index,
// kept by the runtime, a repeatable noise, and the sources that play them.
// Loops use partials of whole cycles per loop length so they join without a
// click.

#include <cstdint>
#include <memory>

#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

inline constexpr int kAreaSoundRate = 22050;
inline constexpr float kAreaPi = 3.14159265f;

template <class F>
platform::AudioClip* AreaSound(const char* name, float seconds, F sample) {
  auto clip = std::make_unique<platform::AudioClip>();
  clip->SetName(name);
  clip->frequency = kAreaSoundRate;
  clip->channels = 1;
  const int count = static_cast<int>(seconds * static_cast<float>(kAreaSoundRate));
  clip->samples.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    clip->samples[static_cast<std::size_t>(i)] = sample(static_cast<float>(i) / static_cast<float>(kAreaSoundRate), i);
  return static_cast<platform::AudioClip*>(platform::Runtime::Current().OwnRunTimeObject(std::move(clip)));
}

// A repeatable noise in -1..1.
inline float AreaNoise(int i) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
  h = (h ^ (h >> 15)) * 2246822519u;
  h ^= h >> 13;
  return static_cast<float>(h & 0xffffu) / 32767.5f - 1.0f;
}

// A stopped source on a new child `name` of `on`, heard fully within 4 m and
// not beyond `maxDistance` (spatialBlend 0: everywhere alike).
inline platform::AudioSource* AreaSource(platform::GameObject& on, const char* name, platform::AudioClip* clip,
                                         bool loop, float volume, float maxDistance, float spatialBlend = 1.0f) {
  platform::GameObject* go = platform::GameObject::Create(name, &on.transform());
  auto* source = go->AddComponent<platform::AudioSource>();
  source->playOnAwake = false;
  source->Stop();
  source->clip = clip;
  source->loop = loop;
  source->volume = volume;
  source->spatialBlend = spatialBlend;
  source->minDistance = 4.0f;
  source->maxDistance = maxDistance;
  return source;
}

}  // namespace demo_app
