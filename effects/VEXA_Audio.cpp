#include "effects/VEXA_Audio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "core/assets/VEXA_Settings.h"
#include "platform/app/debug.h"
#include "platform/audio/audio_mixer.h"
#include "platform/runtime/runtime.h"

namespace QuorvaneGames {

namespace {

constexpr float kMinCategoryDb = -80.0f;
constexpr std::array<std::string_view, 4> kCategoryParameters = {"VEXA_EngineVolume", "VEXA_TiresVolume",
                                                                 "VEXA_ImpactsVolume", "VEXA_OtherVolume"};
constexpr std::array<std::string_view, 4> kCategoryNames = {"Engine", "Tires", "Impacts", "Other"};

// Process-wide routing state.
struct RoutingState {
  platform::Ref<platform::AudioMixerGroup> originalOutputBus;
  bool outputBusOverridden = false;
  std::array<bool, 4> writtenCategoryVolumes{};
  std::array<bool, 4> warnedUnroutedCategories{};
};
RoutingState g_routing;

void ResetRouting() { g_routing = RoutingState{}; }

const bool g_registered = [] {
  platform::StaticResets::Register(&ResetRouting);
  return true;
}();

// The mixer of the stored settings' main group, or nullptr.
platform::AudioMixer* SystemMixer() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr || settings->audioMixer == nullptr) return nullptr;
  return settings->audioMixer->audioMixer();
}

int CategoryIndex(VEXA_AudioCategory category) {
  const int i = static_cast<int>(category);
  return i >= 0 && i < 4 ? i : -1;
}

}  // namespace

void VEXA_Audio::OnCollision(const platform::Collision& /*collision*/) {}

void VEXA_Audio::OnCollisionRaw(platform::Vector3 /*worldPoint*/, float /*impulseMagnitude*/) {}

void VEXA_Audio::DeflateWheel() {}

void VEXA_Audio::InflateWheel() {}

void VEXA_Audio::Reload() {}

platform::AudioMixerGroup* VEXA_Audio::GroupFor(platform::AudioMixerGroup* vehicleGroup, VEXA_AudioCategory category) {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr) return vehicleGroup;
  platform::AudioMixerGroup* group = settings->GetAudioGroup(category);
  return group != nullptr ? group : vehicleGroup;
}

int VEXA_Audio::EffectivePriority(int basePriority) const { return std::clamp(basePriority + priorityBias, 0, 256); }

bool VEXA_Audio::SetOutputBus(platform::AudioMixerGroup* hostGroup) {
  (void)g_registered;
  platform::AudioMixer* mixer = SystemMixer();
  if (mixer == nullptr) {
    platform::Debug::LogWarning(
        "VEXA_Audio.SetOutputBus: no VEXA audio mixer group is assigned in VEXA_Settings, nothing to route.");
    return false;
  }
  if (hostGroup == nullptr) return false;
  if (hostGroup->audioMixer() == mixer) {
    platform::Debug::LogWarning(
        "VEXA_Audio.SetOutputBus: the supplied group belongs to VEXA's own mixer, which would create a routing "
        "cycle. Pass a group from the host game's mixer instead.");
    return false;
  }
  platform::AudioMixerGroup* previous = mixer->outputAudioMixerGroup();
  if (!mixer->SetOutputAudioMixerGroup(hostGroup)) return false;
  if (!g_routing.outputBusOverridden) {
    g_routing.originalOutputBus = platform::Ref<platform::AudioMixerGroup>(previous);
    g_routing.outputBusOverridden = true;
  }
  return true;
}

void VEXA_Audio::ClearOutputBus() {
  if (!g_routing.outputBusOverridden) return;
  if (platform::AudioMixer* mixer = SystemMixer()) mixer->SetOutputAudioMixerGroup(g_routing.originalOutputBus.get());
  g_routing.originalOutputBus.Reset();
  g_routing.outputBusOverridden = false;
}

bool VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory category, float volume01) {
  platform::AudioMixer* mixer = SystemMixer();
  const int index = CategoryIndex(category);
  if (mixer == nullptr || index < 0) return false;
  const platform::AudioMixerGroup* group = VEXA_Settings::Instance()->GetAudioGroup(category);
  if (group != nullptr && group->audioMixer() != mixer) {
    bool& warned = g_routing.warnedUnroutedCategories[static_cast<std::size_t>(index)];
    if (!warned) {
      warned = true;
      platform::Debug::LogWarning("VEXA_Audio.SetCategoryVolume: the " +
                                  std::string(kCategoryNames[static_cast<std::size_t>(index)]) +
                                  " group in VEXA_Settings is not on VEXA's audio mixer; its volume is not set.");
    }
    return false;
  }
  const float db = volume01 > 0.0f ? std::max(kMinCategoryDb, 20.0f * std::log10(std::min(volume01, 1.0f)))
                                   : kMinCategoryDb;
  if (!mixer->SetFloat(kCategoryParameters[static_cast<std::size_t>(index)], db)) return false;
  g_routing.writtenCategoryVolumes[static_cast<std::size_t>(index)] = true;
  return true;
}

void VEXA_Audio::ClearCategoryVolume(VEXA_AudioCategory category) {
  platform::AudioMixer* mixer = SystemMixer();
  const int index = CategoryIndex(category);
  if (mixer == nullptr || index < 0) return;
  mixer->ClearFloat(kCategoryParameters[static_cast<std::size_t>(index)]);
  g_routing.writtenCategoryVolumes[static_cast<std::size_t>(index)] = false;
}

}  // namespace QuorvaneGames
