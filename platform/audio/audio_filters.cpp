/*
 * Stores cutoff and resonance clamped, so 30000 Hz becomes 22000 and a resonance of 0.5 becomes 1.
 */
#include "vexa/platform/audio/audio_filters.h"

#include "vexa/platform/math/mathf.h"

namespace platform {

void AudioPassFilter::SetCutoffFrequency(float hertz) {
  cutoffFrequency_ = Mathf::Clamp(hertz, kMinCutoff, kMaxCutoff);
}

void AudioPassFilter::SetResonance(float q) { resonanceQ_ = Mathf::Clamp(q, kMinResonance, kMaxResonance); }

}  // namespace platform
