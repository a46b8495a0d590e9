#pragma once
// AudioClip: a sound as interleaved float samples, an asset loaded by name
// (resources/<name>.json of type "platform.AudioClip") or made at run time.

#include <string>
#include <vector>

#include "platform/storage/asset.h"

namespace platform {

class AudioClip : public Asset {
  PLATFORM_TYPE(AudioClip, Asset, "platform.AudioClip", 0)

 public:
  AudioClip() = default;
  AudioClip(const AudioClip&) = default;

  int frequency = 44100;        // samples per second and channel, > 0
  int channels = 1;             // interleaved channels, >= 1
  std::vector<float> samples;   // interleaved, -1..1

  // Frames (one sample per channel); 0 for a clip without channels.
  int sampleFrames() const;
  // Seconds; 0 for a clip without frequency or channels.
  float length() const;
};

}  // namespace platform

PLATFORM_FIELDS_DERIVED(platform::AudioClip, platform::Asset, frequency, channels, samples)
