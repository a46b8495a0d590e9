#pragma once
// AudioSource: a positional sound source on an object. Its settings are read
// by the software mixer (platform/audio/audio_engine.h) once per frame; its
// play position is kept by the mixer, in whole clip samples, and advances by
// exactly the samples mixed. AudioListener: where the mix is heard (the
// enabled component's transform), and the global pause and volume.

#include <cstdint>

#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

class AudioClip;
class AudioEngine;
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
  bool ignoreListenerVolume = false;
  bool bypassEffects = false;
  int priority = 128;          // 0 (most important) .. 256
  float spatialBlend = 0.0f;   // 0 2D .. 1 fully positional
  float panStereo = 0.0f;      // -1..1
  float dopplerLevel = 1.0f;   // 0..5
  float spread = 0.0f;         // degrees, 0..360
  float minDistance = 1.0f;    // m, full volume inside, > 0
  float maxDistance = 500.0f;  // m, attenuation stops here, > minDistance
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  // Custom roll-off: gain (0..1) over distance / maxDistance (0..1).
  AnimationCurve customRolloffCurve{{0.0f, 1.0f}, {1.0f, 0.0f}};

  void Play();
  // Starts playing after `delay` seconds of mixer time.
  void PlayDelayed(float delay);
  // Plays a clip once over whatever the source plays, on a voice of its own
  // that follows this source; it does not change `clip`.
  void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);
  void Stop();
  void Pause();
  void UnPause();

  bool isPlaying() const { return state_->playing && !state_->paused; }
  // Playing, but left out of the mix by the voice limit at the last
  // hand-over to the mixer (or not handed over yet): it only advances.
  bool isVirtual() const { return isPlaying() && !state_->mixed; }
  bool isPaused() const { return state_->paused; }
  // Playback position in clip samples (frames), and in seconds. Settable at
  // any time, also while playing: the mixer goes on from exactly there.
  // Clamped to the clip.
  int timeSamples() const;
  void SetTimeSamples(int samples);
  float time() const;
  void SetTime(float seconds);
  // One-shots started and not yet finished.
  int activeOneShots() const { return state_->oneShots; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioEngine;
  // The play state the main thread and the mixer share.
  struct PlayState {
    bool playing = false;
    bool paused = false;
    bool setsPosition = false;  // the last command set the position and delay
    double position = 0.0;      // clip frames
    std::int64_t delayFrames = 0;
    std::uint32_t serial = 0;   // counts the commands
    int slot = -1;              // the mixer voice, -1: none
    int oneShots = 0;
    bool mixed = false;         // its voice was among the mixed ones at the last hand-over
  };
  void Command(bool playing, bool paused, bool setsPosition);
  Transient<PlayState> state_;
};

class AudioListener : public Behaviour {
  PLATFORM_TYPE(AudioListener, Behaviour, "platform.AudioListener", 0)

 public:
  AudioListener() = default;
  AudioListener(const AudioListener&) = default;

  // Pauses every source that does not ignore the listener's pause.
  static bool pause();
  static void SetPause(bool paused);
  static float volume();           // 0..1
  static void SetVolume(float volume);
  // Back to unpaused at full volume (a static reset).
  static void ResetStatics();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform
