#pragma once
// AudioLowPassFilter: a low-pass filter on the sound an object's audio
// listener or source hears, as data (cutoff, resonance, enabled). The mixer
// applies it once it mixes through filters; until then components read and
// write the settings.

#include "platform/scene/component.h"

namespace platform {

class AudioLowPassFilter final : public Behaviour {
  PLATFORM_TYPE(AudioLowPassFilter, Behaviour, "platform.AudioLowPassFilter", 0)

 public:
  static constexpr float kMinCutoff = 10.0f;     // Hz
  static constexpr float kMaxCutoff = 22000.0f;  // Hz
  static constexpr float kMinResonance = 1.0f;
  static constexpr float kMaxResonance = 10.0f;

  AudioLowPassFilter() = default;
  AudioLowPassFilter(const AudioLowPassFilter&) = default;

  float cutoffFrequency() const { return cutoffFrequency_; }
  // Clamped to [kMinCutoff, kMaxCutoff].
  void SetCutoffFrequency(float hertz);
  float lowpassResonanceQ() const { return lowpassResonanceQ_; }
  // Clamped to [kMinResonance, kMaxResonance].
  void SetLowpassResonanceQ(float q);

 private:
  float cutoffFrequency_ = 5000.0f;  // Hz, [10, 22000]: frequencies above it are damped
  float lowpassResonanceQ_ = 1.0f;   // quality of the cutoff peak, [1, 10]
};

}  // namespace platform
