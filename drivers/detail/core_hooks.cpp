// Installs what core calls of this folder by type (see core/detail/module_hooks.h).
// drivers/CMakeLists.txt keeps this file linked into every program that links
// the folder, by naming the symbol below as undefined.

#include "core/detail/module_hooks.h"
#include "drivers/VEXA_Camera.h"
#include "drivers/VEXA_RebindSaveLoad.h"

extern "C" void vexa_drivers_core_hooks() {}

namespace {

const bool g_installed = [] {
  using namespace QuorvaneGames;
  detail::ModuleHooks& hooks = detail::Hooks();
  hooks.loadInputRebinds = &VEXA_RebindSaveLoad::Load;
  hooks.saveInputRebinds = &VEXA_RebindSaveLoad::Save;
  hooks.cameraComponent = [](VEXA_Camera* camera) -> platform::Component* { return camera; };
  return true;
}();

}  // namespace
