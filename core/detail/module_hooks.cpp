/*
 * Defines the process-wide hook table and tests a hook for null before calling through it.
 */
#include "core/detail/module_hooks.h"

namespace QuorvaneGames::detail {

namespace {
constinit ModuleHooks g_hooks{};
}  // namespace

ModuleHooks& Hooks() { return g_hooks; }

bool ReplayActive() { return g_hooks.replayActive != nullptr && g_hooks.replayActive(); }

}  // namespace QuorvaneGames::detail
