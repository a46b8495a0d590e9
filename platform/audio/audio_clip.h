#pragma once
// AudioClip: a sound as interleaved float samples, an asset loaded by name:
// Resources::Load<AudioClip>("X") finds resources/X.json (of type
// "platform.AudioClip"), X.wav or X.ogg, else a clip builder registered under
// that name (ResourceStore::RegisterBuilder), so generated sounds need no
// files. Clips can also be made at run time.
//
// A clip that may be playing changes its samples through SetData: the mixer
// reads them on its own thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vexa/platform/storage/asset.h"

namespace platform {

enum class AudioFileKind { Wav, OggVorbis };

class AudioClip : public Asset {
  PLATFORM_TYPE(AudioClip, Asset, "platform.AudioClip", 0)

 public:
  AudioClip() = default;
  AudioClip(const AudioClip&) = default;
  ~AudioClip() override;

  int frequency = 44100;        // samples per second and channel, > 0
  int channels = 1;             // interleaved channels, >= 1
  std::vector<float> samples;   // interleaved, -1..1

  // Frames (one sample per channel); 0 for a clip without channels.
  int sampleFrames() const;
  // Seconds; 0 for a clip without frequency or channels.
  float length() const;

  // Copies interleaved samples from frame `offsetFrames` on into `data`
  // (data.size() samples), or writes them from `data`. False, with a warning
  // and nothing copied, when the range does not lie inside the clip.
  bool GetData(std::span<float> data, int offsetFrames) const;
  bool SetData(std::span<const float> data, int offsetFrames);

  // Decodes a sound file held in `bytes` (WAV: PCM of 8, 16, 24 or 32 bits or
  // 32-bit float; OGG Vorbis; mono or stereo) into frequency, channels and
  // samples. A file that is truncated, announces more data than it holds or
  // is not of `kind` is refused: false, `reason` says why, the clip is left
  // as it was.
  bool Decode(std::span<const std::uint8_t> bytes, AudioFileKind kind, std::string& reason);
};

}  // namespace platform

PLATFORM_FIELDS_DERIVED(platform::AudioClip, platform::Asset, frequency, channels, samples)
