// Installs what core calls of this folder by type (see core/detail/module_hooks.h).
// ui/CMakeLists.txt keeps this file linked into every program that links the
// folder, by naming the symbol below as undefined.

#include "core/detail/module_hooks.h"
#include "ui/VEXA_UIManager.h"

extern "C" void vexa_ui_core_hooks() {}

namespace {

const bool g_installed = [] {
  QuorvaneGames::detail::Hooks().canvasComponent = [](QuorvaneGames::VEXA_UIManager* canvas) -> platform::Component* {
    return canvas;
  };
  return true;
}();

}  // namespace
