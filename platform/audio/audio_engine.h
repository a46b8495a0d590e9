#pragma once
// AudioEngine: the software mixer as a host service. Once per frame (at the
// end of the frame) it reads every enabled AudioSource and the listener,
// works out what each source sounds like at the listener (roll-off, panning,
// spatial blend, Doppler, mixer-group volume and pitch, filters, the voice
// limit) and hands that to the mixer without waiting on it; it reads back the
// play positions the mixer reached. The mixer makes 32-bit float stereo at
// 48 kHz for one of three outputs, chosen when the engine is made:
//
//   Device  SDL's audio callback pulls mixed blocks (SDL converts when the
//           device wants another format). Where no device opens, SDL's
//           "dummy" driver (silent, real time); if even that fails, Null
//           with one warning.
//   Null    each frame mixes the frame's unscaled time in whole samples, the
//           remainder carried as integer ticks, so runs repeat exactly.
//   Wav     Null, with the samples written to a RIFF/WAVE file (32-bit float).
//
// Audio runs on unscaled time: a time scale of 0 does not stop it; the
// listener's pause does. Without an enabled AudioListener nothing is heard and
// sources still advance. Mixing and the per-frame hand-over allocate nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/runtime.h"

namespace platform {

class AudioClip;
class AudioListener;
class AudioSource;
namespace detail {
class MixerCore;
class AudioDevice;
class WavWriter;
}  // namespace detail

enum class AudioOutputKind { Device, Null, Wav };

struct AudioOutputOptions {
  AudioOutputKind kind = AudioOutputKind::Null;
  std::filesystem::path wavPath;  // for Wav
  std::string deviceDriver;       // for Device: an SDL driver name; empty: SDL's choice, then "dummy"
};

class AudioEngine final : public RuntimeService {
 public:
  static constexpr int kSampleRate = 48000;    // frames per second
  static constexpr int kChannels = 2;          // interleaved stereo
  static constexpr int kBlockFrames = 512;     // frames mixed per pass
  static constexpr int kInitialSources = 1024;  // voices made at start; more enabled sources double them
  static constexpr float kSpeedOfSound = 343.0f;  // m/s, for Doppler

  explicit AudioEngine(AudioOutputOptions options = {});
  ~AudioEngine() override;
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // The current runtime's engine; made with the Null output when it has none.
  static AudioEngine& Current();
  static AudioEngine* CurrentOrNull();

  // Starts the output. Current() opens its engine; whoever adds one with
  // AddService opens it (after handing the scene over, when the device should
  // start with it). False when the output asked for could not be opened and
  // another one runs instead (logged). Opening twice does nothing.
  bool Open();
  bool isOpen() const { return open_; }
  AudioOutputKind outputKind() const { return kind_; }
  // What runs: "device (driver pulse, 48000 Hz, 2 channels)", "null (...)" ...
  const std::string& outputDescription() const { return description_; }

  // Sources mixed at once (32 by default, at least 1); the others playing are
  // virtual: ranked by priority (lower first), then by loudness. Every
  // enabled source and every one-shot has a voice and takes part: when all
  // voices are taken, adding one doubles them, on the main thread, waiting
  // for the block being mixed (the mixing itself never allocates).
  int maxRealVoices() const { return maxRealVoices_; }
  void SetMaxRealVoices(int voices);
  // Voices made so far (taken or free).
  int voiceCapacity() const;
  // The gain the last hand-over to the mixer gave the source's own voice:
  // its volume through its groups and the listener's volume, times the
  // roll-off at the listener for its spatial part; 0 while it is not
  // playing or not among the mixed voices.
  float MixGain(const AudioSource& source) const;

  // Called on the mixing thread with every mixed block (interleaved stereo,
  // frames); no tap when empty.
  void SetTap(std::function<void(const float* samples, int frames)> tap);

  // Hands the scene's state to the mixer now (EndFrame does it every frame).
  void SyncScene();
  // Null and Wav outputs: mixes `frames` frames on the calling thread now and
  // reads the play state back. Does nothing for the device output.
  void Mix(int frames);
  // Frames mixed so far by Null and Wav outputs.
  std::int64_t mixedFrames() const { return mixedFrames_; }
  // Bytes the device callback allocated while mixing, over all callbacks.
  std::uint64_t deviceCallbackAllocatedBytes() const;
  // Device callbacks run so far.
  std::uint64_t deviceCallbacks() const;

  void EndFrame() override;

  // Used by the audio components.
  void AddSource(AudioSource& source);
  void RemoveSource(AudioSource& source);
  void AddListener(AudioListener& listener);
  void RemoveListener(AudioListener& listener);
  // Plays `clip` once on a voice of its own that follows `source`.
  void StartOneShot(AudioSource& source, AudioClip& clip, float volumeScale);
  // Ends the source's one-shots.
  void StopOneShots(AudioSource& source);
  // Any engine alive: the clip's samples are about to go away or move.
  static void ClipReleasing(const AudioClip& clip);
  // Any engine alive: runs `change` while no block is being mixed.
  static void WhileMixersStopped(const std::function<void()>& change);

 private:
  struct Slot;
  void ReadBack();
  int TakeSlot(AudioSource& source);  // a free slot for the source, made when there is none
  void Grow();                        // twice the voices, here and in the mixer
  struct ListenerView;
  // Works out slot `index`'s record for the mixer from its source; touches
  // only that slot, its record and its source, so slots run side by side.
  void FillVoice(int index, const ListenerView& view);

  AudioOutputOptions options_;
  AudioOutputKind kind_;
  std::string description_;
  bool open_ = false;
  int maxRealVoices_ = 32;
  std::unique_ptr<detail::MixerCore> core_;
  std::unique_ptr<detail::AudioDevice> device_;
  std::unique_ptr<detail::WavWriter> wav_;
  std::vector<Slot> slots_;                   // kInitialSources at start, doubled by Grow
  std::vector<int> free_;                     // free slot indices, room for every slot
  std::vector<int> ranking_;                  // scratch for the voice limit, room for every slot
  std::vector<float> loudness_;               // scratch: per slot
  std::vector<float> mixBuffer_;              // one block for Null and Wav
  std::vector<Ref<AudioListener>> listeners_;  // enabled listeners in the order they woke
  std::uint32_t nextId_ = 1;
  int highestSlot_ = 0;                       // slots below this may be in use
  std::int64_t tickRemainder_ = 0;            // tick-samples not yet mixed
  std::int64_t mixedFrames_ = 0;
  bool hasListenerPose_ = false;
  Vector3 listenerPosition_;
};

}  // namespace platform
