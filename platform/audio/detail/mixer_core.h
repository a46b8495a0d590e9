#pragma once
// The software mixer's core, shared by every output: the per-voice records the
// main thread hands over (VoiceParams), the play state the mixer hands back
// (VoiceReport), and MixerCore, which mixes blocks of 32-bit float stereo at
// 48 kHz from them. The arrays are sized when the core is made and grown only
// by Grow, on the main thread between blocks; Render allocates nothing.
//
// Hand-over without waiting: the main thread fills the back copy of a triple
// buffer and publishes it with one atomic exchange; the mixing thread takes
// the newest published copy at the start of each block. The play state goes
// back the same way. Only Render and ScrubClip take the render lock, so the
// main thread waits on the mixer only when a clip's samples go away.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform::detail {

inline constexpr int kMixRate = 48000;       // frames per second
inline constexpr int kMixChannels = 2;       // interleaved left, right
inline constexpr int kMixBlockFrames = 512;  // frames mixed in one pass

// Three copies of T: one the writer fills, one the reader uses, one in
// between holding the newest published copy.
template <class T>
class TripleBuffer {
 public:
  T& back() { return slots_[back_]; }
  // Hands the back copy over; the writer continues on the copy it gets back.
  void Publish() { back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex; }
  // The reader's copy, swapped for the newest published one when there is one.
  T& Acquire() {
    if ((middle_.load(std::memory_order_acquire) & kFresh) != 0)
      front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
    return slots_[front_];
  }
  T& front() { return slots_[front_]; }
  std::array<T, 3>& slots() { return slots_; }

 private:
  static constexpr int kFresh = 4;
  static constexpr int kIndex = 3;
  std::array<T, 3> slots_{};
  int back_ = 0;
  int front_ = 1;
  std::atomic<int> middle_{2};
};

// Two-pole filter (a biquad); coefficients are remade only when the cutoff or
// the resonance change. Filters both output channels.
struct Biquad {
  enum class Kind : std::uint8_t { LowPass, HighPass };
  float cutoff = -1.0f;  // Hz the coefficients were made for; < 0: none yet
  float q = -1.0f;
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  float z1[kMixChannels] = {}, z2[kMixChannels] = {};

  void Configure(Kind kind, float hertz, float resonance);
  void Reset();
  void Process(float* interleaved, int frames);
};

struct FilterParams {
  bool enabled = false;
  float cutoff = 5000.0f;  // Hz
  float q = 1.0f;
};

// One voice as the main thread sees it this frame.
struct VoiceParams {
  std::uint32_t id = 0;      // who owns the slot; 0: free. A new id starts the voice over
  std::uint32_t serial = 0;  // play command number; a new one replaces the mixer's play state
  // The play state the command sets.
  bool playing = false;
  bool paused = false;
  bool setsPosition = false;      // otherwise the mixer keeps its position and delay
  double position = 0.0;          // clip frames, below `frames`
  std::int64_t delayFrames = 0;   // output frames before it starts
  // The clip.
  const float* samples = nullptr;
  std::int64_t frames = 0;
  int channels = 1;
  // What is heard.
  bool loop = false;
  bool heldByPause = true;  // the listener's pause holds it
  bool real = true;         // mixed; otherwise only its position advances
  float step = 1.0f;        // clip frames per output frame
  float matrix[4] = {};     // out L from ch0, ch1; out R from ch0, ch1
  FilterParams lowPass, highPass;
};

// One voice's play state as the mixer left it.
struct VoiceReport {
  std::uint32_t id = 0;
  std::uint32_t serial = 0;
  bool playing = false;
  double position = 0.0;
  std::int64_t delayFrames = 0;
};

struct MixScene {
  std::vector<VoiceParams> voices;  // maxVoices, grown by MixerCore::Grow
  int count = 0;                    // slots in use are below count
  bool paused = false;              // the listener's pause
  FilterParams lowPass, highPass;   // on the listener's object: the whole mix
};

struct MixReport {
  std::vector<VoiceReport> voices;  // maxVoices, grown by MixerCore::Grow
  int count = 0;
};

class MixerCore {
 public:
  explicit MixerCore(int maxVoices);
  int maxVoices() const { return maxVoices_; }
  // Main thread: room for `voices` voices (more than now), made while no
  // block is being mixed; the voices there keep their state.
  void Grow(int voices);

  // Main thread: the scene to fill, then publish.
  MixScene& scene() { return scenes_.back(); }
  void PublishScene() { scenes_.Publish(); }
  // Main thread: the newest play state the mixer handed back.
  const MixReport& LatestReport() { return reports_.Acquire(); }

  // Mixing thread: mixes `frames` frames of interleaved stereo into `out`.
  void Render(float* out, int frames);
  // Called with each mixed block on the mixing thread (tests, the WAV file).
  void SetTap(std::function<void(const float*, int)> tap);

  // Main thread: removes every reference to these samples before they go
  // away, waiting for the block being mixed.
  void ScrubClip(const float* samples);
  // Main thread: runs `change` while no block is being mixed.
  template <class F>
  void WhileStopped(F&& change) {
    std::lock_guard lock(renderMutex_);
    change();
  }

 private:
  struct VoiceState {
    std::uint32_t id = 0;
    std::uint32_t serial = 0;
    bool playing = false;
    bool paused = false;
    double position = 0.0;
    std::int64_t delayFrames = 0;
    float matrix[4] = {};  // as last mixed: a change ramps over one block
    bool fresh = true;     // no matrix mixed yet
    Biquad lowPass, highPass;
  };
  void RenderBlock(float* out, int frames);
  void MixVoice(const VoiceParams& p, VoiceState& s, int frames);

  int maxVoices_;
  TripleBuffer<MixScene> scenes_;
  TripleBuffer<MixReport> reports_;
  std::vector<VoiceState> states_;
  std::vector<float> voiceBuffer_;  // one voice's block, stereo
  Biquad mixLowPass_, mixHighPass_;
  std::function<void(const float*, int)> tap_;
  std::mutex renderMutex_;
};

}  // namespace platform::detail
