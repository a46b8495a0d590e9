// Installs what core calls of this folder by type (see core/detail/module_hooks.h).
// replay/CMakeLists.txt keeps this file linked into every program that links
// the folder, by naming the symbol below as undefined.

#include "core/detail/module_hooks.h"
#include "replay/VEXA_ReplayDirector.h"

extern "C" void vexa_replay_core_hooks() {}

namespace {

const bool g_installed = [] {
  QuorvaneGames::detail::Hooks().replayActive = &QuorvaneGames::VEXA_ReplayDirector::IsActive;
  return true;
}();

}  // namespace
