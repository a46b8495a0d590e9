// Sound files into clips: a WAV reader of our own and Ogg Vorbis through
// libvorbisfile, reading from memory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_engine.h"

// The header's stdio callback sets are not used.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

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

// The file's bytes as the source libvorbisfile reads through its callbacks:
// a cursor over memory that can seek anywhere inside it and nowhere else.
struct MemorySource {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
};

std::size_t ReadSource(void* into, std::size_t size, std::size_t count, void* source) {
  auto& s = *static_cast<MemorySource*>(source);
  if (size == 0 || count == 0) return 0;
  const std::size_t items = std::min(count, (s.size - s.at) / size);
  std::memcpy(into, s.data + s.at, items * size);
  s.at += items * size;
  return items;
}

int SeekSource(void* source, ogg_int64_t offset, int whence) {
  auto& s = *static_cast<MemorySource*>(source);
  const auto size = static_cast<ogg_int64_t>(s.size);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR)
    base = static_cast<ogg_int64_t>(s.at);
  else if (whence == SEEK_END)
    base = size;
  else if (whence != SEEK_SET)
    return -1;
  if (offset < -base || offset > size - base) return -1;
  s.at = static_cast<std::size_t>(base + offset);
  return 0;
}

long TellSource(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->at); }

const char* VorbisError(int code) {
  switch (code) {
    case OV_EREAD: return "a read failed";
    case OV_EFAULT: return "the decoder failed";
    case OV_EIMPL: return "it uses a feature the decoder lacks";
    case OV_EINVAL: return "its stream is not valid";
    case OV_ENOTVORBIS: return "it holds no Vorbis stream";
    case OV_EBADHEADER: return "a Vorbis header is damaged";
    case OV_EVERSION: return "its Vorbis version is not supported";
    case OV_ENOTAUDIO: return "it is not audio";
    case OV_EBADPACKET: return "a packet is damaged";
    case OV_EBADLINK: return "its stream is broken";
    case OV_ENOSEEK: return "it cannot be read through";
    default: return "the decoder refused it";
  }
}

// The whole stream decoded through libvorbisfile. The shape (one or two
// channels at a usable rate, the same in every chained stream) and the
// announced length are checked before any sample is kept; the samples are then read in pieces and counted,
// because the announced length is not trusted either.
bool DecodeOgg(std::span<const std::uint8_t> bytes, DecodedSound& out, std::string& reason) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
    reason = "it is not an Ogg file";
    return false;
  }
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
    reason = "it is too large";
    return false;
  }
  MemorySource source{bytes.data(), bytes.size(), 0};
  const ov_callbacks callbacks{&ReadSource, &SeekSource, nullptr, &TellSource};
  OggVorbis_File file;
  // A failed open has already released what it took.
  if (const int opened = ov_open_callbacks(&source, &file, nullptr, 0, callbacks); opened != 0) {
    reason = std::string("it is not a readable Ogg Vorbis stream (") + VorbisError(opened) + ")";
    return false;
  }
  struct Closer {
    OggVorbis_File& file;
    ~Closer() { ov_clear(&file); }
  } closer{file};

  const vorbis_info* info = ov_info(&file, 0);
  if (info == nullptr) {
    reason = "it has no stream header";
    return false;
  }
  const int channels = info->channels;
  const long rate = std::clamp<long>(info->rate, 0, 1L << 30);
  if (!CheckShape(channels, static_cast<int>(rate), reason)) return false;
  // Streams chained one after another play as one clip when they share its shape.
  const long streams = ov_streams(&file);
  for (long link = 1; link < streams; ++link) {
    const vorbis_info* next = ov_info(&file, static_cast<int>(link));
    if (next == nullptr || next->channels != channels || next->rate != info->rate) {
      reason = "its chained stream " + std::to_string(link + 1) + " has another shape than the first";
      return false;
    }
  }
  const std::size_t maxFrames = kMaxSamples / static_cast<std::size_t>(channels);
  if (const ogg_int64_t announced = ov_pcm_total(&file, -1);
      announced > 0 && static_cast<std::uint64_t>(announced) > maxFrames) {
    reason = "it announces " + std::to_string(announced) + " frames, more than the longest clip read (" +
             std::to_string(maxFrames) + ")";
    return false;
  }

  constexpr int kChunkFrames = 4096;
  while (true) {
    float** pcm = nullptr;
    int link = 0;
    const long got = ov_read_float(&file, &pcm, kChunkFrames, &link);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
    if (got < 0) {
      reason = std::string("its audio is damaged (") + VorbisError(static_cast<int>(got)) + ")";
      return false;
    }
    const vorbis_info* now = ov_info(&file, link);
    if (now == nullptr || now->channels != channels || now->rate != info->rate || got > kChunkFrames) {
      reason = "its stream changes shape while it plays";
      return false;
    }
    const auto frames = static_cast<std::size_t>(got);
    if (out.samples.size() / static_cast<std::size_t>(channels) + frames > maxFrames) {
      reason = "it is longer than the longest clip read (" + std::to_string(kMaxSamples) + " samples)";
      return false;
    }
    const std::size_t first = out.samples.size();
    out.samples.resize(first + frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f)
      for (int c = 0; c < channels; ++c) {
        const float v = pcm[c][f];
        out.samples[first + f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
            std::isfinite(v) ? v : 0.0f;
      }
  }
  if (out.samples.empty()) {
    reason = "it holds no audio";
    return false;
  }
  out.channels = channels;
  out.frequency = static_cast<int>(rate);
  return true;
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
