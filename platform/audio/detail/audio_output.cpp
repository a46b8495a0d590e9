#include "vexa/platform/audio/detail/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/audio/detail/mixer_core.h"

namespace platform::detail {

namespace {

// The sound library SDL's ALSA driver loads writes each failed step of its
// device search to the terminal (eight lines on a machine without a sound
// card). Its error handler is replaced by one that drops them: whether a
// device opened, and which, is said by the output's description; why none
// did, by SDL's error text.
extern "C" void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaErrors() {
  static const bool quiet = [] {
    // The same shared object SDL loads, so the handler is the one SDL's driver meets.
    void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set == nullptr) return false;
    set(&DropAlsaError);
    return true;  // the library stays loaded: its handler lives as long as the process
  }();
  (void)quiet;
}

}  // namespace

AudioDevice::AudioDevice(MixerCore& core) : core_(core) {}

AudioDevice::~AudioDevice() { Close(); }

void AudioDevice::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto& device = *static_cast<AudioDevice*>(self);
  const std::uint64_t before = AllocationCounter::ThreadBytes();
  // The device was opened for exactly our format; SDL converts for the hardware.
  device.core_.Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * kMixChannels));
  device.allocated_.fetch_add(AllocationCounter::ThreadBytes() - before, std::memory_order_relaxed);
  device.callbacks_.fetch_add(1, std::memory_order_relaxed);
}

bool AudioDevice::Open(const std::string& driver, std::string& description, std::string& reason) {
  Close();
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = kMixChannels;
  want.samples = kMixBlockFrames;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  auto tryOpen = [&]() {
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return device_ != 0;
  };
  auto tryDriver = [&](const char* name) {
    if (SDL_AudioInit(name) != 0) return false;
    audioInitialised_ = true;
    if (tryOpen()) return true;
    SDL_AudioQuit();
    audioInitialised_ = false;
    return false;
  };

  QuietAlsaErrors();
  bool opened = false;
  if (driver.empty()) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      subsystem_ = true;
      opened = tryOpen();
    }
    if (!opened) {
      reason = SDL_GetError();
      // No device on SDL's own choice of driver: the silent one that still
      // pulls blocks in real time.
      SDL_AudioQuit();
      opened = tryDriver("dummy");
    }
  } else {
    opened = tryDriver(driver.c_str());
  }
  if (!opened) {
    if (reason.empty()) reason = SDL_GetError();
    Close();
    return false;
  }
  const char* name = SDL_GetCurrentAudioDriver();
  description = std::string("device (driver ") + (name != nullptr ? name : "?") + ", " + std::to_string(have.freq) +
                " Hz, " + std::to_string(have.channels) + " channels on the device, mixed at " +
                std::to_string(kMixRate) + " Hz stereo)";
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (audioInitialised_) {
    SDL_AudioQuit();
    audioInitialised_ = false;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

namespace {

void Put16(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
  Put16(at, v & 0xFFFFu);
  Put16(at + 2, v >> 16);
}

// RIFF header, an 18-byte "fmt " chunk of IEEE float, a "fact" chunk, "data".
constexpr int kHeaderBytes = 12 + 8 + 18 + 8 + 4 + 8;
constexpr long kRiffSizeAt = 4;
constexpr long kFactFramesAt = 12 + 8 + 18 + 8;
constexpr long kDataSizeAt = kHeaderBytes - 4;

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::filesystem::path& path, int rate, int channels, std::string& reason) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    reason = std::string("cannot write ") + path.string() + ": " + std::strerror(errno);
    return false;
  }
  channels_ = channels;
  frames_ = 0;
  failed_ = false;
  std::uint8_t h[kHeaderBytes] = {};
  std::memcpy(h, "RIFF", 4);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  Put32(h + 16, 18);
  Put16(h + 20, 3);  // IEEE float
  Put16(h + 22, static_cast<std::uint32_t>(channels));
  Put32(h + 24, static_cast<std::uint32_t>(rate));
  Put32(h + 28, static_cast<std::uint32_t>(rate * channels * 4));
  Put16(h + 32, static_cast<std::uint32_t>(channels * 4));
  Put16(h + 34, 32);
  Put16(h + 36, 0);
  std::memcpy(h + 38, "fact", 4);
  Put32(h + 42, 4);
  std::memcpy(h + 50, "data", 4);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) {
    reason = "cannot write " + path.string();
    Close();
    return false;
  }
  PatchSizes();
  return true;
}

void WavWriter::Write(const float* samples, int frames) {
  if (file_ == nullptr || failed_ || frames <= 0) return;
  // Little-endian floats: written as they lie in memory on this machine.
  static_assert(std::endian::native == std::endian::little);
  const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_);
  if (std::fwrite(samples, sizeof(float), count, file_) != count) {
    failed_ = true;
    return;
  }
  frames_ += frames;
  PatchSizes();
}

void WavWriter::PatchSizes() {
  const std::uint64_t data = static_cast<std::uint64_t>(frames_) * static_cast<std::uint64_t>(channels_) * 4u;
  std::uint8_t b[4];
  const long end = std::ftell(file_);
  Put32(b, static_cast<std::uint32_t>(kHeaderBytes - 8 + data));
  std::fseek(file_, kRiffSizeAt, SEEK_SET);
  std::fwrite(b, 1, 4, file_);
  Put32(b, static_cast<std::uint32_t>(frames_));
  std::fseek(file_, kFactFramesAt, SEEK_SET);
  std::fwrite(b, 1, 4, file_);
  Put32(b, static_cast<std::uint32_t>(data));
  std::fseek(file_, kDataSizeAt, SEEK_SET);
  std::fwrite(b, 1, 4, file_);
  std::fseek(file_, end, SEEK_SET);
}

void WavWriter::Close() {
  if (file_ == nullptr) return;
  PatchSizes();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace platform::detail
