#include "platform/audio/audio_clip.h"

namespace platform {

int AudioClip::sampleFrames() const {
  if (channels <= 0) return 0;
  return static_cast<int>(samples.size() / static_cast<std::size_t>(channels));
}

float AudioClip::length() const {
  if (frequency <= 0) return 0.0f;
  return static_cast<float>(sampleFrames()) / static_cast<float>(frequency);
}

}  // namespace platform
