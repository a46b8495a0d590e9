#include "vexa/effects/VEXA_DefaultSounds.h"

#include "vexa/effects/VEXA_EventSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

namespace {

constexpr float kTwoPi = VEXA_DefaultSounds::TwoPi;
constexpr int kRate = VEXA_DefaultSounds::SampleRate;
using Noise = VEXA_DefaultSounds::Noise;

// Folds the last `fade` frames of a run of noise into its start, so the
// loop's end runs on into its beginning without a step.
std::vector<float> LoopCrossfade(const std::vector<float>& raw, int fade) {
  const int n = static_cast<int>(raw.size()) - fade;
  std::vector<float> out(raw.begin(), raw.begin() + n);
  for (int i = 0; i < fade; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(fade);
    out[static_cast<std::size_t>(i)] = raw[static_cast<std::size_t>(i)] * std::sqrt(t) +
                                       raw[static_cast<std::size_t>(n + i)] * std::sqrt(1.0f - t);
  }
  return out;
}

// One engine loop at `rpm`: one engine cycle (four firings, two revolutions)
// as a harmonic series whose slope sets the brightness, the four cylinders
// slightly unequal, tiled to at least half a second, with combustion noise
// that bursts at each firing.
void EngineLoop(platform::AudioClip& clip, float rpm, bool onLoad) {
  const float firing = rpm / 60.0f * 2.0f;  // Hz
  const int period = std::max(8, static_cast<int>(std::lround(static_cast<float>(kRate) / firing)));
  const int cycle = period * 4;  // frames of one engine cycle
  const int harmonics = onLoad ? 18 : 10;
  const float slope = onLoad ? 0.75f : 1.6f;
  std::vector<float> table(static_cast<std::size_t>(cycle), 0.0f);
  const float cylinders[4] = {1.0f, 0.9f, 1.08f, 0.95f};
  for (int k = 1; k <= harmonics * 4; ++k) {
    const float frequency = static_cast<float>(k) * static_cast<float>(kRate) / static_cast<float>(cycle);
    if (frequency > 0.45f * static_cast<float>(kRate)) break;
    // Firing orders (every fourth) carry the note; the others, weaker, the
    // unevenness between cylinders.
    const float order = static_cast<float>(k) / 4.0f;
    float amplitude = 1.0f / std::pow(order, slope);
    if (k % 4 != 0) amplitude *= onLoad ? 0.22f : 0.12f;
    const float phase = static_cast<float>(k) * 0.7f;
    for (int i = 0; i < cycle; ++i)
      table[static_cast<std::size_t>(i)] +=
          amplitude * std::sin(kTwoPi * static_cast<float>(k) * static_cast<float>(i) / static_cast<float>(cycle) +
                               phase);
  }
  for (int i = 0; i < cycle; ++i) table[static_cast<std::size_t>(i)] *= cylinders[i / period];
  VEXA_DefaultSounds::Normalize(table, 1.0f);

  const int repeats = (kRate / 2 + cycle - 1) / cycle;
  const int frames = cycle * repeats;
  std::vector<float> samples(static_cast<std::size_t>(frames));
  Noise noise(static_cast<std::uint32_t>(rpm) * 2654435761u + (onLoad ? 17u : 3u));
  const float noiseLevel = onLoad ? 0.35f : 0.08f;
  float filtered = 0.0f;
  for (int i = 0; i < frames; ++i) {
    const float inFiring = static_cast<float>(i % period) / static_cast<float>(period);
    const float burst = std::exp(-inFiring * 5.0f);
    filtered += (noise.Next() - filtered) * (onLoad ? 0.6f : 0.25f);
    samples[static_cast<std::size_t>(i)] = table[static_cast<std::size_t>(i % cycle)] + noiseLevel * burst * filtered;
  }
  VEXA_DefaultSounds::Normalize(samples, onLoad ? 0.7f : 0.5f);
  VEXA_DefaultSounds::Fill(clip, std::move(samples));
}

// A tonal loop of exactly one second: whole-hertz partials and a wobble, so
// it repeats without a seam.
void ToneLoop(platform::AudioClip& clip, const std::vector<std::pair<int, float>>& partials, int wobbleHz,
              float wobbleDepth, float peak) {
  std::vector<float> samples(static_cast<std::size_t>(kRate), 0.0f);
  for (int i = 0; i < kRate; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kRate);
    float s = 0.0f;
    for (const auto& [hertz, amplitude] : partials) s += amplitude * std::sin(kTwoPi * static_cast<float>(hertz) * t);
    samples[static_cast<std::size_t>(i)] =
        s * (1.0f - wobbleDepth + wobbleDepth * std::sin(kTwoPi * static_cast<float>(wobbleHz) * t));
  }
  VEXA_DefaultSounds::Normalize(samples, peak);
  VEXA_DefaultSounds::Fill(clip, std::move(samples));
}

// One second of shaped noise crossfaded into itself: `shape` turns each
// noise value (and its frame) into a sample.
template <class Shape>
std::vector<float> NoiseLoop(std::uint32_t seed, Shape shape) {
  const int fade = kRate / 8;
  std::vector<float> raw(static_cast<std::size_t>(kRate + fade));
  Noise noise(seed);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = shape(noise.Next(), i);
  return LoopCrossfade(raw, fade);
}

// Rushing air: low-passed noise with a slow swell, one second, crossfaded
// into itself.
void WindLoop(platform::AudioClip& clip) {
  std::vector<float> samples = NoiseLoop(0x57u, [a = 0.0f, b = 0.0f](float n, std::size_t i) mutable {
    a += (n - a) * 0.08f;
    b += (a - b) * 0.08f;
    const float t = static_cast<float>(i) / static_cast<float>(kRate);
    return b * (0.8f + 0.2f * std::sin(kTwoPi * t));
  });
  VEXA_DefaultSounds::Normalize(samples, 0.6f);
  VEXA_DefaultSounds::Fill(clip, std::move(samples));
}

// A tyre skidding on tarmac, one second: a squeal whose pitch wanders a
// little (whole-hertz partials and vibrato, so the tones repeat each second)
// over the hiss of scrubbing rubber (band-passed noise, crossfaded into
// itself). Most of its energy lies between 1 and 4 kHz, where the ear is
// keenest, so a slide stands out over the engine's low rumble.
void SkidLoop(platform::AudioClip& clip) {
  std::vector<float> samples = NoiseLoop(0x5Cu, [low = 0.0f, band = 0.0f](float n, std::size_t) mutable {
    low += (n - low) * 0.15f;
    band += ((n - low) - band) * 0.5f;
    return band;
  });
  struct Partial {
    float hertz;
    float amplitude;
    float vibrato;  // Hz of deviation at 5 Hz
  };
  constexpr Partial kPartials[] = {{1250.0f, 1.0f, 30.0f}, {2500.0f, 0.35f, 60.0f}, {1610.0f, 0.45f, 40.0f}};
  for (int i = 0; i < kRate; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kRate);
    const float wobble = std::sin(kTwoPi * 5.0f * t);
    float s = 0.0f;
    for (const Partial& p : kPartials)
      s += p.amplitude * std::sin(kTwoPi * p.hertz * t - p.vibrato / 5.0f * std::cos(kTwoPi * 5.0f * t));
    const float swell = 0.8f + 0.2f * wobble;
    samples[static_cast<std::size_t>(i)] = 0.9f * samples[static_cast<std::size_t>(i)] + 0.5f * swell * s;
  }
  VEXA_DefaultSounds::Normalize(samples, 0.4f);
  VEXA_DefaultSounds::Fill(clip, std::move(samples));
}

// The starter: a motor's whine under the engine's compression strokes,
// about a second, fading at its end.
void Starter(platform::AudioClip& clip) {
  const int frames = kRate;
  std::vector<float> samples(static_cast<std::size_t>(frames));
  Noise noise(0x5Au);
  for (int i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kRate);
    const float compression = 0.55f + 0.45f * std::sin(kTwoPi * 9.0f * t);
    const float motor = std::sin(kTwoPi * 170.0f * t) + 0.5f * std::sin(kTwoPi * 340.0f * t) +
                        0.25f * std::sin(kTwoPi * 510.0f * t) + 0.2f * noise.Next();
    const float envelope = std::min(1.0f, t * 30.0f) * std::min(1.0f, (1.0f - t) * 8.0f);
    samples[static_cast<std::size_t>(i)] = motor * compression * envelope;
  }
  VEXA_DefaultSounds::Normalize(samples, 0.6f);
  VEXA_DefaultSounds::Fill(clip, std::move(samples));
}

struct EngineClip {
  std::string_view name;
  float rpm;
  bool onLoad;
};

constexpr EngineClip kEngineClips[] = {
    {VEXA_DefaultSounds::EngineIdleOn, 1008.0f, true}, {VEXA_DefaultSounds::EngineIdleOff, 1008.0f, false},
    {VEXA_DefaultSounds::EngineLowOn, 2000.0f, true},  {VEXA_DefaultSounds::EngineLowOff, 2000.0f, false},
    {VEXA_DefaultSounds::EngineMedOn, 4000.0f, true},  {VEXA_DefaultSounds::EngineMedOff, 4000.0f, false},
    {VEXA_DefaultSounds::EngineHighOn, 8731.0f, true}, {VEXA_DefaultSounds::EngineHighOff, 8002.0f, false},
};

const platform::ResourceStore* g_registeredStore = nullptr;
void ForgetRegisteredStore() { g_registeredStore = nullptr; }

}  // namespace

void VEXA_DefaultSounds::Normalize(std::vector<float>& samples, float peak) {
  float max = 0.0f;
  for (float s : samples) max = std::max(max, std::fabs(s));
  if (max <= 0.0f) return;
  const float k = peak / max;
  for (float& s : samples) s *= k;
}

void VEXA_DefaultSounds::Fill(platform::AudioClip& clip, std::vector<float> samples) {
  clip.frequency = kRate;
  clip.channels = 1;
  clip.samples = std::move(samples);
}

void VEXA_DefaultSounds::RegisterBuilders(platform::ResourceStore& store) {
  using platform::AudioClip;
  for (const EngineClip& e : kEngineClips)
    store.RegisterBuilder<AudioClip>(std::string(e.name),
                                     [rpm = e.rpm, on = e.onLoad](AudioClip& clip) { EngineLoop(clip, rpm, on); });
  store.RegisterBuilder<AudioClip>(std::string(EngineStart), Starter);
  store.RegisterBuilder<AudioClip>(std::string(Wind), WindLoop);
  store.RegisterBuilder<AudioClip>(std::string(BrakeSqueal), [](AudioClip& clip) {
    ToneLoop(clip, {{2900, 1.0f}, {5800, 0.25f}, {3170, 0.3f}}, 6, 0.3f, 0.5f);
  });
  store.RegisterBuilder<AudioClip>(std::string(ReverseWhine), [](AudioClip& clip) {
    ToneLoop(clip, {{900, 1.0f}, {1800, 0.35f}, {2700, 0.1f}}, 7, 0.1f, 0.5f);
  });
  store.RegisterBuilder<AudioClip>(std::string(TurboWhine), [](AudioClip& clip) {
    ToneLoop(clip, {{2600, 1.0f}, {5200, 0.2f}, {3900, 0.08f}}, 3, 0.15f, 0.5f);
  });
  store.RegisterBuilder<AudioClip>(std::string(TyreSkid), SkidLoop);
  // The event one-shots and their loops.
  VEXA_EventSounds::RegisterBuilders(store);
}

void VEXA_DefaultSounds::EnsureRegistered() {
  platform::ResourceStore* store = platform::ResourceStore::Current();
  if (store == nullptr || store == g_registeredStore) return;
  // A runtime's start and end forget the store, so one made later at the
  // same address still gets the builders.
  platform::StaticResets::Register(&ForgetRegisteredStore);
  RegisterBuilders(*store);
  g_registeredStore = store;
}

}  // namespace QuorvaneGames
