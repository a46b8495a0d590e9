/*
 * Out-of-range settings are pulled to the nearest limit, not rejected: 5 Hz is stored as 10,
 * resonance 12 as 10.
 */
#include "platform/audio/audio_low_pass_filter.h"

#include "platform/math/mathf.h"

namespace platform {

void AudioLowPassFilter::SetCutoffFrequency(float hertz) {
  cutoffFrequency_ = Mathf::Clamp(hertz, kMinCutoff, kMaxCutoff);
}

void AudioLowPassFilter::SetLowpassResonanceQ(float q) {
  lowpassResonanceQ_ = Mathf::Clamp(q, kMinResonance, kMaxResonance);
}

}  // namespace platform
