// Sound files into clips: a WAV reader of our own and Ogg Vorbis through
// libvorbisfile, reading from memory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_engine.h"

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
// a cursor over memory, read straight through. It offers no seeking: a
// seekable open walks every chained stream up front and keeps memory it
// never frees when one of them is damaged (libvorbisfile 1.3.7).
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

// Why the stream's headers are not plainly whole (empty when they are). The
// header reader of libvorbisfile (1.3.7) keeps memory it never frees when the
// headers fail, so it is only asked to open a stream whose headers this check,
// taking the same steps with the same libraries, has read: the stream's first
// page at the very start of the file, each page after it following without a
// gap and belonging to it until the identification, comment and setup headers
// are read, each header accepted by libvorbis. It is stricter than the reader
// (another stream interleaved among the headers is refused), never looser.
std::string HeaderProblem(std::span<const std::uint8_t> bytes) {
  ogg_sync_state sync;
  ogg_stream_state stream;
  vorbis_info info;
  vorbis_comment comment;
  ogg_sync_init(&sync);
  ogg_stream_init(&stream, 0);
  vorbis_info_init(&info);
  vorbis_comment_init(&comment);
  struct Clear {
    ogg_sync_state& sync;
    ogg_stream_state& stream;
    vorbis_info& info;
    vorbis_comment& comment;
    ~Clear() {
      vorbis_comment_clear(&comment);
      vorbis_info_clear(&info);
      ogg_stream_clear(&stream);
      ogg_sync_clear(&sync);
    }
  } clear{sync, stream, info, comment};

  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  if (buffer == nullptr) return "it is too large";
  std::memcpy(buffer, bytes.data(), bytes.size());
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
  // The next page, starting right where the last one ended.
  ogg_page page;
  auto nextPage = [&] { return ogg_sync_pageseek(&sync, &page) > 0; };

  if (!nextPage() || !ogg_page_bos(&page)) return "it does not start with the first page of a stream";
  ogg_stream_reset_serialno(&stream, ogg_page_serialno(&page));
  ogg_stream_pagein(&stream, &page);
  ogg_packet packet;
  if (ogg_stream_packetout(&stream, &packet) != 1 || !vorbis_synthesis_idheader(&packet))
    return "its first stream is not Vorbis";
  if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) return "its identification header is damaged";
  const auto ownPage = [&] {
    return nextPage() && !ogg_page_bos(&page) && ogg_page_serialno(&page) == stream.serialno &&
           ogg_stream_pagein(&stream, &page) == 0;
  };
  if (!ownPage()) return "its headers are cut short or interleaved with another stream";
  for (int headers = 1; headers < 3;) {
    const int got = ogg_stream_packetout(&stream, &packet);
    if (got < 0) return "its headers have a gap";
    if (got == 0) {
      if (!ownPage()) return "its headers are cut short or interleaved with another stream";
      continue;
    }
    if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0)
      return headers == 1 ? "its comment header is damaged" : "its setup header is damaged";
    ++headers;
  }
  return {};
}

// The whole stream decoded through libvorbisfile, once its headers are
// known whole. The shape (one or two channels at a usable rate, the same in
// every chained stream) is checked before any sample is kept, and the length
// as the samples are read in pieces: no piece that would make the clip longer
// than the longest one read is kept (the length a stream announces lies in
// its last page and is not trusted).
bool DecodeOgg(std::span<const std::uint8_t> bytes, DecodedSound& out, std::string& reason) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
    reason = "it is not an Ogg file";
    return false;
  }
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
    reason = "it is too large";
    return false;
  }
  if (const std::string problem = HeaderProblem(bytes); !problem.empty()) {
    reason = "it is not a readable Ogg Vorbis stream (" + problem + ")";
    return false;
  }
  MemorySource source{bytes.data(), bytes.size(), 0};
  const ov_callbacks callbacks{&ReadSource, nullptr, nullptr, nullptr};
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
  // The open stream's header is refilled when a chained stream begins: its values are kept here.
  const int channels = info->channels;
  const long firstRate = info->rate;
  const long rate = std::clamp<long>(firstRate, 0, 1L << 30);
  if (!CheckShape(channels, static_cast<int>(rate), reason)) return false;
  const std::size_t maxFrames = kMaxSamples / static_cast<std::size_t>(channels);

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
    // A chained stream plays on as part of the clip when it has the clip's shape.
    const vorbis_info* now = ov_info(&file, -1);
    if (now == nullptr || now->channels != channels || now->rate != firstRate || got > kChunkFrames) {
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
