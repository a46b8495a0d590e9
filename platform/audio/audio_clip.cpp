/*
 * Sizes a clip's interleaved buffer and copies ranges in and out through one shared bounds check;
 * writes and the release of samples go through AudioEngine, since voices hold raw pointers into
 * the buffer.
 */
#include "vexa/platform/audio/audio_clip.h"

#include <algorithm>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_engine.h"

namespace platform {

AudioClip::~AudioClip() {
  // This body runs before the vector member is freed, so samples.data() is still valid when
  // ClipReleasing hands it to each mixer.
  if (!samples.empty()) AudioEngine::ClipReleasing(*this);
}

int AudioClip::sampleFrames() const {
  if (channels <= 0) return 0;
  // Division drops an incomplete last frame: 7 samples in 2 channels give 3.
  return static_cast<int>(samples.size() / static_cast<std::size_t>(channels));
}

float AudioClip::length() const {
  if (frequency <= 0) return 0.0f;
  return static_cast<float>(sampleFrames()) / static_cast<float>(frequency);
}

namespace {
// The sample index of the range, or -1 (logged) when it leaves the clip.
std::ptrdiff_t CheckRange(const AudioClip& clip, std::size_t count, int offsetFrames, const char* operation) {
  const std::size_t total = clip.samples.size();
  if (offsetFrames >= 0 && clip.channels > 0) {
    const std::size_t start = static_cast<std::size_t>(offsetFrames) * static_cast<std::size_t>(clip.channels);
    // Testing start first keeps the unsigned subtraction from wrapping. With 8 stereo samples,
    // frame 3 gives start 6, so 2 samples fit and 3 do not.
    if (start <= total && count <= total - start) return static_cast<std::ptrdiff_t>(start);
  }
  Debug::LogWarning(std::string("AudioClip.") + operation + ": " + std::to_string(count) + " samples from frame " +
                        std::to_string(offsetFrames) + " do not fit the clip of " + std::to_string(clip.sampleFrames()) +
                        " frames; nothing was copied.",
                    &clip);
  return -1;
}
}  // namespace

bool AudioClip::GetData(std::span<float> data, int offsetFrames) const {
  const std::ptrdiff_t start = CheckRange(*this, data.size(), offsetFrames, "GetData");
  if (start < 0) return false;
  std::copy_n(samples.begin() + start, data.size(), data.begin());
  return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetFrames) {
  const std::ptrdiff_t start = CheckRange(*this, data.size(), offsetFrames, "SetData");
  if (start < 0) return false;
  // Overwrites in place without resizing, so pointers the voices hold stay valid.
  AudioEngine::WhileMixersStopped([&] { std::copy(data.begin(), data.end(), samples.begin() + start); });
  return true;
}

}  // namespace platform
