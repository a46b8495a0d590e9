// The process-wide mixer routing of VEXA_Audio: which group a sound plays
// through, the system mixer's output into a host game's mixer, and the
// category volumes written through the mixer's exposed parameters.

#include <algorithm>
#include <cmath>
#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/runtime/runtime.h"

namespace QuorvaneGames {

namespace {

// Indexed by the category's numeric value, so the order must match the enum.
constexpr std::string_view kCategoryNames[VEXA_AudioCategories::Count] = {"Engine", "Tires", "Impacts", "Other"};

// Shared by every vehicle for the whole run (reset when a runtime starts and
// ends, never on a scene load): the output group from before the first
// reroute and the masks of written and warned categories.
struct RoutingState {
  platform::Ref<platform::AudioMixerGroup> originalOutputBus;
  // A separate flag is needed because the original output may itself be null; an empty reference
  // alone could not tell "no output before" from "never rerouted".
  bool outputBusOverridden = false;
  // In both masks, bit n stands for the category with the numeric value n.
  std::uint32_t writtenCategoryVolumes = 0;
  std::uint32_t warnedUnroutedCategories = 0;
};
RoutingState g_routing;

void ResetRouting() { g_routing = RoutingState{}; }

// The initialiser is what matters: it registers the reset during static initialisation. The bool
// just gives that call a place to run.
const bool g_audioRoutingResets = platform::StaticResets::Register(&ResetRouting);

// Gives -1 for a value outside the enum's range. Rule that out before shifting by the result,
// since a shift by a negative amount is undefined.
int CategoryIndex(VEXA_AudioCategory category) {
  const int i = static_cast<int>(category);
  return i >= 0 && i < VEXA_AudioCategories::Count ? i : -1;
}

}  // namespace

// The category group applies only to a vehicle that uses the group from the settings. A vehicle
// with a group of its own keeps it for all categories, and one without a group stays unrouted.
platform::AudioMixerGroup* VEXA_Audio::ResolveGroup(platform::AudioMixerGroup* vehicleGroup,
                                                    platform::AudioMixerGroup* settingsGroup,
                                                    platform::AudioMixerGroup* categoryGroup) {
  if (vehicleGroup == nullptr) return nullptr;
  if (settingsGroup != nullptr && vehicleGroup == settingsGroup && categoryGroup != nullptr) return categoryGroup;
  return vehicleGroup;
}

platform::AudioMixerGroup* VEXA_Audio::GroupFor(platform::AudioMixerGroup* vehicleGroup, VEXA_AudioCategory category) {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr) return vehicleGroup;
  return ResolveGroup(vehicleGroup, settings->audioMixer, settings->GetAudioGroup(category));
}

// The mixer is not stored anywhere by itself; it is found through the group assigned in the
// settings, so without that group there is no mixer either.
platform::AudioMixer* VEXA_Audio::ResolveOutputMixer() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr || settings->audioMixer == nullptr) return nullptr;
  return settings->audioMixer->audioMixer();
}

// Null has two meanings here: no mixer is configured, or the mixer has no output group.
platform::AudioMixerGroup* VEXA_Audio::OutputBus() {
  const platform::AudioMixer* mixer = ResolveOutputMixer();
  return mixer != nullptr ? mixer->outputAudioMixerGroup() : nullptr;
}

// Reroutes the whole system mixer and returns whether that worked. A null group is accepted,
// removes the output group and still counts as an override that ClearOutputBus undoes.
bool VEXA_Audio::SetOutputBus(platform::AudioMixerGroup* hostGroup) {
  (void)g_audioRoutingResets;
  platform::AudioMixer* mixer = ResolveOutputMixer();
  if (mixer == nullptr) {
    platform::Debug::LogWarning(
        "VEXA_Audio.SetOutputBus: no VEXA audio mixer group is assigned in VEXA_Settings, nothing to route.");
    return false;
  }
  if (hostGroup != nullptr && hostGroup->audioMixer() == mixer) {
    platform::Debug::LogWarning(
        "VEXA_Audio.SetOutputBus: the supplied group belongs to VEXA's own mixer, which would create a routing "
        "cycle. Pass a group from the host game's mixer instead.");
    return false;
  }
  // Must be read before the call below, which replaces it.
  platform::AudioMixerGroup* previous = mixer->outputAudioMixerGroup();
  // The host refuses only a route that leads back into the system mixer
  // (through a host group that is itself routed into it): that is the same
  // cycle, reported the same way.
  if (!mixer->SetOutputAudioMixerGroup(hostGroup)) {
    platform::Debug::LogWarning(
        "VEXA_Audio.SetOutputBus: the supplied group belongs to VEXA's own mixer, which would create a routing "
        "cycle. Pass a group from the host game's mixer instead.");
    return false;
  }
  // Only the first successful reroute saves the original. After routing to A and then to B,
  // ClearOutputBus goes back to the output from before A, and a refused route saves nothing.
  if (!g_routing.outputBusOverridden) {
    g_routing.originalOutputBus = platform::Ref<platform::AudioMixerGroup>(previous);
    g_routing.outputBusOverridden = true;
  }
  return true;
}

// Does nothing without an earlier override, so an output set by other means is left alone. The
// saved state is dropped even if the mixer can no longer be found.
void VEXA_Audio::ClearOutputBus() {
  if (!g_routing.outputBusOverridden) return;
  if (platform::AudioMixer* mixer = ResolveOutputMixer())
    mixer->SetOutputAudioMixerGroup(g_routing.originalOutputBus.get());
  g_routing.originalOutputBus = {};
  g_routing.outputBusOverridden = false;
}

float VEXA_Audio::VolumeToDecibels(float volume01) {
  // NaN needs its own test because it fails every comparison, and zero must not reach the
  // logarithm, which would return minus infinity.
  if (std::isnan(volume01) || volume01 <= 0.0f) return MinCategoryDb;
  // Half volume gives 20 * log10(0.5), about -6 dB, and 1 gives 0 dB. Input above 1 is cut to 1,
  // so a category is never boosted.
  return std::max(20.0f * std::log10(std::min(volume01, 1.0f)), MinCategoryDb);
}

// A group on another mixer does not count, because the exposed volume parameter acts only within
// its own mixer.
bool VEXA_Audio::IsCategoryRouted(const platform::AudioMixerGroup* categoryGroup, const platform::AudioMixer* mixer) {
  return categoryGroup != nullptr && mixer != nullptr && categoryGroup->audioMixer() == mixer;
}

void VEXA_Audio::WarnUnroutedCategory(VEXA_AudioCategory category) {
  const int index = CategoryIndex(category);
  if (index < 0) return;
  const std::uint32_t bit = 1u << index;
  // Warns once per category until the routing state is reset, so a volume slider moved every frame
  // does not flood the log.
  if ((g_routing.warnedUnroutedCategories & bit) != 0) return;
  g_routing.warnedUnroutedCategories |= bit;
  platform::Debug::LogWarning("VEXA_Audio.SetCategoryVolume: the " +
                              std::string(kCategoryNames[static_cast<std::size_t>(index)]) +
                              " group in VEXA Settings is empty or not on the VEXA mixer, so its sounds do not play "
                              "through it and the volume was not changed. Open VEXA Settings > Resources > Sound "
                              "effects and click Use VEXA default groups.");
}

// Returns true only if the mixer took the value. A category that is not routed is refused with a
// warning, since writing its parameter would change nothing audible.
bool VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory category, float volume01) {
  platform::AudioMixer* mixer = ResolveOutputMixer();
  const std::string_view name = VEXA_AudioCategories::VolumeParameter(category);
  if (mixer == nullptr || name.empty()) return false;
  // Not null here: ResolveOutputMixer found a mixer, and it can do so only through the settings.
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (!IsCategoryRouted(settings->GetAudioGroup(category), mixer)) {
    WarnUnroutedCategory(category);
    return false;
  }
  if (!mixer->SetFloat(name, VolumeToDecibels(volume01))) return false;
  // Marked after the write has succeeded, so the mask lists only parameters that
  // ClearWrittenCategoryVolumes has to release.
  g_routing.writtenCategoryVolumes |= 1u << CategoryIndex(category);
  return true;
}

// Hands the parameter back to the mixer. Routing is not checked, so a volume written earlier can
// still be cleared after the groups in the settings have changed.
void VEXA_Audio::ClearCategoryVolume(VEXA_AudioCategory category) {
  const std::string_view name = VEXA_AudioCategories::VolumeParameter(category);
  if (name.empty()) return;
  if (platform::AudioMixer* mixer = ResolveOutputMixer()) mixer->ClearFloat(name);
  g_routing.writtenCategoryVolumes &= ~(1u << CategoryIndex(category));
}

// Releases only what SetCategoryVolume wrote, leaving other categories' parameters untouched. Each
// call clears just its own bit, so reading the mask inside the loop is sound.
void VEXA_Audio::ClearWrittenCategoryVolumes() {
  for (int c = 0; c < VEXA_AudioCategories::Count; ++c)
    if ((g_routing.writtenCategoryVolumes & (1u << c)) != 0) ClearCategoryVolume(static_cast<VEXA_AudioCategory>(c));
  g_routing.writtenCategoryVolumes = 0;
}

std::uint32_t VEXA_Audio::WrittenCategoryVolumes() { return g_routing.writtenCategoryVolumes; }

}  // namespace QuorvaneGames
