/*
 * Holds the single state object behind the inline accessors, built on first use, when its reset to
 * defaults is registered too.
 */
#include "vexa/platform/render/render_settings.h"

#include "vexa/platform/runtime/runtime.h"

namespace platform {

RenderSettingsState& RenderSettings::current() {
  static RenderSettingsState state;
  static const bool registered = [] {
    StaticResets::Register(&RenderSettings::Reset);
    return true;
  }();
  (void)registered;
  return state;
}

void RenderSettings::Reset() { current() = RenderSettingsState{}; }

}  // namespace platform
