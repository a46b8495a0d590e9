// Installs what core calls of this folder by type (see core/detail/module_hooks.h).
// effects/CMakeLists.txt keeps this file linked into every program that links
// the folder, by naming the symbol below as undefined.

#include "core/detail/module_hooks.h"
#include "effects/VEXA_Audio.h"
#include "effects/VEXA_AudioSource.h"
#include "effects/VEXA_AudioTimeScale.h"
#include "effects/VEXA_SkidmarksManager.h"
#include "platform/scene/game_object.h"

extern "C" void vexa_effects_core_hooks() {}

namespace {

const bool g_installed = [] {
  QuorvaneGames::detail::ModuleHooks& hooks = QuorvaneGames::detail::Hooks();
  hooks.addAudioTimeScale = [](platform::GameObject& object) -> platform::Component* {
    return object.AddComponent<QuorvaneGames::VEXA_AudioTimeScale>();
  };
  hooks.skidmarksManager = []() -> platform::Component* { return QuorvaneGames::VEXA_SkidmarksManager::Instance(); };
  hooks.newAudioSource = [](platform::AudioMixerGroup* group, platform::GameObject& owner, const std::string& name,
                            float minDistance, float maxDistance, float volume, platform::AudioClip* clip, bool loop,
                            bool playNow, bool destroyAfterFinished, int priority) {
    return QuorvaneGames::VEXA_AudioSource::NewAudioSource(group, owner, name, minDistance, maxDistance, volume, clip,
                                                           loop, playNow, destroyAfterFinished, priority);
  };
  hooks.audioGroupFor = [](platform::AudioMixerGroup* vehicleGroup, int category) {
    return QuorvaneGames::VEXA_Audio::GroupFor(vehicleGroup, static_cast<QuorvaneGames::VEXA_AudioCategory>(category));
  };
  return true;
}();

}  // namespace
