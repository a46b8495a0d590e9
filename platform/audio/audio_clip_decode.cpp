// Sound files into clips: a WAV reader of our own and OGG Vorbis through
// stb_vorbis (the library is linked; no implementation is compiled here).
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_engine.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace platform {

namespace {

// Longest clip decoded: ten minutes of stereo at 192 kHz. Longer files are
// refused rather than taking the memory they ask for.
constexpr std::size_t kMaxSamples = std::size_t{10} * 60 * 192000 * 2;

std::uint32_t Read16(const std::uint8_t* p) { return p[0] | (static_cast<std::uint32_t>(p[1]) << 8); }
std::uint32_t Read32(const std::uint8_t* p) { return Read16(p) | (Read16(p + 2) << 16); }

struct DecodedSound {
  int frequency = 0;
  int channels = 0;
  std::vector<float> samples;
};

bool CheckShape(int channels, int frequency, std::string& reason) {
  if (channels < 1 || channels > 2) {
    reason = "it has " + std::to_string(channels) + " channels; only mono and stereo are read";
    return false;
  }
  if (frequency < 1000 || frequency > 384000) {
    reason = "its sample rate of " + std::to_string(frequency) + " Hz is out of range (1000 to 384000)";
    return false;
  }
  return true;
}

bool DecodeWav(std::span<const std::uint8_t> bytes, DecodedSound& out, std::string& reason) {
  const std::uint8_t* b = bytes.data();
  const std::size_t size = bytes.size();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
    reason = "it is not a RIFF/WAVE file";
    return false;
  }
  if (Read32(b + 4) > size - 8) {
    reason = "the file is truncated: its header announces " + std::to_string(Read32(b + 4) + 8ull) +
             " bytes, it holds " + std::to_string(size);
    return false;
  }
  int format = 0, bits = 0, channels = 0, frequency = 0, blockAlign = 0;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= size) {
    const std::uint8_t* chunk = b + at;
    const std::size_t length = Read32(chunk + 4);
    const std::size_t body = at + 8;
    if (length > size - body) {
      reason = "its \"" + std::string(reinterpret_cast<const char*>(chunk), 4) + "\" chunk announces " +
               std::to_string(length) + " bytes, the file holds " + std::to_string(size - body) + " after it";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) {
        reason = "its \"fmt \" chunk is too short";
        return false;
      }
      const std::uint8_t* f = b + body;
      format = static_cast<int>(Read16(f));
      channels = static_cast<int>(Read16(f + 2));
      frequency = static_cast<int>(std::min<std::uint32_t>(Read32(f + 4), std::numeric_limits<int>::max()));
      blockAlign = static_cast<int>(Read16(f + 12));
      bits = static_cast<int>(Read16(f + 14));
      if (format == 0xFFFE && length >= 40) format = static_cast<int>(Read16(f + 24));  // extensible: the sub-format
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        reason = "its \"data\" chunk comes before any \"fmt \" chunk";
        return false;
      }
      if (!CheckShape(channels, frequency, reason)) return false;
      const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      const bool floats = format == 3 && bits == 32;
      if (!pcm && !floats) {
        reason = "its sample format (" + std::to_string(format) + ", " + std::to_string(bits) +
                 " bits) is neither PCM of 8, 16, 24 or 32 bits nor 32-bit float";
        return false;
      }
      const int width = bits / 8;
      if (blockAlign != width * channels) {
        reason = "its block size of " + std::to_string(blockAlign) + " bytes does not match " +
                 std::to_string(channels) + " channels of " + std::to_string(bits) + " bits";
        return false;
      }
      const std::size_t count = length / static_cast<std::size_t>(width);
      if (count > kMaxSamples) {
        reason = "it is longer than the longest clip read (" + std::to_string(kMaxSamples) + " samples)";
        return false;
      }
      const std::size_t frames = count / static_cast<std::size_t>(channels);
      out.samples.resize(frames * static_cast<std::size_t>(channels));
      const std::uint8_t* d = b + body;
      for (std::size_t i = 0; i < out.samples.size(); ++i, d += width) {
        float v = 0.0f;
        switch (bits) {
          case 8: v = (static_cast<float>(d[0]) - 128.0f) / 128.0f; break;
          case 16: v = static_cast<float>(static_cast<std::int16_t>(Read16(d))) / 32768.0f; break;
          case 24: {
            const std::int32_t s = static_cast<std::int32_t>((Read16(d) << 8) | (static_cast<std::uint32_t>(d[2]) << 24)) >> 8;
            v = static_cast<float>(s) / 8388608.0f;
            break;
          }
          default:
            if (floats) {
              const std::uint32_t raw = Read32(d);
              std::memcpy(&v, &raw, sizeof v);
              if (!std::isfinite(v)) v = 0.0f;
            } else {
              v = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(Read32(d))) / 2147483648.0);
            }
        }
        out.samples[i] = v;
      }
      out.channels = channels;
      out.frequency = frequency;
      return true;
    }
    at = body + length + (length & 1);  // chunks are padded to even sizes
  }
  reason = haveFormat ? "it has no \"data\" chunk" : "it has no \"fmt \" chunk";
  return false;
}

bool DecodeOgg(std::span<const std::uint8_t> bytes, DecodedSound& out, std::string& reason) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
    reason = "it is not an Ogg file";
    return false;
  }
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    reason = "it is too large";
    return false;
  }
  int error = 0;
  stb_vorbis* vorbis = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
  if (vorbis == nullptr) {
    reason = "it is not a readable Ogg Vorbis stream (decoder error " + std::to_string(error) + ")";
    return false;
  }
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  const int channels = info.channels;
  bool ok = CheckShape(channels, static_cast<int>(std::min<unsigned>(info.sample_rate, 1u << 30)), reason);
  if (ok) {
    // Decoded in pieces: the length the stream announces is not trusted.
    constexpr int kChunkFrames = 4096;
    float chunk[kChunkFrames * 2];
    while (true) {
      const int got = stb_vorbis_get_samples_float_interleaved(vorbis, channels, chunk, kChunkFrames * channels);
      if (got <= 0) break;
      const std::size_t n = static_cast<std::size_t>(got) * static_cast<std::size_t>(channels);
      if (out.samples.size() + n > kMaxSamples) {
        reason = "it is longer than the longest clip read (" + std::to_string(kMaxSamples) + " samples)";
        ok = false;
        break;
      }
      out.samples.insert(out.samples.end(), chunk, chunk + n);
    }
    if (ok && out.samples.empty()) {
      reason = "it holds no audio";
      ok = false;
    }
    for (float& v : out.samples)
      if (!std::isfinite(v)) v = 0.0f;
  }
  out.channels = channels;
  out.frequency = static_cast<int>(info.sample_rate);
  stb_vorbis_close(vorbis);
  return ok;
}

}  // namespace

bool AudioClip::Decode(std::span<const std::uint8_t> bytes, AudioFileKind kind, std::string& reason) {
  DecodedSound sound;
  reason.clear();
  const bool ok = kind == AudioFileKind::Wav ? DecodeWav(bytes, sound, reason) : DecodeOgg(bytes, sound, reason);
  if (!ok) return false;
  AudioEngine::ClipReleasing(*this);  // the old samples go
  frequency = sound.frequency;
  channels = sound.channels;
  samples = std::move(sound.samples);
  return true;
}

}  // namespace platform
