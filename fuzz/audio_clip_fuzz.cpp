// Fuzz target for clip decoding: any bytes read as a WAV or an OGG Vorbis file
// must not crash, throw or trap; a refused file gives a reason and leaves the
// clip untouched, an accepted one gives a clip of whole frames of finite
// samples. The file kind is chosen the way a resource name chooses it: by the
// bytes' magic, else both are tried.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "vexa/platform/audio/audio_clip.h"

namespace {

void Check(std::span<const std::uint8_t> bytes, platform::AudioFileKind kind) {
  platform::AudioClip clip;
  clip.frequency = 1234;
  clip.channels = 1;
  clip.samples = {0.25f};
  std::string reason;
  if (!clip.Decode(bytes, kind, reason)) {
    if (reason.empty() || clip.frequency != 1234 || clip.samples.size() != 1) std::abort();
    return;
  }
  if (clip.channels < 1 || clip.channels > 2 || clip.frequency <= 0) std::abort();
  if (clip.samples.size() % static_cast<std::size_t>(clip.channels) != 0) std::abort();
  for (float v : clip.samples)
    if (!std::isfinite(v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const bool ogg = size >= 4 && std::memcmp(data, "OggS", 4) == 0;
  const bool wav = size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
  if (!ogg) Check(bytes, platform::AudioFileKind::Wav);
  if (!wav) Check(bytes, platform::AudioFileKind::OggVorbis);
  return 0;
}
