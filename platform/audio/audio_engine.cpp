#include "vexa/platform/audio/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_filters.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/audio/detail/audio_output.h"
#include "vexa/platform/audio/detail/mixer_core.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/cached_component.h"

namespace platform {

static_assert(AudioEngine::kSampleRate == detail::kMixRate && AudioEngine::kChannels == detail::kMixChannels &&
              AudioEngine::kBlockFrames == detail::kMixBlockFrames);

namespace {

// Every engine alive, for the clips: their samples may go away under any of them.
std::mutex g_enginesMutex;
std::vector<AudioEngine*> g_engines;

// Voices worked out by one batch of the scene sync at the least: a voice is
// cheap, so smaller batches would cost more in hand-overs than they spread.
constexpr int kVoicesPerBatch = 64;

float DecibelsToGain(float db) { return db <= -80.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }

// Volume and pitch of a group and everything it feeds: its parents, then the
// group its mixer is routed into, and so on (routes never loop; the walk is
// bounded all the same).
void GroupChain(const AudioMixerGroup* group, float& gain, float& pitch) {
  for (int hops = 0; group != nullptr && hops < 256; ++hops) {
    gain *= DecibelsToGain(group->volume());
    pitch *= group->pitch();
    const AudioMixerGroup* parent = group->parent();
    group = parent != nullptr ? parent : group->audioMixer()->outputAudioMixerGroup();
  }
}

float Rolloff(const AudioSource& s, float distance) {
  const float minD = std::max(s.minDistance, 1e-4f);
  const float maxD = std::max(s.maxDistance, minD);
  switch (s.rolloffMode) {
    case AudioRolloffMode::Logarithmic:
      return distance <= minD ? 1.0f : minD / std::min(distance, maxD);
    case AudioRolloffMode::Linear:
      if (distance <= minD) return 1.0f;
      if (distance >= maxD || maxD <= minD) return 0.0f;
      return 1.0f - (distance - minD) / (maxD - minD);
    case AudioRolloffMode::Custom:
      return std::clamp(s.customRolloffCurve.Evaluate(std::min(distance / maxD, 1.0f)), 0.0f, 1.0f);
  }
  return 1.0f;
}

void ReadFilter(const AudioPassFilter* filter, float resonance, detail::FilterParams& out) {
  out.enabled = filter != nullptr && filter->isActiveAndEnabled();
  if (!out.enabled) return;
  out.cutoff = filter->cutoffFrequency();
  out.q = resonance;
}

void ReadFilters(const AudioLowPassFilter* low, const AudioHighPassFilter* high, detail::FilterParams& lowPass,
                 detail::FilterParams& highPass) {
  ReadFilter(low, low != nullptr ? low->lowpassResonanceQ() : 1.0f, lowPass);
  ReadFilter(high, high != nullptr ? high->highpassResonanceQ() : 1.0f, highPass);
}

}  // namespace

struct AudioEngine::Slot {
  Ref<AudioSource> source;
  std::uint32_t id = 0;  // 0: free
  bool oneShot = false;  // a one-shot voice following `source`
  AudioClip* clip = nullptr;  // the one-shot's clip
  float volumeScale = 1.0f;
  int priority = 128;
  bool hasLast = false;  // lastPosition holds the previous frame's position
  Vector3 lastPosition;
  // The source object's filters, looked up again only when its components change.
  CachedComponent<AudioLowPassFilter> lowPass;
  CachedComponent<AudioHighPassFilter> highPass;
  // This frame's scene sync: the source (nullptr for a free slot) and its
  // filters, read on the main thread before the voices are worked out.
  AudioSource* live = nullptr;
  const AudioLowPassFilter* lowFilter = nullptr;
  const AudioHighPassFilter* highFilter = nullptr;
};

AudioEngine::AudioEngine(AudioOutputOptions options)
    : options_(std::move(options)), kind_(options_.kind), core_(std::make_unique<detail::MixerCore>(kInitialSources)) {
  slots_.resize(kInitialSources);
  free_.reserve(kInitialSources);
  for (int i = kInitialSources - 1; i >= 0; --i) free_.push_back(i);
  ranking_.reserve(kInitialSources);
  loudness_.resize(kInitialSources);
  mixBuffer_.resize(static_cast<std::size_t>(kBlockFrames * kChannels));
  listeners_.reserve(16);
  std::lock_guard lock(g_enginesMutex);
  g_engines.push_back(this);
}

AudioEngine::~AudioEngine() {
  {
    std::lock_guard lock(g_enginesMutex);
    std::erase(g_engines, this);
  }
  if (device_) device_->Close();  // the callback stops before the core goes
  if (wav_) wav_->Close();
}

AudioEngine& AudioEngine::Current() {
  Runtime& runtime = Runtime::Current();
  if (AudioEngine* engine = runtime.GetService<AudioEngine>()) return *engine;
  AudioEngine& engine = runtime.AddService<AudioEngine>();
  engine.Open();
  return engine;
}

AudioEngine* AudioEngine::CurrentOrNull() {
  Runtime* runtime = Runtime::CurrentOrNull();
  return runtime != nullptr ? runtime->GetService<AudioEngine>() : nullptr;
}

bool AudioEngine::Open() {
  if (open_) return kind_ == options_.kind;
  open_ = true;
  const std::string format = std::to_string(kSampleRate) + " Hz, " + std::to_string(kChannels) + " channels";
  std::string reason;
  if (kind_ == AudioOutputKind::Device) {
    device_ = std::make_unique<detail::AudioDevice>(*core_);
    if (device_->Open(options_.deviceDriver, description_, reason)) return true;
    device_.reset();
    Debug::LogWarning("AudioEngine: no audio device could be opened (" + reason + "); mixing to the null output.");
    kind_ = AudioOutputKind::Null;
  } else if (kind_ == AudioOutputKind::Wav) {
    wav_ = std::make_unique<detail::WavWriter>();
    if (wav_->Open(options_.wavPath, kSampleRate, kChannels, reason)) {
      description_ = "wav (" + options_.wavPath.string() + ", " + format + ", 32-bit float)";
      return true;
    }
    wav_.reset();
    Debug::LogWarning("AudioEngine: " + reason + "; mixing to the null output.");
    kind_ = AudioOutputKind::Null;
  }
  description_ = "null (" + format + ")";
  return kind_ == options_.kind;
}

void AudioEngine::SetMaxRealVoices(int voices) { maxRealVoices_ = std::max(voices, 1); }

int AudioEngine::voiceCapacity() const { return static_cast<int>(slots_.size()); }

float AudioEngine::MixGain(const AudioSource& source) const {
  const int index = source.state_->slot;
  if (index < 0 || !source.isPlaying() || !source.state_->mixed) return 0.0f;
  return loudness_[static_cast<std::size_t>(index)];
}

void AudioEngine::SetTap(std::function<void(const float*, int)> tap) { core_->SetTap(std::move(tap)); }

std::uint64_t AudioEngine::deviceCallbackAllocatedBytes() const {
  return device_ ? device_->callbackAllocatedBytes() : 0;
}

std::uint64_t AudioEngine::deviceCallbacks() const { return device_ ? device_->callbacks() : 0; }

void AudioEngine::AddSource(AudioSource& source) {
  if (source.state_->slot >= 0) return;
  source.state_->slot = TakeSlot(source);
}

void AudioEngine::Grow() {
  const int before = static_cast<int>(slots_.size());
  const int after = before * 2;
  slots_.resize(static_cast<std::size_t>(after));
  free_.reserve(static_cast<std::size_t>(after));
  for (int i = after - 1; i >= before; --i) free_.push_back(i);
  ranking_.reserve(static_cast<std::size_t>(after));
  loudness_.resize(static_cast<std::size_t>(after));
  core_->Grow(after);
}

int AudioEngine::TakeSlot(AudioSource& source) {
  if (free_.empty()) Grow();
  const int index = free_.back();
  free_.pop_back();
  Slot& slot = slots_[static_cast<std::size_t>(index)];
  slot = Slot{};
  slot.source = Ref<AudioSource>(&source);
  slot.id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  highestSlot_ = std::max(highestSlot_, index + 1);
  return index;
}

void AudioEngine::RemoveSource(AudioSource& source) {
  StopOneShots(source);
  const int index = source.state_->slot;
  if (index < 0) return;
  source.state_->slot = -1;
  slots_[static_cast<std::size_t>(index)] = Slot{};
  free_.push_back(index);
}

void AudioEngine::StartOneShot(AudioSource& source, AudioClip& clip, float volumeScale) {
  Slot& slot = slots_[static_cast<std::size_t>(TakeSlot(source))];
  slot.oneShot = true;
  slot.clip = &clip;
  slot.volumeScale = volumeScale;
}

void AudioEngine::StopOneShots(AudioSource& source) {
  for (int i = 0; i < highestSlot_; ++i) {
    Slot& slot = slots_[static_cast<std::size_t>(i)];
    if (slot.id == 0 || !slot.oneShot || slot.source.get() != &source) continue;
    slot = Slot{};
    free_.push_back(i);
  }
  source.state_->oneShots = 0;
}

void AudioEngine::AddListener(AudioListener& listener) {
  const Ref<AudioListener> ref(&listener);
  if (std::find(listeners_.begin(), listeners_.end(), ref) == listeners_.end()) listeners_.push_back(ref);
}

void AudioEngine::RemoveListener(AudioListener& listener) { std::erase(listeners_, Ref<AudioListener>(&listener)); }

void AudioEngine::ClipReleasing(const AudioClip& clip) {
  std::lock_guard lock(g_enginesMutex);
  for (AudioEngine* engine : g_engines) {
    engine->core_->ScrubClip(clip.samples.data());
    // Sources forget the clip, so no later frame hands its samples over again.
    for (int i = 0; i < engine->highestSlot_; ++i) {
      Slot& slot = engine->slots_[static_cast<std::size_t>(i)];
      if (slot.id == 0) continue;
      AudioSource* source = slot.source.get();
      if (slot.oneShot && slot.clip == &clip) {
        if (source != nullptr) --source->state_->oneShots;
        slot = Slot{};
        engine->free_.push_back(i);
      } else if (source != nullptr && source->clip == &clip) {
        source->clip = nullptr;
      }
    }
  }
}

void AudioEngine::WhileMixersStopped(const std::function<void()>& change) {
  std::lock_guard lock(g_enginesMutex);
  // Lock every mixer in turn, innermost doing the change.
  std::function<void(std::size_t)> step = [&](std::size_t i) {
    if (i == g_engines.size()) return change();
    g_engines[i]->core_->WhileStopped([&] { step(i + 1); });
  };
  step(0);
}

void AudioEngine::ReadBack() {
  const detail::MixReport& report = core_->LatestReport();
  const int count = std::min(report.count, highestSlot_);
  for (int i = 0; i < count; ++i) {
    Slot& slot = slots_[static_cast<std::size_t>(i)];
    const detail::VoiceReport& r = report.voices[static_cast<std::size_t>(i)];
    if (slot.id == 0 || r.id != slot.id) continue;
    AudioSource* source = slot.source.get();
    if (source == nullptr) continue;
    AudioSource::PlayState& state = source->state_.get();
    if (slot.oneShot) {
      if (!r.playing) {  // played through
        if (state.oneShots > 0) --state.oneShots;
        slot = Slot{};
        free_.push_back(i);
      }
    } else if (r.serial == state.serial) {  // the mixer has the newest command: its state is the truth
      state.setsPosition = false;
      state.playing = r.playing;
      if (!r.playing) state.paused = false;
      state.position = r.position;
      state.delayFrames = r.delayFrames;
    }
  }
}

// What every voice reads of the listener, worked out once per frame.
struct AudioEngine::ListenerView {
  bool present = false;
  Vector3 position;
  Vector3 velocity;  // m/s
  Quaternion toListener = Quaternion::identity();
  float volume = 1.0f;  // AudioListener::volume()
  float dt = 0.0f;      // s
};

void AudioEngine::FillVoice(int i, const ListenerView& view) {
  Slot& slot = slots_[static_cast<std::size_t>(i)];
  detail::VoiceParams& p = core_->scene().voices[static_cast<std::size_t>(i)];
  AudioSource* source = slot.live;
  if (source == nullptr) {
    p = detail::VoiceParams{};
    return;
  }
  const AudioSource::PlayState& state = source->state_.get();
  const AudioClip* clip = slot.oneShot ? slot.clip : source->clip;
  p.id = slot.id;
  if (slot.oneShot) {
    p.serial = 1;
    p.playing = true;
    p.paused = false;
    p.setsPosition = true;
    p.position = 0.0;
    p.delayFrames = 0;
    p.loop = false;
  } else {
    p.serial = state.serial;
    p.playing = state.playing;
    p.paused = state.paused;
    p.setsPosition = state.setsPosition;
    p.position = state.position;
    p.delayFrames = state.delayFrames;
    p.loop = source->loop;
  }
  const int frames = clip != nullptr ? clip->sampleFrames() : 0;
  p.samples = frames > 0 ? clip->samples.data() : nullptr;
  p.frames = frames;
  p.channels = frames > 0 ? clip->channels : 1;
  if (frames > 0) p.position = std::clamp(p.position, 0.0, static_cast<double>(frames - 1));
  p.heldByPause = !source->ignoreListenerPause;

  // Gains: volume, groups, the listener's volume.
  float groupGain = 1.0f, groupPitch = 1.0f;
  GroupChain(source->outputAudioMixerGroup, groupGain, groupPitch);
  float volume = source->mute || !view.present ? 0.0f : std::clamp(source->volume, 0.0f, 1.0f);
  volume *= slot.volumeScale * groupGain * (source->ignoreListenerVolume ? 1.0f : view.volume);
  const float blend = std::clamp(source->spatialBlend, 0.0f, 1.0f);
  // The plain stereo path: a balance.
  const float pan = std::clamp(source->panStereo, -1.0f, 1.0f);
  const float left2 = pan > 0.0f ? 1.0f - pan : 1.0f;
  const float right2 = pan < 0.0f ? 1.0f + pan : 1.0f;
  // The positional path: roll-off and equal-power panning in the listener's frame.
  float left3 = 0.0f, right3 = 0.0f, attenuation = 1.0f, doppler = 1.0f;
  const Vector3 position = source->transform().position();
  const float dt = view.dt;
  if (blend > 0.0f && view.present) {
    const Vector3 offset = position - view.position;
    const float distance = offset.magnitude();
    attenuation = Rolloff(*source, distance);
    const float side = distance > 1e-5f ? std::clamp((view.toListener * offset).x / distance, -1.0f, 1.0f) : 0.0f;
    const float angle = (side + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    left3 = std::cos(angle) * attenuation;
    right3 = std::sin(angle) * attenuation;
    if (source->dopplerLevel > 0.0f && slot.hasLast && dt > 0.0f && distance > 1e-5f) {
      // Motion along the line from the listener to the source, in m/s.
      const Vector3 away = offset / distance;
      const float level = std::min(source->dopplerLevel, 5.0f);
      const float limit = 0.9f * kSpeedOfSound;
      const float sourceAway =
          std::clamp(Vector3::Dot((position - slot.lastPosition) / dt, away) * level, -limit, limit);
      const float listenerTowards = std::clamp(Vector3::Dot(view.velocity, away) * level, -limit, limit);
      const float shift = (kSpeedOfSound + listenerTowards) / (kSpeedOfSound + sourceAway);
      doppler = 1.0f + (shift - 1.0f) * blend;
    }
  }
  slot.lastPosition = position;
  slot.hasLast = true;
  p.matrix[0] = volume * ((1.0f - blend) * left2 + blend * left3 * 0.5f);
  p.matrix[1] = volume * (blend * left3 * 0.5f);
  p.matrix[2] = volume * (blend * right3 * 0.5f);
  p.matrix[3] = volume * ((1.0f - blend) * right2 + blend * right3 * 0.5f);
  const float rate = frames > 0 && clip->frequency > 0 ? static_cast<float>(clip->frequency) : kSampleRate;
  const float pitch = std::isfinite(source->pitch) ? std::min(std::abs(source->pitch), 3.0f) : 1.0f;
  p.step = rate / kSampleRate * pitch * groupPitch * doppler;
  if (source->bypassEffects) {
    p.lowPass.enabled = p.highPass.enabled = false;
  } else {
    ReadFilters(slot.lowFilter, slot.highFilter, p.lowPass, p.highPass);
  }
  slot.priority = source->priority;
  loudness_[static_cast<std::size_t>(i)] = volume * ((1.0f - blend) + blend * attenuation);
  p.real = false;
  if (!slot.oneShot) source->state_->mixed = false;
}

void AudioEngine::SyncScene() {
  detail::MixScene& scene = core_->scene();
  scene.paused = AudioListener::pause();

  // The listener: the first enabled one that woke.
  AudioListener* listener = nullptr;
  for (const Ref<AudioListener>& l : listeners_)
    if (AudioListener* candidate = l.get(); candidate != nullptr && candidate->isActiveAndEnabled()) {
      listener = candidate;
      break;
    }
  ListenerView view;
  view.dt = Time::deltaTime();
  view.volume = AudioListener::volume();
  if (listener != nullptr) {
    const Vector3 position = listener->transform().position();
    if (hasListenerPose_ && view.dt > 0.0f) view.velocity = (position - listenerPosition_) / view.dt;
    listenerPosition_ = position;
    hasListenerPose_ = true;
    const GameObject& object = listener->gameObject();
    ReadFilters(object.GetComponent<AudioLowPassFilter>(), object.GetComponent<AudioHighPassFilter>(), scene.lowPass,
                scene.highPass);
    view.present = true;
    view.position = listenerPosition_;
    view.toListener = Quaternion::Inverse(listener->transform().rotation());
  } else {
    hasListenerPose_ = false;
    scene.lowPass.enabled = scene.highPass.enabled = false;
  }

  // What only the main thread may do, slot by slot: read the source's
  // reference, free the slot of a source that went without telling, look up
  // its filters, and bring its parent's world pose up to date, so the voices
  // below read it from the cache.
  for (int i = 0; i < highestSlot_; ++i) {
    Slot& slot = slots_[static_cast<std::size_t>(i)];
    AudioSource* source = slot.id != 0 ? slot.source.get() : nullptr;
    slot.live = source;
    if (source == nullptr) {
      if (slot.id != 0) {
        slot = Slot{};
        free_.push_back(i);
      }
      continue;
    }
    if (!source->bypassEffects) {
      const GameObject& object = source->gameObject();
      slot.lowFilter = slot.lowPass.Get(object);
      slot.highFilter = slot.highPass.Get(object);
    }
    if (const Transform* parent = source->transform().parent()) (void)parent->position();
  }

  // Each voice's record, side by side on the workers: a voice reads its own
  // source and the listener's view and writes its own slot and record, so the
  // records have the same bits on any number of workers. Inside the job a
  // source's world pose is worked out, not stored, on every worker count.
  if (highestSlot_ > 0) {
    const int batch = std::max(kVoicesPerBatch, highestSlot_ / (Jobs::workerCount() * 4));
    Jobs::ParallelFor(highestSlot_, batch, [this, &view](int begin, int end) {
      for (int i = begin; i < end; ++i) FillVoice(i, view);
    });
  }

  ranking_.clear();
  for (int i = 0; i < highestSlot_; ++i) {
    const detail::VoiceParams& p = scene.voices[static_cast<std::size_t>(i)];
    if (slots_[static_cast<std::size_t>(i)].live != nullptr && p.playing && !p.paused) ranking_.push_back(i);
  }

  // The voice limit: the most important and then the loudest are mixed.
  std::sort(ranking_.begin(), ranking_.end(), [this](int a, int b) {
    const Slot& sa = slots_[static_cast<std::size_t>(a)];
    const Slot& sb = slots_[static_cast<std::size_t>(b)];
    if (sa.priority != sb.priority) return sa.priority < sb.priority;
    const float la = loudness_[static_cast<std::size_t>(a)], lb = loudness_[static_cast<std::size_t>(b)];
    if (la != lb) return la > lb;
    return a < b;
  });
  const int real = std::min(static_cast<int>(ranking_.size()), maxRealVoices_);
  for (int k = 0; k < real; ++k) {
    const auto index = static_cast<std::size_t>(ranking_[static_cast<std::size_t>(k)]);
    scene.voices[index].real = true;
    if (!slots_[index].oneShot) slots_[index].live->state_->mixed = true;
  }

  scene.count = highestSlot_;
  core_->PublishScene();
}

void AudioEngine::Mix(int frames) {
  if (kind_ == AudioOutputKind::Device || !open_) return;
  while (frames > 0) {
    const int n = std::min(frames, kBlockFrames);
    core_->Render(mixBuffer_.data(), n);
    if (wav_) wav_->Write(mixBuffer_.data(), n);
    mixedFrames_ += n;
    frames -= n;
  }
  ReadBack();
}

void AudioEngine::EndFrame() {
  if (!open_) return;
  if (kind_ == AudioOutputKind::Device) {
    ReadBack();
    SyncScene();
    return;
  }
  SyncScene();
  // The frame's unscaled time in whole samples; the rest waits for the next frame.
  const Runtime* runtime = Runtime::CurrentOrNull();
  const std::int64_t delta = runtime != nullptr ? runtime->time().unscaledDeltaTicks : 0;
  tickRemainder_ += std::max<std::int64_t>(delta, 0) * kSampleRate;
  const std::int64_t frames = tickRemainder_ / kTicksPerSecond;
  tickRemainder_ -= frames * kTicksPerSecond;
  Mix(static_cast<int>(frames));
}

}  // namespace platform
