// Installs what core calls of this folder by type (see core/detail/module_hooks.h).
// effects/CMakeLists.txt keeps this file linked into every program that links
// the folder, by naming the symbol below as undefined.

#include "core/detail/module_hooks.h"
#include "effects/VEXA_AudioTimeScale.h"
#include "platform/scene/game_object.h"

extern "C" void vexa_effects_core_hooks() {}

namespace {

const bool g_installed = [] {
  QuorvaneGames::detail::Hooks().addAudioTimeScale = [](platform::GameObject& object) -> platform::Component* {
    return object.AddComponent<QuorvaneGames::VEXA_AudioTimeScale>();
  };
  return true;
}();

}  // namespace
