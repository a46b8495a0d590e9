#pragma once
// The outputs behind AudioEngine: the sound device through SDL's audio
// callback, and the RIFF/WAVE file writer. No SDL type appears here.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace platform::detail {

class MixerCore;

// An SDL audio device pulling mixed blocks from a MixerCore on SDL's thread.
class AudioDevice {
 public:
  explicit AudioDevice(MixerCore& core);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens and starts the device on `driver` (empty: SDL's choice, and then
  // the "dummy" driver when that fails). False with `reason` when nothing opened.
  bool Open(const std::string& driver, std::string& description, std::string& reason);
  void Close();

  std::uint64_t callbackAllocatedBytes() const { return allocated_.load(std::memory_order_relaxed); }
  std::uint64_t callbacks() const { return callbacks_.load(std::memory_order_relaxed); }

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  MixerCore& core_;
  std::uint32_t device_ = 0;
  bool audioInitialised_ = false;  // SDL_AudioInit by hand (the dummy driver)
  bool subsystem_ = false;         // SDL_InitSubSystem(SDL_INIT_AUDIO) holds a reference
  std::atomic<std::uint64_t> allocated_{0};
  std::atomic<std::uint64_t> callbacks_{0};
};

// Writes 32-bit float interleaved frames as a RIFF/WAVE file; the sizes in the
// header are filled in when the file is closed (and kept right after every
// write, so a run that stops early still leaves a readable file).
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::filesystem::path& path, int rate, int channels, std::string& reason);
  void Write(const float* samples, int frames);
  void Close();
  std::int64_t framesWritten() const { return frames_; }

 private:
  void PatchSizes();
  std::FILE* file_ = nullptr;
  int channels_ = 2;
  std::int64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace platform::detail
