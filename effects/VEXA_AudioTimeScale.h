#pragma once
// VEXA_AudioTimeScale: the time-scale audio follower the scene manager adds to
// its own object. At a time scale of 0 it pauses the listener (unless someone
// else already did); otherwise it makes the system mixer's "VEXA_Pitch" follow
// the square root of the time scale and lowers "volume" in slow motion, mutes
// it while a replay rewinds, and leaves the mixer at its authored values at
// normal speed. While the crash camera owns the clock it writes nothing.

#include <limits>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"

namespace platform {
class AudioMixer;
}

namespace QuorvaneGames {

class VEXA_AudioTimeScale : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_AudioTimeScale, VEXA_GenericComponent, "QuorvaneGames.VEXA_AudioTimeScale", 0)

 public:
  static constexpr const char* PITCH_PARAM = "VEXA_Pitch";
  static constexpr const char* VOLUME_PARAM = "volume";
  static constexpr float MUTE_DB = -80.0f;

  VEXA_AudioTimeScale() = default;
  VEXA_AudioTimeScale(const VEXA_AudioTimeScale&) = default;

  bool PausedAudio() const { return pausedAudio; }
  bool MixerApplied() const { return mixerApplied; }
  // The mixer of the runtime settings' main group, or nullptr.
  platform::AudioMixer* Mixer();

  // Lifts this follower's pause and puts the mixer back to its authored values.
  void Release();
  void UpdatePause(float timeScale);
  void UpdateMixer(const VEXA_Settings& settings, float timeScale);
  void ClearMixer(platform::AudioMixer* mixer);

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  bool pausedAudio = false;   // this follower paused the listener
  bool mixerApplied = false;  // this follower has written its parameters
  float authoredPitch = 1.0f;
  float authoredVolumeDb = 0.0f;
  float lastPitch = kNaN;
  float lastVolumeDb = kNaN;
};

}  // namespace QuorvaneGames
