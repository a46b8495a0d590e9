#pragma once
// VEXA_AudioSource: the factory of sound objects. Each sound lives on its own
// object below an "All Audio Sources" holder under its parent object, on the
// vehicle layer when the parent belongs to a vehicle. VEXA_AudioSourceAutoDestroy
// removes a one-shot's object once its clip has played (in real time, so a
// paused listener keeps it alive), or after a short fade.

#include <string>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class AudioClip;
class AudioMixerGroup;
class AudioSource;
class GameObject;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_AudioSource {
 public:
  static constexpr const char* HolderName = "All Audio Sources";

  // A source on a new object `name` below the parent's holder, at the
  // parent's pose, with the given distances (m; both 0: not positional),
  // volume (0..1), clip, looping and priority (clamped to 0..256), through
  // `group` (none: the platform's default output). With playNow it starts at
  // once. With destroyAfterFinished its object removes itself once the clip
  // has played; without a clip the object is destroyed at once and the
  // returned reference reads absent from then on.
  static platform::Ref<platform::AudioSource> NewAudioSource(platform::AudioMixerGroup* group,
                                                             platform::GameObject& parent, const std::string& name,
                                                             float minDistance, float maxDistance, float volume,
                                                             platform::AudioClip* clip, bool loop, bool playNow,
                                                             bool destroyAfterFinished, int priority);
  static platform::Ref<platform::AudioSource> NewAudioSource(platform::GameObject& parent, const std::string& name,
                                                             float minDistance, float maxDistance, float volume,
                                                             platform::AudioClip* clip, bool loop, bool playNow,
                                                             bool destroyAfterFinished, int priority);
  // Puts the sound object on the vehicle layer when the parent belongs to a
  // vehicle and the settings name an existing layer.
  static void SetVehicleLayer(platform::GameObject& soundObject, platform::GameObject& parent);
  // Filters on the source's object; nothing for an absent source.
  static void NewHighPassFilter(platform::AudioSource* source, float cutoffFrequency, int resonance);
  static void NewLowPassFilter(platform::AudioSource* source, float cutoffFrequency);
};

class VEXA_AudioSourceAutoDestroy : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_AudioSourceAutoDestroy, VEXA_GenericComponent, "QuorvaneGames.VEXA_AudioSourceAutoDestroy", 0)

 public:
  VEXA_AudioSourceAutoDestroy() = default;
  VEXA_AudioSourceAutoDestroy(const VEXA_AudioSourceAutoDestroy&) = default;

  // Fades the source out over `seconds` of real time (at least 0.01) and then
  // removes the object; ignored while a fade runs.
  void FadeOutAndDestroy(float seconds);
  bool fading() const { return fadeOutSecondsLeft >= 0.0f; }

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationQuit() override;
  void OnDisable() override;

 private:
  platform::Transient<platform::Ref<platform::AudioSource>> source;
  bool hasPlayed = false;
  float spawnRealtime = 0.0f;
  bool quitting = false;
  float fadeOutSecondsLeft = -1.0f;
  float fadeStartVolume = 0.0f;
  float lastFadeRealtime = 0.0f;
  float fadeDuration = 0.0f;
};

}  // namespace QuorvaneGames
