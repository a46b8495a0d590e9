/*
 * An impact draws a clip from a bag shared through a static map, builds a separate sound object at
 * the prop, and may then start a hydrant spray the same way. Both objects are created apart from
 * the prop, so they stay where the hit happened if it moves. Bags live as long as the runtime and
 * are cleared through the registered reset; each one refills and reshuffles itself when a draw
 * finds it empty.
 */
#include "vexa/demo/world/LindmoorPropEffects.h"

#include <algorithm>
#include <string>
#include <utility>

#include "vexa/demo/world/LindmoorHydrantSpray.h"
#include "vexa/demo/world/LindmoorImpactVoice.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

// A bank's identity: its non-empty clips in order. Props whose banks hold
// the same clips in the same order share one bag.
using PropBankKey = std::vector<std::uint64_t>;

// Built on first use, so it does not depend on the order in which static objects are initialised.
std::map<PropBankKey, LindmoorPropEffects::Bag>& PropEffectsBanks() {
  static std::map<PropBankKey, LindmoorPropEffects::Bag> banks;
  return banks;
}

// The value exists so that the registration runs during static initialisation.
const bool g_propEffectsResets = platform::StaticResets::Register(&LindmoorPropEffects::ResetStatics);

}  // namespace

platform::AudioSource* LindmoorPropEffects::LastImpact() const { return lastImpact_->get(); }

LindmoorHydrantSpray* LindmoorPropEffects::LastSpray() const { return lastSpray_->get(); }

void LindmoorPropEffects::ResetStatics() { PropEffectsBanks().clear(); }

std::size_t LindmoorPropEffects::BankCount() { return PropEffectsBanks().size(); }

const platform::AnimationCurve& LindmoorPropEffects::DistanceRolloff() {
  // The keys are worked from MinDistance and MaxDistance and must change with them: 4 / 45 is
  // 0.0889, where full volume ends, and 0.25 is 11.25 m, where 4 / 11.25 gives 0.3556.
  static const platform::AnimationCurve curve{{0.0f, 1.0f},      {0.08888889f, 1.0f}, {0.25f, 0.355556f},
                                              {0.5f, 0.177778f}, {0.75f, 0.118519f},  {1.0f, 0.0f}};
  return curve;
}

float LindmoorPropEffects::Variation(float low, float high) { return low + (high - low) * platform::Random::value(); }

platform::AudioClip* LindmoorPropEffects::Next(const std::vector<platform::Ref<platform::AudioClip>>& clips) {
  PropBankKey key;
  for (const platform::Ref<platform::AudioClip>& clip : clips)
    if (clip.get() != nullptr) key.push_back(clip.get()->GetInstanceID());
  if (key.empty()) return nullptr;
  // The first draw for a bank creates an empty bag here, which the refill below then fills.
  Bag& bag = PropEffectsBanks()[std::move(key)];
  // Clips the bank no longer holds leave the bag.
  std::erase_if(bag.remaining, [](const platform::Ref<platform::AudioClip>& c) { return c.get() == nullptr; });
  // A bank with a single clip refills on every call and so returns that clip each time.
  if (bag.remaining.empty()) {
    for (const platform::Ref<platform::AudioClip>& clip : clips) {
      if (clip.get() == nullptr) continue;
      // A clip listed twice enters the cycle once, although the key counts both: A, B, A has a
      // three-part key but a bag of two.
      const bool held = std::any_of(bag.remaining.begin(), bag.remaining.end(),
                                    [&](const platform::Ref<platform::AudioClip>& c) { return c.get() == clip.get(); });
      if (!held) bag.remaining.push_back(clip);
    }
    // A Fisher–Yates shuffle from the back: slot n - 1 swaps with a random one of the first n, so
    // three clips take two swaps.
    for (int n = static_cast<int>(bag.remaining.size()); n >= 2; --n)
      std::swap(bag.remaining[static_cast<std::size_t>(platform::Random::Range(0, n))],
                bag.remaining[static_cast<std::size_t>(n - 1)]);
    // The first draw of a cycle never repeats the last draw of the one before.
    if (bag.remaining.size() >= 2 && bag.remaining.back().get() == bag.last.get())
      std::swap(bag.remaining.front(), bag.remaining.back());
  }
  platform::AudioClip* next = bag.remaining.back().get();
  bag.last = bag.remaining.back();
  bag.remaining.pop_back();
  return next;
}

platform::AudioSource* LindmoorPropEffects::AddPropSound(platform::GameObject& on, platform::AudioClip* clip,
                                                         platform::AudioMixerGroup* mixer, float volume, float pitch,
                                                         bool loop) {
  auto* source = on.AddComponent<platform::AudioSource>();
  // The source is kept silent while it is set up; the caller starts it.
  source->playOnAwake = false;
  source->Stop();
  source->clip = clip;
  source->outputAudioMixerGroup = mixer;
  source->spatialBlend = 1.0f;
  source->dopplerLevel = 0.0f;
  source->rolloffMode = platform::AudioRolloffMode::Custom;
  source->customRolloffCurve = DistanceRolloff();
  source->minDistance = MinDistance;
  source->maxDistance = MaxDistance;
  source->volume = volume;
  source->pitch = pitch;
  source->loop = loop;
  return source;
}

void LindmoorPropEffects::PlayImpact(float speed) {
  if (!platform::Application::isPlaying()) return;
  const int layer = gameObject().layer();
  if (platform::AudioClip* clip = Next(impactClips)) {
    platform::GameObject* voice = platform::GameObject::Create(std::string(ImpactPrefix) + clip->name());
    voice->transform().SetPosition(transform().position());
    voice->SetLayer(layer);
    // The speed share runs from 0.55 at 1 m/s or less to 1 at 10 m/s or more. At 5.5 m/s it is
    // 0.775, so the default volume gives about 0.58 before the ±10 % variation.
    const float loudness = impactVolume * Variation(0.9f, 1.1f) *
                           (0.55f + 0.45f * platform::Mathf::Clamp01((speed - 1.0f) / 9.0f));
    platform::AudioSource* source =
        AddPropSound(*voice, clip, output.get(), platform::Mathf::Clamp01(loudness), Variation(0.94f, 1.06f), false);
    *lastImpact_ = platform::Ref<platform::AudioSource>(source);
    source->Play();
    // Added after Play, because its update destroys the object once it finds the source not
    // playing.
    voice->AddComponent<LindmoorImpactVoice>();
  }
  platform::AudioClip* loop = Next(waterLoops);
  // A spray that still exists blocks another, so repeated hits on one hydrant do not stack water.
  if (loop == nullptr || waterMaterial.get() == nullptr || lastSpray_->get() != nullptr) return;
  platform::GameObject* water = platform::GameObject::Create(std::string(WaterPrefix) + gameObject().name());
  // The pipe's place is converted to world space once, at the moment of the hit.
  water->transform().SetPosition(transform().TransformPoint(pipeLocalPosition));
  water->SetLayer(layer);
  auto* spray = water->AddComponent<LindmoorHydrantSpray>();
  spray->Initialize(loop, output.get(), waterMaterial.get(), waterDuration);
  *lastSpray_ = platform::Ref<LindmoorHydrantSpray>(spray);
}

}  // namespace QuorvaneGames
