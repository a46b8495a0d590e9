#pragma once
// AudioLowPassFilter and AudioHighPassFilter: two-pole filters (cutoff,
// resonance, enabled). On a source's object they filter that source; on the
// listener's object, the whole mix. Disabled, they change nothing.

#include "vexa/platform/scene/component.h"

namespace platform {

// What both filters share: the cutoff and the resonance, clamped to range.
class AudioPassFilter : public Behaviour {
  PLATFORM_TYPE(AudioPassFilter, Behaviour, "platform.AudioPassFilter", 0)

 public:
  static constexpr float kMinCutoff = 10.0f;     // Hz
  static constexpr float kMaxCutoff = 22000.0f;  // Hz
  static constexpr float kMinResonance = 1.0f;
  static constexpr float kMaxResonance = 10.0f;

  AudioPassFilter() = default;
  AudioPassFilter(const AudioPassFilter&) = default;

  float cutoffFrequency() const { return cutoffFrequency_; }
  // Clamped to [kMinCutoff, kMaxCutoff].
  void SetCutoffFrequency(float hertz);

 protected:
  float resonance() const { return resonanceQ_; }
  // Clamped to [kMinResonance, kMaxResonance].
  void SetResonance(float q);

 private:
  float cutoffFrequency_ = 5000.0f;  // Hz, [10, 22000]
  float resonanceQ_ = 1.0f;          // quality of the cutoff peak, [1, 10]
};

// Damps the frequencies above the cutoff.
class AudioLowPassFilter final : public AudioPassFilter {
  PLATFORM_TYPE(AudioLowPassFilter, AudioPassFilter, "platform.AudioLowPassFilter", 0)

 public:
  AudioLowPassFilter() = default;
  AudioLowPassFilter(const AudioLowPassFilter&) = default;
  float lowpassResonanceQ() const { return resonance(); }
  void SetLowpassResonanceQ(float q) { SetResonance(q); }
};

// Damps the frequencies below the cutoff.
class AudioHighPassFilter final : public AudioPassFilter {
  PLATFORM_TYPE(AudioHighPassFilter, AudioPassFilter, "platform.AudioHighPassFilter", 0)

 public:
  AudioHighPassFilter() = default;
  AudioHighPassFilter(const AudioHighPassFilter&) = default;
  float highpassResonanceQ() const { return resonance(); }
  void SetHighpassResonanceQ(float q) { SetResonance(q); }
};

}  // namespace platform
