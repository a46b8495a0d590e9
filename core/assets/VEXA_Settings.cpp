/*
 * Gives access to the stored settings asset and answers lookups on it: the selected behaviour
 * entry and the audio group for a category. Both lookups give nullptr when nothing matches, so
 * callers must test the result.
 */
#include "vexa/core/assets/VEXA_Settings.h"

#include "vexa/core/detail/asset_cache.h"
#include "vexa/effects/VEXA_DefaultSounds.h"

namespace QuorvaneGames {

// The first number climbs from 0 to 200 in steps of 50 while the second falls from 1 to 0.125.
platform::AnimationCurve VEXA_Settings::BehaviorType::DefaultSteeringCurve() {
  return platform::AnimationCurve{{0.0f, 1.0f, 0.0f, 0.0f},
                                  {50.0f, 0.5f, 0.0f, 0.0f},
                                  {100.0f, 0.275f, 0.0f, 0.0f},
                                  {150.0f, 0.15f, 0.0f, 0.0f},
                                  {200.0f, 0.125f, 0.0f, 0.0f}};
}

VEXA_Settings* VEXA_Settings::Instance() {
  static platform::Ref<VEXA_Settings> instance;
  // While the asset is cached, registration and loading are both skipped.
  if (VEXA_Settings* cached = instance.get()) return cached;
  // The default sounds the asset names are generated: their builders must be
  // known before it is read.
  VEXA_DefaultSounds::EnsureRegistered();
  return detail::LoadCachedAsset(instance, "VEXA_Settings");
}

const VEXA_Settings::BehaviorType* VEXA_Settings::SelectedBehaviorType() const {
  if (!overrideBehavior || behaviorTypes.empty()) return nullptr;
  // With three entries, indexes 0 to 2 are accepted; -1 and 3 give nullptr.
  if (behaviorSelectedIndex < 0 || behaviorSelectedIndex >= static_cast<int>(behaviorTypes.size())) return nullptr;
  return &behaviorTypes[static_cast<std::size_t>(behaviorSelectedIndex)];
}

VEXA_Settings::BehaviorType* VEXA_Settings::SelectedBehaviorType() {
  // The const_cast only takes back the const added here to reach the other overload.
  return const_cast<BehaviorType*>(static_cast<const VEXA_Settings&>(*this).SelectedBehaviorType());
}

platform::AudioMixerGroup* VEXA_Settings::GetAudioGroup(VEXA_AudioCategory category) const {
  // The category's values: Engine 0, Tires 1, Impacts 2, Other 3.
  switch (static_cast<int>(category)) {
    case 0:
      return engineAudioGroup;
    case 1:
      return tiresAudioGroup;
    case 2:
      return impactsAudioGroup;
    case 3:
      return otherAudioGroup;
    default:
      return nullptr;
  }
}

}  // namespace QuorvaneGames
