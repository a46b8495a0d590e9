#pragma once
// AudioSource: a positional sound source on an object, kept as data with its
// play state (the software mixer reads it). AudioListener: the one global
// listener's pause and volume.

#include <cstdint>

#include "platform/scene/component.h"
#include "platform/scene/transient.h"

namespace platform {

class AudioClip;
class AudioMixerGroup;

enum class AudioRolloffMode { Logarithmic, Linear, Custom };

class AudioSource : public Behaviour {
  PLATFORM_TYPE(AudioSource, Behaviour, "platform.AudioSource", 0)

 public:
  AudioSource() = default;
  AudioSource(const AudioSource&) = default;  // settings copy; the play state starts over

  AudioClip* clip = nullptr;                       // shared asset; may be null
  AudioMixerGroup* outputAudioMixerGroup = nullptr;  // null: straight to the listener
  float volume = 1.0f;         // 0..1
  float pitch = 1.0f;          // playback speed, -3..3
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;     // plays when the component is enabled
  bool ignoreListenerPause = false;
  bool bypassEffects = false;
  int priority = 128;          // 0 (most important) .. 256
  float spatialBlend = 0.0f;   // 0 2D .. 1 fully positional
  float panStereo = 0.0f;      // -1..1
  float dopplerLevel = 1.0f;   // 0..5
  float spread = 0.0f;         // degrees, 0..360
  float minDistance = 1.0f;    // m, full volume inside, > 0
  float maxDistance = 500.0f;  // m, attenuation stops here, > minDistance
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

  void Play();
  // Starts playing after `delay` seconds of play time.
  void PlayDelayed(float delay);
  // Plays a clip once over whatever the source plays; it does not change `clip`.
  void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);
  void Stop();
  void Pause();
  void UnPause();

  bool isPlaying() const { return state_->playing && !state_->paused; }
  bool isPaused() const { return state_->paused; }
  // Playback position, s.
  float time() const { return state_->time; }
  void SetTime(float seconds);
  // One-shots started and not yet finished.
  int activeOneShots() const { return state_->oneShots; }

  // Advances the play position by `seconds` of real time (the mixer calls it
  // once per mixed block; the listener's pause holds it). A non-looping clip
  // stops at its end.
  void Advance(float seconds);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct PlayState {
    bool playing = false;
    bool paused = false;
    float time = 0.0f;
    float delay = 0.0f;
    float oneShotTime = 0.0f;  // length of the longest one-shot still playing, s
    int oneShots = 0;
  };
  Transient<PlayState> state_;
};

class AudioListener : public Behaviour {
  PLATFORM_TYPE(AudioListener, Behaviour, "platform.AudioListener", 0)

 public:
  // Pauses every source that does not ignore the listener's pause.
  static bool pause();
  static void SetPause(bool paused);
  static float volume();           // 0..1
  static void SetVolume(float volume);
  // Back to unpaused at full volume (a static reset).
  static void ResetStatics();
};

}  // namespace platform
