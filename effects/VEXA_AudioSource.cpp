/*
 * Builds each sound on an object of its own, grouped under one holder child of the parent, and
 * hands back a weak reference to the configured source. The factory settles layer, parenting and
 * pose first, then the source's settings, and starts playback last. For a one-shot it also
 * attaches the auto-destroy component, which polls the source every frame and removes the whole
 * object when the sound ends, when a fade runs out or when the object is disabled. Its clocks use
 * real time, so they advance at any time scale.
 */
#include "vexa/effects/VEXA_AudioSource.h"

#include <algorithm>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_filters.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"

namespace QuorvaneGames {

platform::Ref<platform::AudioSource> VEXA_AudioSource::NewAudioSource(
    platform::AudioMixerGroup* group, platform::GameObject& parent, const std::string& name, float minDistance,
    float maxDistance, float volume, platform::AudioClip* clip, bool loop, bool playNow, bool destroyAfterFinished,
    int priority) {
  platform::GameObject* object = platform::GameObject::Create(name);
  // Runs before the holder is looked up, because a newly made holder copies this object's layer.
  SetVehicleLayer(*object, parent);
  platform::Transform* holder = parent.transform().Find(HolderName);
  if (holder != nullptr) {
    object->transform().SetParent(holder, true);
  } else {
    platform::GameObject* made = platform::GameObject::Create(HolderName);
    made->SetLayer(object->layer());
    made->transform().SetParent(&parent.transform(), false);
    object->transform().SetParent(&made->transform(), false);
  }
  // Set after parenting and in world space, so the sound sits at the parent's pose even if the
  // holder has been moved.
  object->transform().SetPositionAndRotation(parent.transform().position(), parent.transform().rotation());

  auto* source = object->AddComponent<platform::AudioSource>();
  source->Stop();  // the component's own wake played nothing worth keeping
  source->outputAudioMixerGroup = group;
  source->minDistance = minDistance;
  source->maxDistance = maxDistance;
  source->volume = volume;
  source->clip = clip;
  source->loop = loop;
  source->dopplerLevel = 0.5f;
  source->ignoreListenerPause = false;
  source->ignoreListenerVolume = false;
  source->rolloffMode = platform::AudioRolloffMode::Logarithmic;
  source->priority = std::clamp(priority, 0, 256);
  // Two zero distances select plain 2D playback. Any other pair makes the source fully positional.
  source->spatialBlend = minDistance == 0.0f && maxDistance == 0.0f ? 0.0f : 1.0f;
  source->playOnAwake = playNow;
  if (playNow) source->Play();

  platform::Ref<platform::AudioSource> result(source);
  if (destroyAfterFinished) {
    // The component caches the source when it wakes, so it is added after the source exists. A
    // looping clip keeps its object until something stops it.
    if (clip != nullptr)
      object->AddComponent<VEXA_AudioSourceAutoDestroy>();
    else
      platform::Destroy(object);
  }
  return result;
}

platform::Ref<platform::AudioSource> VEXA_AudioSource::NewAudioSource(platform::GameObject& parent,
                                                                      const std::string& name, float minDistance,
                                                                      float maxDistance, float volume,
                                                                      platform::AudioClip* clip, bool loop,
                                                                      bool playNow, bool destroyAfterFinished,
                                                                      int priority) {
  return NewAudioSource(nullptr, parent, name, minDistance, maxDistance, volume, clip, loop, playNow,
                        destroyAfterFinished, priority);
}

// Without a vehicle above the parent, or without a usable layer setting, the object keeps the
// layer it was created with.
void VEXA_AudioSource::SetVehicleLayer(platform::GameObject& soundObject, platform::GameObject& parent) {
  if (parent.GetComponentInParent<VEXA_CarController>(true) == nullptr) return;
  const VEXA_Settings* settings =
      platform::Application::isPlaying() ? VEXA_RuntimeSettings::VEXASettingsInstance() : VEXA_Settings::Instance();
  if (settings == nullptr || !settings->setLayers || settings->VEXALayer.empty()) return;
  const int layer = platform::LayerMask::NameToLayer(settings->VEXALayer);
  // A negative index means that no layer has the configured name.
  if (layer >= 0) soundObject.SetLayer(layer);
}

void VEXA_AudioSource::NewHighPassFilter(platform::AudioSource* source, float cutoffFrequency, int resonance) {
  if (source == nullptr) return;
  auto* filter = source->gameObject().AddComponent<platform::AudioHighPassFilter>();
  filter->SetCutoffFrequency(cutoffFrequency);
  filter->SetHighpassResonanceQ(static_cast<float>(resonance));
}

void VEXA_AudioSource::NewLowPassFilter(platform::AudioSource* source, float cutoffFrequency) {
  if (source == nullptr) return;
  source->gameObject().AddComponent<platform::AudioLowPassFilter>()->SetCutoffFrequency(cutoffFrequency);
}

// ---- VEXA_AudioSourceAutoDestroy ----

void VEXA_AudioSourceAutoDestroy::Awake() {
  // Start of the grace period that Update gives a source that has not been seen playing yet.
  source.get() = platform::Ref<platform::AudioSource>(GetComponent<platform::AudioSource>());
  spawnRealtime = platform::Time::realtimeSinceStartup();
}

void VEXA_AudioSourceAutoDestroy::FadeOutAndDestroy(float seconds) {
  // The counter rests at -1, so zero or more means a fade is already running, and a second call
  // cannot restart it from the lowered volume.
  if (fadeOutSecondsLeft >= 0.0f) return;
  // The 0.01 floor also keeps the division by fadeDuration in Update away from zero.
  fadeOutSecondsLeft = fadeDuration = std::max(seconds, 0.01f);
  const platform::AudioSource* s = source.get().get();
  fadeStartVolume = s != nullptr ? s->volume : 0.0f;
  lastFadeRealtime = platform::Time::realtimeSinceStartup();
}

void VEXA_AudioSourceAutoDestroy::Update() {
  const float now = platform::Time::realtimeSinceStartup();
  platform::AudioSource* s = source.get().get();
  // The fade is handled before the listener's pause is looked at, so it finishes even while audio
  // is paused. For example, a 2 s fade from volume 0.8 has 1.5 s left after 0.5 s and plays at 0.8
  // * 0.75 = 0.6.
  if (fadeOutSecondsLeft >= 0.0f) {
    fadeOutSecondsLeft -= now - lastFadeRealtime;
    lastFadeRealtime = now;
    if (s != nullptr) s->volume = fadeStartVolume * platform::Mathf::Clamp01(fadeOutSecondsLeft / fadeDuration);
    if (fadeOutSecondsLeft <= 0.0f) {
      platform::Destroy(&gameObject());
      return;
    }
  }
  if (s != nullptr) {
    // Checked before isPlaying, so silence caused by a pause is not taken for the end of the clip.
    if (platform::AudioListener::pause()) return;
    if (s->isPlaying()) {
      hasPlayed = true;
      return;
    }
    // A source never seen playing is kept for one clip length after waking: with a 3 s clip and
    // playNow off, the caller has 3 s to start it. Once it has been seen playing, the first
    // unpaused frame in which it is silent removes the object.
    if (!hasPlayed) {
      const float length = s->clip != nullptr ? s->clip->length() : 0.0f;
      if (now - spawnRealtime < length) return;
    }
  }
  platform::Destroy(&gameObject());
}

void VEXA_AudioSourceAutoDestroy::OnApplicationQuit() { quitting = true; }

void VEXA_AudioSourceAutoDestroy::OnDisable() {
  // A disabled object gets no more updates and could not remove itself later, so it goes now,
  // except while the application shuts down.
  if (!quitting) platform::Destroy(&gameObject());
}

}  // namespace QuorvaneGames
