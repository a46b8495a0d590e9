/*
 * Keeps one process-wide pointer to the active settings and, on first access, registers a reset
 * that clears it.
 */
#include "vexa/platform/render/render_pipeline_settings.h"

#include "vexa/platform/runtime/runtime.h"

namespace platform {

namespace {
RenderPipelineSettings*& Current() {
  static RenderPipelineSettings* current = nullptr;
  static const bool registered = [] {
    StaticResets::Register([] { Current() = nullptr; });
    return true;
  }();
  (void)registered;
  return current;
}
}  // namespace

RenderPipelineSettings* RenderPipelineSettings::current() { return Current(); }
// Nothing is owned here: the object must stay alive while it is current.
void RenderPipelineSettings::SetCurrent(RenderPipelineSettings* settings) { Current() = settings; }

}  // namespace platform
