#include "vexa/effects/VEXA_EventSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "vexa/effects/VEXA_DefaultSounds.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

namespace {

// One sound: `seconds` long, each sample from the shape at time t (s) with a
// one-pole low-passed noise value (cutoff share 0..1), scaled to `peak`.
template <class Shape>
void Build(platform::AudioClip& clip, float seconds, std::uint32_t seed, float lowPass, float peak, Shape shape) {
  const int n = static_cast<int>(seconds * static_cast<float>(VEXA_DefaultSounds::SampleRate));
  std::vector<float> samples(static_cast<std::size_t>(n));
  VEXA_DefaultSounds::Noise noise(seed);
  float filtered = 0.0f;
  for (int i = 0; i < n; ++i) {
    filtered += (noise.Next() - filtered) * lowPass;
    const float t = static_cast<float>(i) / static_cast<float>(VEXA_DefaultSounds::SampleRate);
    const float s = shape(t, filtered);
    samples[static_cast<std::size_t>(i)] = s;
  }
  VEXA_DefaultSounds::Normalize(samples, peak);
  VEXA_DefaultSounds::Fill(clip, std::move(samples));
}

// A bang: a low thump under a burst of noise, both decaying.
void Bang(platform::AudioClip& clip, float seconds, std::uint32_t seed, float thumpHz, float decay, float peak) {
  Build(clip, seconds, seed, 0.35f, peak, [=](float t, float n) {
    const float attack = std::min(1.0f, t * 800.0f);
    return attack * std::exp(-t * decay) * (n + 0.8f * std::sin(VEXA_DefaultSounds::TwoPi * thumpHz * t) * std::exp(-t * decay * 0.5f));
  });
}

}  // namespace

void VEXA_EventSounds::RegisterBuilders(platform::ResourceStore& store) {
  using platform::AudioClip;
  store.RegisterBuilder<AudioClip>(std::string(GearShift), [](AudioClip& clip) {
    // A mechanical clunk: two short knocks.
    Build(clip, 0.18f, 11u, 0.5f, 0.5f, [](float t, float n) {
      const float knock = std::exp(-t * 90.0f) + 0.6f * (t > 0.07f ? std::exp(-(t - 0.07f) * 110.0f) : 0.0f);
      return knock * (0.6f * n + std::sin(VEXA_DefaultSounds::TwoPi * 180.0f * t));
    });
  });
  store.RegisterBuilder<AudioClip>(std::string(LimiterStutter), [](AudioClip& clip) {
    Build(clip, 0.07f, 13u, 0.6f, 0.6f, [](float t, float n) {
      return std::exp(-t * 70.0f) * (n + 0.7f * std::sin(VEXA_DefaultSounds::TwoPi * 120.0f * t));
    });
  });
  store.RegisterBuilder<AudioClip>(std::string(BlowOff), [](AudioClip& clip) {
    // A falling whoosh of bright noise.
    Build(clip, 0.7f, 17u, 0.8f, 0.5f, [](float t, float n) {
      return std::min(1.0f, t * 60.0f) * std::exp(-t * 5.0f) * n * (1.0f + 0.3f * std::sin(VEXA_DefaultSounds::TwoPi * (900.0f - 600.0f * t) * t));
    });
  });
  store.RegisterBuilder<AudioClip>(std::string(Crash0), [](AudioClip& clip) { Bang(clip, 0.9f, 19u, 55.0f, 6.0f, 0.9f); });
  store.RegisterBuilder<AudioClip>(std::string(Crash1), [](AudioClip& clip) { Bang(clip, 1.1f, 23u, 70.0f, 4.5f, 0.9f); });
  store.RegisterBuilder<AudioClip>(std::string(TyreBlowOut), [](AudioClip& clip) { Bang(clip, 0.4f, 29u, 90.0f, 14.0f, 0.9f); });
  store.RegisterBuilder<AudioClip>(std::string(TyreInflate), [](AudioClip& clip) {
    Build(clip, 1.2f, 31u, 0.9f, 0.4f, [](float t, float n) {
      return std::min(1.0f, t * 20.0f) * std::min(1.0f, (1.2f - t) * 10.0f) * n;
    });
  });
  store.RegisterBuilder<AudioClip>(std::string(FlatTyre), [](AudioClip& clip) {
    // Eight slaps of rubber per loop; the loop holds a whole number of them.
    Build(clip, 0.5f, 37u, 0.3f, 0.5f, [](float t, float n) {
      const float phase = std::fmod(t * 16.0f, 1.0f);
      return std::exp(-phase * 12.0f) * (n + 0.5f * std::sin(VEXA_DefaultSounds::TwoPi * 60.0f * t));
    });
  });
  store.RegisterBuilder<AudioClip>(std::string(Nitrous), [](AudioClip& clip) {
    // A steady hiss; the noise is continuous so the loop has no click.
    Build(clip, 1.0f, 41u, 0.95f, 0.35f, [](float, float n) { return n; });
  });
  store.RegisterBuilder<AudioClip>(std::string(Backfire0), [](AudioClip& clip) { Bang(clip, 0.15f, 43u, 80.0f, 35.0f, 0.8f); });
  store.RegisterBuilder<AudioClip>(std::string(Backfire1), [](AudioClip& clip) { Bang(clip, 0.2f, 47u, 65.0f, 28.0f, 0.8f); });
}

}  // namespace QuorvaneGames
