// Installs what core calls of this folder by type (see core/detail/module_hooks.h).
// wheels/CMakeLists.txt keeps this file linked into every program that links
// the folder, by naming the symbol below as undefined.

#include "core/detail/module_hooks.h"
#include "platform/scene/game_object.h"
#include "wheels/VEXA_WheelCollider.h"
#include "wheels/VEXA_WheelSolver.h"

extern "C" void vexa_wheels_core_hooks() {}

namespace {

const bool g_installed = [] {
  QuorvaneGames::detail::Hooks().addWheelSolver = [](platform::GameObject& object) -> platform::Component* {
    return object.AddComponent<QuorvaneGames::VEXA_WheelSolver>();
  };
  QuorvaneGames::detail::Hooks().addWheelCollider = [](platform::GameObject& object) -> platform::Component* {
    return object.AddComponent<QuorvaneGames::VEXA_WheelCollider>();
  };
  return true;
}();

}  // namespace
